// The report module and the report objects.
#include "reports/p_repmodul.h"
#include "core/foundation/program_files.h"

#include "core/foundation/modal.h"
#include "data/data_error.h"
#include "reports/report_designer.h"
#include "reports/report_preview.h"
#include "reports/template_chooser.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>

namespace reports {

// The Trepmodul constructor sets this, and its destructor clears it only while it still points at
// that instance. While it is null, runReport shows nothing for "*.fr3" templates.
Trepmodul* repmodul = nullptr;

namespace {

// A function-local static exists on first use, whatever the order of static initialisation. While
// it is empty, core::programFolder() is used.
QString& folderOverride()
{
    static QString f;
    return f;
}

// The test ignores case, so "Glasses.RTM" also counts as a window's own template.
bool isOwnTemplate(const QString& name) { return name.endsWith(QLatin1String(".rtm"), Qt::CaseInsensitive); }

}  // namespace

QString documentsFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // mkpath creates any missing parent folders and does nothing when the folder already exists.
    QDir().mkpath(folder);
    return folder;
}

// ---- Report ------------------------------------------------------------------------

Report::Report(QObject* parent) : QObject(parent) {}

void Report::clear()
{
    layout = ReportTemplate();
    fileName.clear();
}

void Report::loadFromFile(const QString& path)
{
    layout = ReportTemplate::load(path);
    fileName = QFileInfo(path).absoluteFilePath();
}

DataViews Report::views() const
{
    // Starts from the shared datasets and merges the window's pipelines into them.
    // DataViews::merge decides which one wins when a name is present in both.
    DataViews v = sharedDataViews();
    v.merge(pipelines);
    return v;
}

PreparedReport Report::prepare() const { return prepareReport(layout, views()); }

void Report::showPreview(QWidget* parent)
{
    // The preview is given a preparer built from the layout and the views, so it lays out the
    // pages itself rather than taking pages prepared here.
    Tf_preview preview(std::make_unique<ReportPreparer>(layout, views()), parent);
    if (!layout.title.isEmpty())
        preview.setWindowTitle(layout.title);
    // For ".../lab.fr3" the document name is "lab". When no file was loaded, the layout's title is
    // used instead.
    preview.setDocumentName(fileName.isEmpty() ? layout.title : QFileInfo(fileName).completeBaseName());
    core::showModal(preview);
}

void Report::print(QWidget* parent)
{
    const PreparedReport pages = prepare();
    // An empty report returns here, before any print dialog is shown.
    if (pages.pageCount() == 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dlg(&printer, parent);
    dlg.setMinMax(1, pages.pageCount());
    if (core::showModal(dlg) != QDialog::Accepted)
        return;
    // When the user picks a page range, its bounds are passed through as the dialog gave them. For
    // "All", both bounds are passed as 0.
    const bool range = printer.printRange() == QPrinter::PageRange;
    pages.print(printer, range ? printer.fromPage() : 0, range ? printer.toPage() : 0);
}

Report* makeOwnReport(QObject* parent)
{
    auto* r = new Report(parent);
    r->layout.page.size = QStringLiteral("Letter");
    // One chained assignment sets all four margins to 6.35.
    r->layout.page.left = r->layout.page.top = r->layout.page.right = r->layout.page.bottom = 6.35;
    r->layout.bands = {Band{BandType::PageHeader, 15, {}, {}, {}}, Band{BandType::Data, 8, {}, {}, {}},
                       Band{BandType::PageFooter, 10, {}, {}, {}}};
    return r;
}

QString resolveOwnTemplate(const QString& templateFile)
{
    // An absolute path, or a relative one found from the current directory, is used first.
    // Otherwise the practice or program copy is tried. If that is missing too, the
    // current-directory path is returned, so loading reports the file as missing.
    const QFileInfo bare(templateFile);
    if (bare.isAbsolute() || bare.exists())
        return bare.absoluteFilePath();
    const QString beside = Trepmodul::templatePath(templateFile);
    return QFileInfo::exists(beside) ? beside : bare.absoluteFilePath();
}

void design(Report& report, QWidget* parent)
{
    Tf_design designer(report, parent);
    core::showModal(designer);
}

// ---- Trepmodul ---------------------------------------------------------------------

Trepmodul::Trepmodul(QObject* parent) : QObject(parent), frxReport1(new Report(this))
{
    setObjectName(QStringLiteral("repmodul"));
    frxReport1->setObjectName(QStringLiteral("frxReport1"));
    frxReport1->layout = ReportTemplate::startingLayout();
    // Registers this instance as the global module and filters every application event, so Ctrl+D
    // is seen in any window. The qApp test lets the module be built when no application exists.
    repmodul = this;
    if (qApp)
        qApp->installEventFilter(this);
}

Trepmodul::~Trepmodul()
{
    if (qApp)
        qApp->removeEventFilter(this);
    if (repmodul == this)
        repmodul = nullptr;
}

QString Trepmodul::programFolder()
{
    return folderOverride().isEmpty() ? core::programFolder() : folderOverride();
}

void Trepmodul::setProgramFolder(const QString& folder) { folderOverride() = folder; }

QString Trepmodul::templatePath(const QString& templateFile)
{
    return core::practiceFile(templateFile, programFolder());
}

QStringList Trepmodul::templateFolders()
{
    return {core::practiceFolder(), programFolder()};
}

void Trepmodul::run(const QString& templateFile, core::ReportAction action, QWidget* parent, const DataViews& extra)
{
    if (action == core::ReportAction::Design) {
        design(parent);
        return;
    }
    try {
        const QString path = templatePath(templateFile);
        frxReport1->clear();
        frxReport1->pipelines = extra;
        // Remembers the top-level window that printed, for designInContext to compare against.
        // Being a QPointer, it turns null if that window is destroyed.
        m_printedFrom = parent ? parent->window() : nullptr;
        // A missing template leaves the cleared layout in place, so an empty report is previewed
        // or printed instead of an error.
        if (QFileInfo::exists(path))
            frxReport1->loadFromFile(path);
        if (action == core::ReportAction::Print)
            frxReport1->print(parent);
        else
            frxReport1->showPreview(parent);
    } catch (const ReportError&) {
    } catch (const data::DataError&) {
    } catch (const std::exception&) {
    }
    // Runs after success and after each caught failure, so the window's data does not stay
    // attached to the shared report.
    frxReport1->pipelines = DataViews();
}

void Trepmodul::design(QWidget* parent)
{
    // Re-entry guard: a second request while the designer is open is ignored.
    if (m_designing)
        return;
    m_designing = true;
    try {
        reports::design(*frxReport1, parent);
    } catch (...) {
        m_designing = false;
        throw;
    }
    m_designing = false;
}

void Trepmodul::designInContext(QWidget* active)
{
    // The template in hand: the one the active window printed last.
    if (!frxReport1->fileName.isEmpty() && m_printedFrom && active && m_printedFrom == active->window()) {
        design(active);
        return;
    }
    // Otherwise the user picks from the available templates, with the last loaded file name
    // proposed.
    const QString last = QFileInfo(frxReport1->fileName).fileName();
    Tf_templateChooser ask(availableTemplates(), last, active);
    if (core::showModal(ask) != QDialog::Accepted || ask.chosen().isEmpty())
        return;
    try {
        frxReport1->clear();
        frxReport1->pipelines = DataViews();
        frxReport1->loadFromFile(templatePath(ask.chosen()));
        // Once the load succeeds, the active window owns the shared report, so its next Ctrl+D
        // skips the question.
        m_printedFrom = active ? active->window() : nullptr;
    } catch (const ReportError& e) {
        // Only ReportError is shown here. The designer does not open, and the shared report stays
        // cleared.
        core::message(active, QMessageBox::Warning, ask.windowTitle(), e.message());
        return;
    }
    design(active);
}

bool Trepmodul::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+D anywhere in the program opens the designer.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Control must be the only modifier, apart from the keypad flag, which is masked out;
        // Ctrl+Shift+D does not match. Events sent to non-widget objects are passed on.
        if (key->key() == Qt::Key_D && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier &&
            watched->isWidgetType()) {
            // Accepting ShortcutOverride keeps any shortcut from taking the key, so the KeyPress
            // that follows reaches this filter. Both events are consumed.
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            if (!m_designing) {
                // The active modal dialog is preferred, so the designer opens over it and compares
                // against its window.
                QWidget* w = QApplication::activeModalWidget();
                if (!w)
                    w = QApplication::activeWindow();
                designInContext(w);
            }
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- running with a window's own data ----------------------------------------------

void runReport(const QString& templateFile, core::ReportAction action, QWidget* parent, const DataViews& extra)
{
    // Any template not ending in ".rtm" goes through the shared module, with the window's data as
    // extra views.
    if (!isOwnTemplate(templateFile)) {
        if (repmodul)
            repmodul->run(templateFile, action, parent, extra);
        return;
    }
    // A local object, destroyed on return, so a window's own template never replaces the shared
    // report.
    Report own;
    own.pipelines = extra;
    // Design opens on an empty layout with only the pipelines; the named file is not loaded.
    if (action == core::ReportAction::Design) {
        reports::design(own, parent);
        return;
    }
    own.loadFromFile(resolveOwnTemplate(templateFile));
    if (action == core::ReportAction::Print)
        own.print(parent);
    else
        own.showPreview(parent);
}

}  // namespace reports

// The report designer without traps: Enter finishes the field it is typed in, "Add band"
// asks which band, a column dragged from the data tree lands where it is dropped, new
// objects take free space, edits are kept when the tab changes, Save and the PDF export
// say where, Ctrl+D asks which template; a new paper fits the objects; a query follows
// the current patient through its parameters.

#include "build_paths.h"
#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/services.h"
#include "data/field.h"
#include "reports/p_repmodul.h"
#include "reports/report_designer.h"
#include "reports/report_layout_fit.h"
#include "reports/report_preview.h"
#include "reports/report_query_panel.h"
#include "reports/report_query_params.h"
#include "reports/template_chooser.h"
#include "support/test_database.h"
#include "report_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace reports;

namespace {

using reports::testing::templatesFolder;

QString copyOfTemplate(const QString& name)
{
    // The copy gets a fresh path named after the template's base name plus ".fr3", so each test
    // edits and saves its own file and the templates folder itself is never written.
    const QString path = testsupport::newPath(QFileInfo(name).completeBaseName()) + QStringLiteral(".fr3");
    QFile::copy(templatesFolder() + QLatin1Char('/') + name, path);
    // Owner read and write are set explicitly, so a save to the copy can succeed whatever mode the
    // source file had.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, so two snapshots of a missing file
    // compare equal.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Keys as the keyboard sends them to the widget that has the focus.
void type(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        // Key code 0 with only the text set: editors that insert event text take the character,
        // while handlers that look at key codes (Return, Enter) see nothing. No release event is
        // sent.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

void press(QWidget* w, int key)
{
    // The opposite of type(): a key code with no text, so Return or Enter arrives as a command and
    // inserts nothing.
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

int objectCount(const ReportTemplate& t)
{
    // Totals objects over every band, so an Enter that quietly adds an object anywhere changes the
    // count.
    int n = 0;
    for (const Band& b : t.bands)
        n += int(b.objects.size());
    return n;
}

// Height is raised to at least 1 because QRectF::intersects is false for an empty rectangle; a
// line object of height 0 would otherwise never count as overlapping anything.
QRectF rectOf(const ReportObject& o) { return QRectF(o.x, o.y, o.width, qMax(o.height, 1.0)); }

class TrapsTest : public reports::testing::ReportFixture {};

}  // namespace

TEST_F(TrapsTest, EnterFinishesTheFieldItIsTypedInAndPressesNoButton)
{
    Report report;
    report.loadFromFile(copyOfTemplate(QStringLiteral("Receipt.fr3")));
    Tf_design d(report);
    d.show();
    // Band 0, object 0 becomes the one the object editors ("format", "frame") write to; the band
    // editors act on the same band 0.
    d.selectObject(0, 0);
    const int objects = objectCount(d.layout());
    const int queries = int(d.layout().queries.size());

    // Each case names an editor by object name, the text typed into it, and how to read the stored
    // value back as a string. For "97" the band height must read back through QString::number as
    // exactly "97".
    const struct { const char* editor; const char* typed; std::function<QString(const ReportTemplate&)> stored; } cases[] = {
        {"format", "0.00", [](const ReportTemplate& t) { return t.bands[0].objects[0].format; }},
        {"frame", "all", [](const ReportTemplate& t) { return t.bands[0].objects[0].frame; }},
        {"bandHeight", "97", [](const ReportTemplate& t) { return QString::number(t.bands[0].height); }},
        {"bandData", "frxpat", [](const ReportTemplate& t) { return t.bands[0].dataset; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.editor);
        QWidget* editor = d.findChild<QWidget*>(QLatin1String(c.editor));
        ASSERT_TRUE(editor);
        // A line edit is emptied and a spin box's text selected, so the typed characters replace
        // the old value instead of being appended to it.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->clear();
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor))
            spin->selectAll();
        editor->setFocus();
        type(editor, QString::fromLatin1(c.typed));
        press(editor, Qt::Key_Return);
        // Three things must hold after Enter: the typed value is in the layout, no object was
        // added, and the designer is still shown, so no default button accepted or closed it.
        EXPECT_EQ(c.stored(d.layout()), QString::fromLatin1(c.typed));
        EXPECT_EQ(objectCount(d.layout()), objects);
        EXPECT_TRUE(d.isVisible());
    }
    // Enter in the query's name adds no query either.
    d.tabs()->setCurrentWidget(d.queryPanel());
    d.queryPanel()->nameEdit()->setText(QStringLiteral("stray"));
    d.queryPanel()->sqlEdit()->setPlainText(QStringLiteral("SELECT 1 AS ONE FROM RDB$DATABASE"));
    // Key_Enter is the keypad key, a different code from the Return used above; neither may add
    // the half-filled query.
    press(d.queryPanel()->nameEdit(), Qt::Key_Enter);
    EXPECT_EQ(d.layout().queries.size(), queries);
    EXPECT_EQ(objectCount(d.layout()), objects);
    // The fixture records the text of every message box, so an empty list also means Enter raised
    // no error box.
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(QLatin1Char('\n')).toStdString();
    d.hide();
}

TEST_F(TrapsTest, AnEditIsKeptWhenTheTabChanges)
{
    Report report;
    report.loadFromFile(copyOfTemplate(QStringLiteral("Receipt.fr3")));
    Tf_design d(report);
    d.selectObject(0, 1);
    auto* format = d.findChild<QLineEdit*>(QStringLiteral("format"));
    format->clear();
    // No Enter is pressed here, so the only thing that can commit "#,##0" is the tab change on the
    // next line.
    type(format, QStringLiteral("#,##0"));
    d.tabs()->setCurrentIndex(1);
    EXPECT_EQ(d.layout().bands[0].objects[1].format, QStringLiteral("#,##0"));
    // The stretch property goes through its box too.
    d.tabs()->setCurrentIndex(0);
    const bool stretched = d.layout().bands[0].objects[1].stretch;
    d.findChild<QCheckBox*>(QStringLiteral("stretch"))->click();
    // A click must flip the object's stretch flag whichever value the template held.
    EXPECT_EQ(d.layout().bands[0].objects[1].stretch, !stretched);
}

TEST_F(TrapsTest, AddBandAsksWhichBand)
{
    Report report;
    report.loadFromFile(copyOfTemplate(QStringLiteral("Receipt.fr3")));
    Tf_design d(report);
    auto* add = d.findChild<QPushButton*>(QStringLiteral("addBand"));
    ASSERT_TRUE(add);
    // The button opens the band menu instead of adding a band directly, so one click cannot add
    // the wrong type.
    EXPECT_EQ(add->menu(), d.bandMenu());
    QStringList offered;
    for (QAction* a : d.bandMenu()->actions())
        offered << a->text();
    EXPECT_EQ(offered.size(), 8);
    const QVector<Band> before = d.layout().bands;
    for (QAction* a : d.bandMenu()->actions())
        if (a->text() == bandTypeName(BandType::Summary))
            a->trigger();
    ASSERT_EQ(d.layout().bands.size(), before.size() + 1);
    // Receipt has a title and a page footer; the summary is inserted between them, at index 1, not
    // appended after the footer.
    EXPECT_EQ(d.layout().bands[1].type, BandType::Summary);  // in print order, before the page footer
    EXPECT_EQ(d.layout().bands[0].type, BandType::Title);
    EXPECT_EQ(d.layout().bands[2].type, BandType::PageFooter);
}

TEST_F(TrapsTest, AColumnDraggedFromTheDataTreeBecomesABoundTextWhereDropped)
{
    Report report;
    report.loadFromFile(copyOfTemplate(QStringLiteral("Receipt.fr3")));
    Tf_design d(report);
    d.show();
    // Returns false when the dataset or column is not in the tree or the model gives no mime data,
    // so the ASSERT below fails instead of dereferencing null.
    const auto drop = [&d](const QString& dataset, const QString& column, const QPointF& mm) {
        const QList<QTreeWidgetItem*> tops = d.fieldTree()->findItems(dataset, Qt::MatchExactly);
        if (tops.isEmpty())
            return false;
        QTreeWidgetItem* item = nullptr;
        for (int i = 0; i < tops.first()->childCount(); ++i)
            if (tops.first()->child(i)->text(0) == column)
                item = tops.first()->child(i);
        if (!item)
            return false;
        // What a drag from the tree carries, as the view starts it.
        QAbstractItemModel* model = d.fieldTree()->model();
        // The index is built through the tree's model so mimeData() gets the same payload a real
        // drag started by the view would carry.
        const QModelIndex top = model->index(d.fieldTree()->indexOfTopLevelItem(tops.first()), 0);
        const QModelIndex index = model->index(tops.first()->indexOfChild(item), 0, top);
        std::unique_ptr<QMimeData> mime(d.fieldTree()->model()->mimeData({index}));
        if (!mime)
            return false;
        // The title band's area starts below its 5 mm caption.
        const QPoint at = d.view()->mapFromScene(QPointF(mm.x(), mm.y() + 5) * Tf_design::Scale);
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(d.view()->viewport(), &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(d.view()->viewport(), &dropped);
        // Both the enter and the drop must be accepted; a viewport that refuses the drag-enter
        // would never receive a real drop.
        return enter.isAccepted() && dropped.isAccepted();
    };
    const int before = int(d.layout().bands[0].objects.size());
    ASSERT_TRUE(drop(QStringLiteral("frxpat"), QStringLiteral("ALLN"), QPointF(100, 86.4)));
    ASSERT_EQ(d.layout().bands[0].objects.size(), before + 1);
    const ReportObject& name = d.layout().bands[0].objects.last();
    // The bound text takes the form [dataset."COLUMN"], with the column name in double quotes.
    EXPECT_EQ(name.text, QStringLiteral("[frxpat.\"ALLN\"]"));
    EXPECT_NEAR(name.x, 100, 1.01);
    // The 1.01 mm tolerance lets the drop at 86.4 mm land anywhere from about 85 to 87 mm once it
    // has been rounded to a view pixel and back.
    EXPECT_NEAR(name.y, 86, 1.01);
    EXPECT_FALSE(name.stretch);
    // The dropped object is selected; its index equals the band's old object count because it was
    // appended.
    EXPECT_EQ(d.selectedObject(), before);
    // A note grows with its text.
    ASSERT_TRUE(drop(QStringLiteral("frxpat"), QStringLiteral("HIST"), QPointF(10, 10)));
    EXPECT_EQ(d.layout().bands[0].objects.last().text, QStringLiteral("[frxpat.\"HIST\"]"));
    // HIST is expected to come in stretching, unlike ALLN above, so a long note can grow.
    EXPECT_TRUE(d.layout().bands[0].objects.last().stretch);
    // A note put into a text by a double click makes it grow too.
    d.addObjectInFreeSpace(0, ObjectKind::Text);
    ASSERT_FALSE(d.layout().bands[0].objects.last().stretch);
    QTreeWidgetItem* note = nullptr;
    // value(0) yields null when the dataset is missing, which the loop guard and ASSERT below
    // handle.
    const QTreeWidgetItem* patients = d.fieldTree()->findItems(QStringLiteral("frxpat"), Qt::MatchExactly).value(0);
    for (int i = 0; patients && i < patients->childCount(); ++i)
        if (patients->child(i)->text(0) == QLatin1String("HIST"))
            note = patients->child(i);
    ASSERT_TRUE(note);
    // The signal is emitted directly, standing in for a real double click on the HIST item while
    // the new text is selected.
    emit d.fieldTree()->itemDoubleClicked(note, 0);
    EXPECT_EQ(d.layout().bands[0].objects.last().text, QStringLiteral("[frxpat.\"HIST\"]"));
    EXPECT_TRUE(d.layout().bands[0].objects.last().stretch);
    d.hide();
}

TEST_F(TrapsTest, ANewObjectIsPlacedInFreeSpace)
{
    Report report;
    report.loadFromFile(copyOfTemplate(QStringLiteral("Receipt.fr3")));
    Tf_design d(report);
    // Band 0 is selected so the "addText" button adds to it.
    d.selectBand(0);
    auto* text = d.findChild<QPushButton*>(QStringLiteral("addText"));
    ASSERT_TRUE(text);
    for (int i = 0; i < 3; ++i) {
        text->click();
        const QVector<ReportObject>& objects = d.layout().bands[0].objects;
        const QRectF added = rectOf(objects.last());
        // Each new text is checked against every object already in the band (all but the last),
        // and must also fit inside the printable width and the band height.
        for (int o = 0; o + 1 < objects.size(); ++o)
            EXPECT_FALSE(rectOf(objects[o]).intersects(added)) << "added " << i << " covers object " << o;
        EXPECT_LE(added.right(), printableWidth(d.layout().page));
        EXPECT_LE(added.bottom(), d.layout().bands[0].height);
    }
    // A full band grows to make room, and one undo takes both back.
    const int footer = 1;
    const double height = d.layout().bands[footer].height;
    d.selectBand(footer);
    // A rectangle as large as the footer's whole printable area leaves no free space in it.
    d.addObject(footer, ObjectKind::Rect, QRectF(0, 0, printableWidth(d.layout().page), height));
    // The snapshot is taken after the rectangle, so the single undo below must take back both the
    // new text and the band growth.
    const ReportTemplate full = d.layout();
    text->click();
    const ReportObject& added = d.layout().bands[footer].objects.last();
    EXPECT_GE(added.y, height);
    // The band has grown far enough to hold the new object's whole height.
    EXPECT_GE(d.layout().bands[footer].height, added.y + added.height);
    d.undo();
    EXPECT_EQ(d.layout(), full);
}

TEST_F(TrapsTest, SaveAndThePdfExportSayWhere)
{
    const QString path = copyOfTemplate(QStringLiteral("Receipt.fr3"));
    Report report;
    report.loadFromFile(path);
    Tf_design d(report);
    d.setBandHeight(0, 95);
    // The band height is changed first, so Save writes an edit to the copy made above; the status
    // bar must then name that file in native separators.
    ASSERT_TRUE(d.save());
    EXPECT_TRUE(d.statusBar()->currentMessage().contains(QDir::toNativeSeparators(path)))
        << d.statusBar()->currentMessage().toStdString();

    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QStringList proposed;
    // Every file dialog's proposed file is recorded and refused, so nothing is written. A preview
    // asked for its PDF export opens a file dialog of its own, which lands here as the second
    // entry.
    m_answer = [&proposed](QDialog& dlg) {
        if (auto* files = qobject_cast<QFileDialog*>(&dlg))
            proposed << files->selectedFiles().value(0);
        if (auto* preview = qobject_cast<Tf_preview*>(&dlg))
            preview->exportPdf();
        return int(QDialog::Rejected);
    };
    // A template without a file is proposed in the documents folder, by its title.
    Report fresh;
    fresh.layout = ReportTemplate::startingLayout();
    fresh.layout.title = QStringLiteral("Referral");
    Tf_design blank(fresh);
    // Rejecting the proposed location leaves the titled but file-less template unsaved, so save()
    // reports false.
    EXPECT_FALSE(blank.save());
    // The PDF export proposes the template's name.
    core::runReport(QStringLiteral("Receipt.fr3"), core::ReportAction::Preview, nullptr);
    ASSERT_EQ(proposed.size(), 2);
    EXPECT_EQ(proposed[0], QDir(documents).filePath(QStringLiteral("Referral.fr3")));
    EXPECT_EQ(proposed[1], QDir(documents).filePath(QStringLiteral("Receipt.pdf")));
}

TEST_F(TrapsTest, CtrlDAsksWhichTemplateWhenNoneIsInContext)
{
    QString offered, preselected;
    ReportTemplate designed;
    m_answer = [&](QDialog& dlg) {
        if (auto* ask = qobject_cast<Tf_templateChooser*>(&dlg)) {
            for (int i = 0; i < ask->list()->count(); ++i)
                offered += ask->list()->item(i)->text() + QLatin1Char(' ');
            preselected = ask->chosen();
            // audit.fr3 is picked and accepted; the designer that follows has its layout captured
            // in designed.
            ask->list()->setCurrentItem(ask->list()->findItems(QStringLiteral("audit.fr3"), Qt::MatchExactly).value(0));
            return int(QDialog::Accepted);
        }
        if (auto* designer = qobject_cast<Tf_design*>(&dlg))
            designed = designer->layout();
        return int(QDialog::Rejected);
    };
    QLineEdit anywhere;
    QKeyEvent ctrlD(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier);
    // Ctrl+D is sent to a bare line edit with no report context, which must still reach the
    // template question.
    QApplication::sendEvent(&anywhere, &ctrlD);
    EXPECT_EQ(m_dialogs, (QStringList{QStringLiteral("Tf_templateChooser"), QStringLiteral("Tf_design")}));
    EXPECT_TRUE(offered.contains(QStringLiteral("Receipt.fr3 ")) && offered.contains(QStringLiteral("audit.fr3 ")))
        << offered.toStdString();
    EXPECT_EQ(designed.title, QStringLiteral("Audit trail"));
    // The chosen template becomes the file of the report module's report object.
    EXPECT_TRUE(repmodul->frxReport1->fileName.endsWith(QStringLiteral("/audit.fr3")));

    // The window that printed a template has it in hand: no question.
    QWidget window;
    core::runReport(QStringLiteral("Receipt.fr3"), core::ReportAction::Preview, &window);
    m_dialogs.clear();
    // This window has just printed Receipt.fr3, so design opens on it directly without a chooser;
    // designed is still captured by the first m_answer.
    repmodul->designInContext(&window);
    EXPECT_EQ(m_dialogs, QStringList{QStringLiteral("Tf_design")});
    EXPECT_EQ(designed.title, QStringLiteral("Receipt"));
    // Another window asks, with the last one printed chosen at first; cancelling opens nothing.
    m_dialogs.clear();
    // The new answer only notes the preselection and cancels, so a designer opening would show up
    // as a second dialog name.
    m_answer = [&](QDialog& dlg) {
        if (auto* ask = qobject_cast<Tf_templateChooser*>(&dlg))
            preselected = ask->chosen();
        return int(QDialog::Rejected);
    };
    QWidget other;
    repmodul->designInContext(&other);
    EXPECT_EQ(m_dialogs, QStringList{QStringLiteral("Tf_templateChooser")});
    // Receipt.fr3 is preselected for the other window because it is the last template printed.
    EXPECT_EQ(preselected, QStringLiteral("Receipt.fr3"));
}

// A shipped template edited through Ctrl+D is kept in the practice's own folder even when
// the program's folder can be written to (a copied or built program); the next printout
// is the edited one.
TEST_F(TrapsTest, AnEditedShippedTemplateIsSavedInThePracticeFolderAndPrintsFromThere)
{
    const QString program = testsupport::newPath(QStringLiteral("program"));
    const QString data = testsupport::newPath(QStringLiteral("share"));
    // Fresh program and data folders keep this test's saves away from the real templates and any
    // real user data.
    ASSERT_TRUE(QDir().mkpath(program));
    const QString shipped = QDir(program).filePath(QStringLiteral("Receipt.fr3"));
    ASSERT_TRUE(QFile::copy(templatesFolder() + QStringLiteral("/Receipt.fr3"), shipped));
    // The shipped copy is writable on purpose: it must stay untouched even though the process
    // could overwrite it.
    QFile::setPermissions(shipped, QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray before = fileBytes(shipped);
    // The old value is kept so it can be restored; isNull distinguishes an unset variable from one
    // set to empty.
    const QByteArray home = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.toLocal8Bit());
    Trepmodul::setProgramFolder(program);
    // The practice copy is expected under the redirected data home, in vandor/templates.
    const QString copy = QDir(data).filePath(QStringLiteral("vandor/templates/Receipt.fr3"));

    const auto printed = [this](QWidget* window) {
        // m_shown is cleared first, so a preview that never ran yields no pages instead of the
        // last report's pages.
        m_shown = {};
        core::runReport(QStringLiteral("Receipt.fr3"), core::ReportAction::Preview, window);
        QStringList texts;
        for (int p = 0; p < m_shown.pageCount(); ++p)
            texts += m_shown.pageTexts(p);
        return texts;
    };
    QString status;
    // On the chooser, Receipt.fr3 is picked; in the designer a text with the marker is added and
    // saved, and the status message is kept to show where it went.
    m_answer = [&](QDialog& dlg) {
        if (auto* ask = qobject_cast<Tf_templateChooser*>(&dlg)) {
            ask->list()->setCurrentItem(ask->list()->findItems(QStringLiteral("Receipt.fr3"), Qt::MatchExactly).value(0));
            return int(QDialog::Accepted);
        }
        if (auto* designer = qobject_cast<Tf_design*>(&dlg)) {
            designer->addObjectInFreeSpace(0, ObjectKind::Text);
            designer->setSelectedText(QStringLiteral("EditedByThePractice"));
            if (designer->save())
                status = designer->statusBar()->currentMessage();
        }
        return int(QDialog::Rejected);
    };
    QWidget window;
    // Before any edit, the shipped template prints without the marker.
    EXPECT_TRUE(printed(&window).filter(QStringLiteral("EditedByThePractice")).isEmpty());
    // Ctrl+D with no template in hand: the shipped one is chosen, edited and saved.
    QLineEdit anywhere;
    QKeyEvent ctrlD(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier);
    QApplication::sendEvent(&anywhere, &ctrlD);
    // Only the last two dialog names are compared, because the preview above already added its own
    // name to the list.
    EXPECT_EQ(m_dialogs.mid(m_dialogs.size() - 2), (QStringList{QStringLiteral("Tf_templateChooser"), QStringLiteral("Tf_design")}));

    EXPECT_EQ(fileBytes(shipped), before) << "the program's own template was written";
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_TRUE(status.contains(QDir::toNativeSeparators(copy))) << status.toStdString();
    // After the first edit the printout is taken from the practice copy, so the marker appears
    // once.
    EXPECT_EQ(printed(&window).filter(QStringLiteral("EditedByThePractice")).size(), 1);
    // The window that printed it has the practice's copy in hand; saved again, it stays there.
    m_dialogs.clear();
    // The same m_answer applies, so this pass adds and saves a second marker text, this time into
    // the copy.
    repmodul->designInContext(&window);
    EXPECT_EQ(m_dialogs, QStringList{QStringLiteral("Tf_design")});
    EXPECT_EQ(repmodul->frxReport1->fileName, QFileInfo(copy).absoluteFilePath());
    // Two markers show that the second save went back into the copy and the next printout read it.
    EXPECT_EQ(printed(&window).filter(QStringLiteral("EditedByThePractice")).size(), 2);
    EXPECT_EQ(fileBytes(shipped), before);

    // The environment is put back as found, unset if it was unset, so later tests see the usual
    // data folder.
    if (home.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", home);
}

TEST_F(TrapsTest, ANewPaperFitsTheObjectsToItsWidth)
{
    Report report;
    report.loadFromFile(copyOfTemplate(QStringLiteral("Receipt.fr3")));
    const ReportTemplate a4 = report.layout;
    Tf_design d(report);
    auto* paper = d.findChild<QComboBox*>(QStringLiteral("paper"));
    // Yes answers the question raised by the paper change, asking to fit the objects.
    m_reply = QMessageBox::Yes;
    paper->setCurrentText(QStringLiteral("A5"));
    ASSERT_EQ(m_messages.size(), 1);
    const double width = printableWidth(d.layout().page);
    // 128 mm is the printable width the test expects for A5 with this template's page settings.
    EXPECT_DOUBLE_EQ(width, 128);
    EXPECT_FALSE(anyOutsidePage(d.layout()));
    for (int b = 0; b < a4.bands.size(); ++b)
        for (int i = 0; i < a4.bands[b].objects.size(); ++i) {
            const ReportObject &was = a4.bands[b].objects[i], &now = d.layout().bands[b].objects[i];
            EXPECT_GE(now.x, 0);
            EXPECT_LE(now.x + now.width, width + 0.05);
            // Fitting moves and resizes only across the page; every object's y stays as it was.
            EXPECT_EQ(now.y, was.y);
            // Edges on the margins stay on them; objects side by side stay in their order.
            if (qAbs(was.x + was.width - 190) < 0.05)
                EXPECT_NEAR(now.x + now.width, width, 0.1);
            if (was.x == 0)
                EXPECT_EQ(now.x, 0);
            for (const ReportObject& o : a4.bands[b].objects)
                if (o.x + o.width <= was.x) {
                    const ReportObject& moved = d.layout().bands[b].objects[a4.bands[b].objects.indexOf(o)];
                    EXPECT_LE(moved.x + moved.width, now.x + 0.1);
                }
        }
    // The printed pages keep every box on the paper.
    const PreparedReport printed = report.prepare();
    // The prepared pages are checked as well, so the printed boxes fit and not just the design
    // view.
    for (const PreparedPage& page : printed.pages)
        for (const PreparedBand& band : page.bands)
            for (const QRectF& box : band.boxes)
                EXPECT_LE(box.right(), width + 0.05);

    // Declined, the objects stay as they are, and those past the page are marked.
    m_reply = QMessageBox::No;
    // With No as the reply, returning to A4 must leave the A5-fitted bands exactly as they are.
    const QVector<Band> a5 = d.layout().bands;
    paper->setCurrentText(QStringLiteral("A4"));
    EXPECT_EQ(d.layout().bands, a5);
    Report other;
    other.loadFromFile(copyOfTemplate(QStringLiteral("Receipt.fr3")));
    Tf_design declined(other);
    // A second designer on an untouched copy declines the fit: the paper size changes but every
    // band stays as it was in the A4 layout.
    declined.findChild<QComboBox*>(QStringLiteral("paper"))->setCurrentText(QStringLiteral("A5"));
    EXPECT_EQ(declined.layout().page.size, QStringLiteral("A5"));
    EXPECT_EQ(declined.layout().bands, a4.bands);
    // Three questions in all: the accepted fit, the declined return to A4, and the declined A5
    // change.
    EXPECT_EQ(m_messages.size(), 3);
    int marked = 0, outside = 0;
    for (QGraphicsItem* item : declined.view()->scene()->items())
        if (auto* r = dynamic_cast<QGraphicsRectItem*>(item); r && r->pen().color() == Qt::red)
            ++marked;
    for (const Band& b : declined.layout().bands)
        for (const ReportObject& o : b.objects)
            outside += outsidePage(o, declined.layout().page) ? 1 : 0;
    EXPECT_GT(outside, 0);
    // Each object past the page gets exactly one red-outlined rectangle in the scene, and at least
    // one must exist.
    EXPECT_EQ(marked, outside);
    EXPECT_TRUE(declined.statusBar()->currentMessage().contains(
        core::isEnglishUser() ? QStringLiteral("outside the page") : QStringLiteral("خارج الصفحة")));
}

TEST_F(TrapsTest, AParameterisedQueryPrintsTheRightValueForEachPatient)
{
    exec(QStringLiteral("INSERT INTO PATIENTS (PID, FILENO, FIRSTN, LASTN, ALLN) VALUES (1, '1001', 'Adam', 'Khoury', 'Adam Khoury')"));
    exec(QStringLiteral("INSERT INTO PATIENTS (PID, FILENO, FIRSTN, LASTN, ALLN) VALUES (2, '1002', 'Amal', 'Saad', 'Amal Saad')"));
    for (int i = 0; i < 7; ++i)
        exec(QStringLiteral("INSERT INTO RENDEZV (RID, PID, ALLN, RDATE) VALUES (?, ?, 'x', ?)"),
             {100 + i, i < 2 ? 1 : 2, data::wallClock(QDate(2024, 1, 1 + i))});
    // The patients dataset is reopened so it holds the two rows just inserted.
    m_modul->qpatients->close();
    m_modul->qpatients->open();

    const QString path = copyOfTemplate(QStringLiteral("Receipt.fr3"));
    Report report;
    report.loadFromFile(path);
    Tf_design d(report);
    QueryPanel* q = d.queryPanel();
    d.tabs()->setCurrentWidget(q);
    q->nameEdit()->setText(QStringLiteral("visits"));
    q->sqlEdit()->setPlainText(QStringLiteral("SELECT COUNT(*) AS N FROM RENDEZV\nWHERE PID = :PID"));
    // The parameter is listed, bound to the current patient's key.
    ASSERT_EQ(q->paramsTable()->rowCount(), 1);
    EXPECT_EQ(q->paramsTable()->item(0, 0)->text(), QStringLiteral("PID"));
    auto* bound = qobject_cast<QComboBox*>(q->paramsTable()->cellWidget(0, 1));
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->currentData().toString(), QStringLiteral("frxpat.\"PID\""));
    // Trying it asks for a sample value.
    QStringList asked;
    m_answer = [&asked](QDialog& dlg) {
        if (auto* sample = qobject_cast<SampleValuesDialog*>(&dlg)) {
            asked << sample->edit(0)->objectName();
            sample->edit(0)->setText(QStringLiteral("2"));
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    };
    // Adding the query runs it once; the sample value dialog is answered with PID 2, so the trial
    // count is 5.
    q->addButton()->click();
    ASSERT_EQ(asked, QStringList{QStringLiteral("PID")}) << q->errorLabel()->text().toStdString();
    // Receipt already carries one query, so the new one is the second and sits at index 1.
    ASSERT_EQ(d.layout().queries.size(), 2) << q->errorLabel()->text().toStdString();
    ASSERT_EQ(q->rows()->rowCount(), 1);
    EXPECT_EQ(q->rows()->item(0, 0)->text(), QStringLiteral("5"));
    EXPECT_EQ(d.layout().queries[1].params, (QVector<QueryParam>{{QStringLiteral("PID"), QStringLiteral("frxpat.\"PID\"")}}));
    d.addObjectInFreeSpace(0, ObjectKind::Text);
    d.setSelectedText(QStringLiteral("Appointments: [visits.\"N\"]"));
    ASSERT_TRUE(d.save());

    // Printed for each patient in turn.
    const auto printedFor = [this, &path](int pid) {
        // The dataset is moved to the patient before each print; the template is reloaded from the
        // saved file so the printout reflects what was stored.
        m_modul->qpatients->locate(QStringLiteral("PID"), pid);
        Report printed;
        printed.loadFromFile(path);
        QStringList texts;
        const PreparedReport r = printed.prepare();
        for (int p = 0; p < r.pageCount(); ++p)
            texts += r.pageTexts(p);
        return texts.filter(QStringLiteral("Appointments:"));
    };
    EXPECT_EQ(printedFor(1), QStringList{QStringLiteral("Appointments: 2")});
    EXPECT_EQ(printedFor(2), QStringList{QStringLiteral("Appointments: 5")});
    // Printing patient 1 again after patient 2 shows the count follows the current patient each
    // time, not the value from the previous printout.
    EXPECT_EQ(printedFor(1), QStringList{QStringLiteral("Appointments: 2")});
}

// Trepmodul: the report module. It owns the shared report object every "*.fr3" document
// goes through (loaded from the program's folder, previewed, printed, designed), serves
// core::runReport, and opens the designer on Ctrl+D anywhere in the program. Report is
// also the report object a window owns itself, with pipelines of its own ("*.rtm").
#pragma once
#include "core/foundation/services.h"
#include "reports/report_data.h"
#include "reports/report_engine.h"
#include "reports/report_template.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace reports {

class Report : public QObject {
    Q_OBJECT
public:
    explicit Report(QObject* parent = nullptr);

    ReportTemplate layout;
    // The path the layout was loaded from; the designer saves back to it.
    QString fileName;
    // Data of the owning window (pipelines), beside the shared report datasets.
    DataViews pipelines;

    // Empties the layout and forgets the path.
    void clear();
    // Loads a layout and records its path; throws ReportError when the file is missing
    // or is not a template.
    void loadFromFile(const QString& path);
    // The shared report datasets and the pipelines.
    DataViews views() const;
    // Lays out every page anew (throws ReportError or data::DataError).
    PreparedReport prepare() const;

    // Shows the pages in the preview window, modally, prepared anew.
    void showPreview(QWidget* parent);
    // Asks for a printer and prints.
    void print(QWidget* parent);
};

class Trepmodul : public QObject {
    Q_OBJECT
public:
    explicit Trepmodul(QObject* parent = nullptr);
    ~Trepmodul() override;

    // The shared report: the template loaded last by any window, or the starting layout.
    Report* frxReport1;

    // The folder templates are read from: the program's folder (tests may point it elsewhere).
    static QString programFolder();
    static void setProgramFolder(const QString& folder);
    // A template as the practice has it: its edited copy in the practice folder, else the
    // program's own.
    static QString templatePath(const QString& templateFile);
    // Where templates are found: the practice's edited copies and the program's own.
    static QStringList templateFolders();

    // Builds the path, clears the shared report, loads the template when the file exists
    // and previews or prints it; Design opens the designer on the shared report as it
    // stands. Every failure is swallowed, as the printing windows expect.
    void run(const QString& templateFile, core::ReportAction action, QWidget* parent, const DataViews& extra = {});

    // The designer, modally, on the shared report as it stands.
    void design(QWidget* parent);
    // The designer on the template of the window in hand; when no window printed one,
    // asks which template first. Nothing opens when the question is cancelled.
    void designInContext(QWidget* active);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_designing = false;
    QPointer<QWidget> m_printedFrom;  // the window that loaded the shared report
};

// The user's documents folder (made when it is missing): where a new template and an
// exported PDF are proposed, never the program's folder.
QString documentsFolder();

// The one report module of the run (created by registerWindows()).
extern Trepmodul* repmodul;

// Runs a template over the shared report datasets and the data a window names itself
// (for example {"PPONEPAT": qpatients, current row only}, {"PPGLASSE": glasses},
// {"PPALLPAT": qpatients}). "*.fr3" behaves as core::runReport does; for "*.rtm" a
// missing or unreadable file throws ReportError and nothing is shown. A bare name is
// looked for in the current directory, then in the program's folder.
void runReport(const QString& templateFile, core::ReportAction action, QWidget* parent, const DataViews& extra);

// A window's own report object as the eyeglass window starts it: paper "Letter", margins
// of 6.35 mm, and an empty layout with header, detail and footer bands.
Report* makeOwnReport(QObject* parent);
// Resolves a bare "*.rtm" name (current directory first, then the program's folder).
QString resolveOwnTemplate(const QString& templateFile);
// The designer (des1), modally, on any report object.
void design(Report& report, QWidget* parent);

}  // namespace reports

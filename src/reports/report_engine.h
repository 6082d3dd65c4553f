// The report engine: prepares the pages of a template over named data (bands placed on
// pages, data bands repeated per row, groups, page headers and footers) and paints them
// on any Qt paint device — the preview, the printer, a PDF file.
#pragma once
#include "reports/report_data.h"
#include "reports/report_template.h"

#include <QImage>
#include <QStringList>
#include <QVector>
#include <memory>

class QPainter;
class QPagedPaintDevice;

namespace data { class Query; }

namespace reports {

// One band as printed: where it stands and what its objects show.
struct PreparedBand {
    int band = -1;            // index into the template's bands
    double y = 0;             // millimetres from the top of the page
    double height = 0;        // after stretching
    QVector<QString> texts;   // per object: the text of a text object (page tokens left in)
    QVector<QByteArray> pictures;  // per object: the image of a picture object
};

struct PreparedPage {
    QVector<PreparedBand> bands;
};

class PreparedReport {
public:
    std::shared_ptr<const ReportTemplate> layout;
    QVector<PreparedPage> pages;
    bool complete = false;

    int pageCount() const { return int(pages.size()); }
    // The texts of a page as printed, in band order (page numbers filled in).
    QStringList pageTexts(int page) const;
    // Paints one page on a painter whose device is the page (origin at the paper's corner).
    void paintPage(QPainter& painter, int page) const;
    // The page as an image at a resolution (dots per inch).
    QImage pageImage(int page, double dpi) const;
    // Writes every page to a PDF file; throws ReportError when it cannot be written.
    void exportPdf(const QString& path) const;
    // Prints every page (or from..to, 1-based) on a printer or other paged device.
    void print(QPagedPaintDevice& device, int fromPage = 0, int toPage = 0) const;
};

// Prepares a template step by step, so a preview can show the first page while the rest
// is still being laid out.
class ReportPreparer {
public:
    ReportPreparer(const ReportTemplate& layout, const DataViews& views);
    ~ReportPreparer();

    // Lays out up to maxBands more bands; returns true once the report is complete.
    bool step(int maxBands = 500);
    void prepareAll();
    bool done() const { return m_phase == Phase::Done; }
    const PreparedReport& result() const { return m_out; }
    PreparedReport& result() { return m_out; }

private:
    enum class Phase { Start, Data, Summary, Done };
    struct Section { int data = -1, columnHeader = -1, groupHeader = -1, groupFooter = -1; };

    void openQueries(const DataViews& views);
    void emitBand(int index);
    void newPage();
    void finishPage();
    PreparedBand fill(int index, double y) const;
    double measure(int index) const;
    bool sectionStep();

    std::shared_ptr<ReportTemplate> m_layout;
    std::vector<std::unique_ptr<data::Query>> m_queries;
    std::unique_ptr<Evaluator> m_eval;
    PreparedReport m_out;
    QVector<Section> m_sections;
    int m_pageHeader = -1, m_pageFooter = -1, m_title = -1, m_summary = -1;
    Phase m_phase = Phase::Start;
    int m_section = 0;
    bool m_sectionStarted = false;
    int m_row = 0;
    bool m_groupOpen = false;
    QVariant m_groupValue;
    int m_groupStart = 0;
    int m_activeColumnHeader = -1;
    double m_y = 0;
    bool m_pageOpen = false;
    bool m_pageHasBody = false;
};

// Opens one of a template's queries over the program's connection it names, its
// parameters evaluated over the views; throws ReportError or data::DataError.
std::unique_ptr<data::Query> openTemplateQuery(const ReportQuery& query, const DataViews& views);

// Prepares every page at once.
PreparedReport prepareReport(const ReportTemplate& layout, const DataViews& views);

}  // namespace reports

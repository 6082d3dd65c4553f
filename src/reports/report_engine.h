// The report engine: prepares the pages of a template over named data (bands placed on
// pages, data bands repeated per row, groups, page headers and footers) and paints them
// on any Qt paint device — the preview, the printer, a PDF file.
#pragma once
#include "reports/report_data.h"
#include "reports/report_template.h"

#include <QImage>
#include <QRectF>
#include <QStringList>
#include <QVariantHash>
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
    // Per object: where it prints, in millimetres from the band's corner at the left
    // margin. A stretched text is as tall as its text; what stands below it moves down,
    // the cells of its row and the rectangles around it grow with it.
    QVector<QRectF> boxes;
    QVector<QString> texts;   // per object: the text of a text object (page tokens left in)
    QVector<QByteArray> pictures;  // per object: the image of a picture object
    // Per object, for a band printed in parts over pages: true when the object has no
    // share in this part (empty: every object prints).
    QVector<bool> hidden;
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
    // Puts a prepared band at the current place, going on over pages as far as it needs.
    void place(int index, PreparedBand band);
    // Where the page's footer begins (millimetres from the top of the paper).
    double bodyLimit() const;
    void newPage();
    void finishPage();
    PreparedBand fill(int index, double y) const;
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
// parameters evaluated over the views (or, by upper-case name, taken from samples);
// throws ReportError or data::DataError.
std::unique_ptr<data::Query> openTemplateQuery(const ReportQuery& query, const DataViews& views,
                                               const QVariantHash& samples = {});

// The room a text object keeps around its text: half of it at each side, and below the
// last line (millimetres).
constexpr double TextPaddingMm = 1.0;
// The height in millimetres a text object needs to show a text whole at its width
// (its lines and the padding).
double textHeightMm(const ReportObject& object, const QString& text);
// A text cut where its lines stop fitting in a height: the lines that fit and the rest.
std::pair<QString, QString> splitText(const ReportObject& object, const QString& text, double heightMm);

// Prepares every page at once.
PreparedReport prepareReport(const ReportTemplate& layout, const DataViews& views);

}  // namespace reports

// Page preparation and painting.
#include "reports/report_engine.h"

#include "core/p_modul.h"
#include "data/query.h"
#include "reports/pdf_text.h"

#include <QBuffer>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>

namespace reports {

namespace {

QFont fontOf(const ReportObject& o)
{
    QFont f(o.fontFamily);
    f.setPointSizeF(o.fontSize > 0 ? o.fontSize : 10);
    f.setBold(o.bold);
    f.setItalic(o.italic);
    return f;
}

Qt::LayoutDirection directionOf(const ReportObject& o, const QString& text)
{
    if (o.direction == QLatin1String("rtl"))
        return Qt::RightToLeft;
    if (o.direction == QLatin1String("ltr"))
        return Qt::LeftToRight;
    return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

QTextOption textOption(const ReportObject& o, const QString& text)
{
    const Qt::LayoutDirection dir = directionOf(o, text);
    Qt::Alignment h;
    if (o.align == QLatin1String("center"))
        h = Qt::AlignHCenter;
    else if (o.align == QLatin1String("justify"))
        h = Qt::AlignJustify;
    else if (o.align == QLatin1String("right"))
        h = Qt::AlignRight | Qt::AlignAbsolute;
    else if (o.align == QLatin1String("left"))
        h = Qt::AlignLeft | Qt::AlignAbsolute;
    else
        h = (dir == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    Qt::Alignment v = Qt::AlignTop;
    if (o.valign == QLatin1String("center"))
        v = Qt::AlignVCenter;
    else if (o.valign == QLatin1String("bottom"))
        v = Qt::AlignBottom;
    QTextOption opt(h | v);
    opt.setTextDirection(dir);
    opt.setWrapMode(o.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    return opt;
}

// Height in millimetres the text needs at the object's width.
double textHeightMm(const ReportObject& o, const QString& text)
{
    static QImage reference = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        img.setDotsPerMeterX(10000);  // 10 dots per millimetre
        img.setDotsPerMeterY(10000);
        return img;
    }();
    QTextLayout layout(text, fontOf(o), &reference);
    layout.setTextOption(textOption(o, text));
    const double width = qMax(1.0, (o.width - 1.0) * 10);
    double height = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    return height / 10.0 + 1.0;
}

void drawFrame(QPainter& p, const QRectF& r, const ReportObject& o, double pxPerMm)
{
    if (o.frame.isEmpty())
        return;
    QPen pen(Qt::black, qMax(1.0, o.frameWidth * pxPerMm));
    p.setPen(pen);
    const bool all = o.frame.contains(QLatin1String("all"));
    if (all || o.frame.contains(QLatin1Char('l')))
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (all || o.frame.contains(QLatin1Char('t')))
        p.drawLine(r.topLeft(), r.topRight());
    if (all || o.frame.contains(QLatin1Char('r')))
        p.drawLine(r.topRight(), r.bottomRight());
    if (all || o.frame.contains(QLatin1Char('b')))
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

void drawImage(QPainter& p, const QRectF& r, const QByteArray& bytes)
{
    QImage img;
    if (bytes.isEmpty() || !img.loadFromData(bytes))
        return;
    const QSizeF fitted = QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatio);
    const QRectF target(r.center().x() - fitted.width() / 2, r.center().y() - fitted.height() / 2, fitted.width(),
                        fitted.height());
    p.drawImage(target, img);
}

data::Connection* connectionNamed(const QString& name)
{
    core::Tmodul* m = core::modul;
    if (m && m->master && (name.isEmpty() || name.compare(m->master->databaseName(), Qt::CaseInsensitive) == 0))
        return m->master;
    return nullptr;
}

}  // namespace

// ---- prepared pages ----------------------------------------------------------------

QStringList PreparedReport::pageTexts(int page) const
{
    QStringList out;
    if (page < 0 || page >= pageCount())
        return out;
    for (const PreparedBand& b : pages[page].bands)
        for (const QString& t : b.texts)
            if (!t.isEmpty())
                out << substitutePageTokens(t, page + 1, complete ? pageCount() : 0);
    return out;
}

void PreparedReport::paintPage(QPainter& p, int page) const
{
    if (!layout || page < 0 || page >= pageCount())
        return;
    const double pxPerMm = p.device()->logicalDpiX() / 25.4;
    const double pyPerMm = p.device()->logicalDpiY() / 25.4;
    const PageSetup& ps = layout->page;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (const PreparedBand& pb : pages[page].bands) {
        const Band& band = layout->bands[pb.band];
        for (int i = 0; i < band.objects.size(); ++i) {
            const ReportObject& o = band.objects[i];
            double h = o.height;
            if (o.stretch)
                h = qMax(h, pb.height - o.y);
            const QRectF r((ps.left + o.x) * pxPerMm, (pb.y + o.y) * pyPerMm, o.width * pxPerMm, h * pyPerMm);
            switch (o.kind) {
            case ObjectKind::Text: {
                const QString text = substitutePageTokens(pb.texts.value(i), page + 1, complete ? pageCount() : 0);
                p.setFont(fontOf(o));
                p.setPen(Qt::black);
                const double pad = 0.5 * pxPerMm;
                p.drawText(r.adjusted(pad, 0, -pad, 0), text, textOption(o, text));
                drawFrame(p, r, o, pxPerMm);
                break;
            }
            case ObjectKind::Picture:
                drawImage(p, r, pb.pictures.value(i));
                drawFrame(p, r, o, pxPerMm);
                break;
            case ObjectKind::Image:
                drawImage(p, r, o.imageData);
                drawFrame(p, r, o, pxPerMm);
                break;
            case ObjectKind::Line:
                p.setPen(QPen(Qt::black, qMax(1.0, o.frameWidth * pxPerMm)));
                p.drawLine(r.topLeft(), QPointF(r.left() + o.width * pxPerMm, r.top() + o.height * pyPerMm));
                break;
            case ObjectKind::Rect:
                p.setPen(QPen(Qt::black, qMax(1.0, o.frameWidth * pxPerMm)));
                p.setBrush(Qt::NoBrush);
                p.drawRect(r);
                break;
            }
        }
    }
    p.restore();
}

QImage PreparedReport::pageImage(int page, double dpi) const
{
    if (!layout)
        return {};
    const double pxPerMm = dpi / 25.4;
    QImage img(qMax(1, qRound(layout->page.widthMm() * pxPerMm)), qMax(1, qRound(layout->page.heightMm() * pxPerMm)),
               QImage::Format_ARGB32_Premultiplied);
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, page);
    return img;
}

void PreparedReport::print(QPagedPaintDevice& device, int fromPage, int toPage) const
{
    if (!layout)
        return;
    const PageSetup& ps = layout->page;
    device.setPageSize(QPageSize(QSizeF(ps.widthMm(), ps.heightMm()), QPageSize::Millimeter));
    device.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    const int first = fromPage > 0 ? fromPage - 1 : 0;
    const int last = toPage > 0 ? qMin(toPage, pageCount()) - 1 : pageCount() - 1;
    QPainter p;
    if (!p.begin(&device))
        throw ReportError(QStringLiteral("The printer cannot be opened"));
    for (int i = first; i <= last; ++i) {
        if (i > first)
            device.newPage();
        paintPage(p, i);
    }
    p.end();
}

void PreparedReport::exportPdf(const QString& path) const
{
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("Karvel"));
        if (layout)
            writer.setTitle(layout->title);
        if (pageCount() == 0) {
            // An empty report still gives a valid, blank document.
            QPainter p(&writer);
        } else {
            print(writer);
        }
    }
    // The text layer gives the letters typed, so that a search or a copy finds them.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(withLetterText(pdf.data())) < 0 || !file.commit())
        throw ReportError(QStringLiteral("The file %1 cannot be written").arg(path));
}

// ---- preparation -------------------------------------------------------------------

ReportPreparer::ReportPreparer(const ReportTemplate& layout, const DataViews& views)
    : m_layout(std::make_shared<ReportTemplate>(layout))
{
    m_out.layout = m_layout;
    openQueries(views);
    for (int i = 0; i < m_layout->bands.size(); ++i) {
        const Band& b = m_layout->bands[i];
        switch (b.type) {
        case BandType::Title: if (m_title < 0) m_title = i; break;
        case BandType::PageHeader: if (m_pageHeader < 0) m_pageHeader = i; break;
        case BandType::PageFooter: if (m_pageFooter < 0) m_pageFooter = i; break;
        case BandType::Summary: if (m_summary < 0) m_summary = i; break;
        default: break;
        }
    }
    // Each data band with the column header and group header before it and the footer
    // after it (up to the next data band).
    int pendingColumn = -1, pendingGroup = -1;
    for (int i = 0; i < m_layout->bands.size(); ++i) {
        const BandType t = m_layout->bands[i].type;
        if (t == BandType::ColumnHeader) {
            pendingColumn = i;
        } else if (t == BandType::GroupHeader) {
            pendingGroup = i;
        } else if (t == BandType::Data) {
            Section s;
            s.data = i;
            s.columnHeader = pendingColumn;
            s.groupHeader = pendingGroup;
            pendingColumn = pendingGroup = -1;
            m_sections.push_back(s);
        } else if (t == BandType::GroupFooter && !m_sections.isEmpty() && m_sections.last().groupFooter < 0) {
            m_sections.last().groupFooter = i;
        }
    }
    if (m_layout->bands.isEmpty()) {
        m_phase = Phase::Done;
        m_out.complete = true;
    }
}

ReportPreparer::~ReportPreparer() = default;

void ReportPreparer::openQueries(const DataViews& views)
{
    DataViews all = views;
    for (const ReportQuery& rq : m_layout->queries) {
        auto q = openTemplateQuery(rq, all);
        all.insert(rq.name, q.get());
        m_queries.push_back(std::move(q));
    }
    m_eval = std::make_unique<Evaluator>(all);
}

double ReportPreparer::measure(int index) const
{
    const Band& b = m_layout->bands[index];
    double h = b.height;
    for (const ReportObject& o : b.objects)
        if (o.kind == ObjectKind::Text && o.stretch)
            h = qMax(h, o.y + textHeightMm(o, m_eval->expand(o.text, o.format)));
    return h;
}

PreparedBand ReportPreparer::fill(int index, double y) const
{
    const Band& b = m_layout->bands[index];
    PreparedBand pb;
    pb.band = index;
    pb.y = y;
    pb.height = b.height;
    pb.texts.resize(b.objects.size());
    for (int i = 0; i < b.objects.size(); ++i) {
        const ReportObject& o = b.objects[i];
        if (o.kind == ObjectKind::Text) {
            pb.texts[i] = m_eval->expand(o.text, o.format);
            if (o.stretch)
                pb.height = qMax(pb.height, o.y + textHeightMm(o, pb.texts[i]));
        } else if (o.kind == ObjectKind::Picture) {
            if (pb.pictures.isEmpty())
                pb.pictures.resize(b.objects.size());
            pb.pictures[i] = m_eval->bytes(o.dataset, o.field);
        }
    }
    return pb;
}

void ReportPreparer::newPage()
{
    m_out.pages.push_back({});
    m_pageOpen = true;
    m_pageHasBody = false;
    m_y = m_layout->page.top;
    if (m_out.pages.size() == 1 && m_title >= 0) {
        PreparedBand pb = fill(m_title, m_y);
        m_y += pb.height;
        m_out.pages.last().bands.push_back(std::move(pb));
    }
    if (m_pageHeader >= 0) {
        PreparedBand pb = fill(m_pageHeader, m_y);
        m_y += pb.height;
        m_out.pages.last().bands.push_back(std::move(pb));
    }
    if (m_activeColumnHeader >= 0) {
        PreparedBand pb = fill(m_activeColumnHeader, m_y);
        m_y += pb.height;
        m_out.pages.last().bands.push_back(std::move(pb));
    }
}

void ReportPreparer::finishPage()
{
    if (!m_pageOpen)
        return;
    if (m_pageFooter >= 0) {
        const double h = m_layout->bands[m_pageFooter].height;
        m_out.pages.last().bands.push_back(fill(m_pageFooter, m_layout->page.heightMm() - m_layout->page.bottom - h));
    }
    m_pageOpen = false;
}

void ReportPreparer::emitBand(int index)
{
    const double footer = m_pageFooter >= 0 ? m_layout->bands[m_pageFooter].height : 0;
    const double limit = m_layout->page.heightMm() - m_layout->page.bottom - footer;
    if (!m_pageOpen)
        newPage();
    const double h = measure(index);
    if (m_y + h > limit + 1e-6 && m_pageHasBody) {
        finishPage();
        newPage();
    }
    PreparedBand pb = fill(index, m_y);
    m_y += pb.height;
    m_pageHasBody = true;
    m_out.pages.last().bands.push_back(std::move(pb));
}

// One row (or the end) of the current data section; false when the section is over.
bool ReportPreparer::sectionStep()
{
    const Section& s = m_sections[m_section];
    const Band& band = m_layout->bands[s.data];
    const DataView view = m_eval->views().view(band.dataset);
    if (!m_sectionStarted) {
        m_sectionStarted = true;
        m_row = 0;
        m_groupOpen = false;
        if (s.columnHeader >= 0 && view.hasRow(0)) {
            emitBand(s.columnHeader);
            m_activeColumnHeader = s.columnHeader;
        }
    }
    if (!band.dataset.isEmpty() && view.hasRow(m_row)) {
        if (s.groupHeader >= 0) {
            m_eval->setRow(band.dataset, m_row, m_row + 1);
            const QVariant v = m_eval->value(m_layout->bands[s.groupHeader].condition);
            if (!m_groupOpen || v != m_groupValue) {
                if (m_groupOpen && s.groupFooter >= 0) {
                    m_eval->setRow(band.dataset, m_row - 1, m_row);
                    m_eval->setAggregateRange(band.dataset, m_groupStart, m_row);
                    emitBand(s.groupFooter);
                    m_eval->clearAggregateRange(band.dataset);
                    m_eval->setRow(band.dataset, m_row, m_row + 1);
                }
                m_groupOpen = true;
                m_groupValue = v;
                m_groupStart = m_row;
                emitBand(s.groupHeader);
            }
        }
        m_eval->setRow(band.dataset, m_row, m_row + 1);
        emitBand(s.data);
        ++m_row;
        return true;
    }
    // End of the rows: the last group's footer, or the footer of the whole band.
    if (s.groupFooter >= 0 && (m_groupOpen || (s.groupHeader < 0 && m_row > 0))) {
        m_eval->setRow(band.dataset, m_row - 1, m_row);
        m_eval->setAggregateRange(band.dataset, s.groupHeader >= 0 ? m_groupStart : 0, m_row);
        emitBand(s.groupFooter);
        m_eval->clearAggregateRange(band.dataset);
    }
    if (!band.dataset.isEmpty())
        m_eval->clearRow(band.dataset);
    m_activeColumnHeader = -1;
    return false;
}

bool ReportPreparer::step(int maxBands)
{
    int budget = qMax(1, maxBands);
    while (m_phase != Phase::Done && budget > 0) {
        switch (m_phase) {
        case Phase::Start:
            newPage();
            m_phase = Phase::Data;
            break;
        case Phase::Data:
            if (m_section >= m_sections.size()) {
                m_phase = Phase::Summary;
                break;
            }
            if (!sectionStep()) {
                ++m_section;
                m_sectionStarted = false;
            }
            --budget;
            break;
        case Phase::Summary:
            if (m_summary >= 0)
                emitBand(m_summary);
            finishPage();
            m_phase = Phase::Done;
            m_out.complete = true;
            break;
        case Phase::Done:
            break;
        }
    }
    return m_phase == Phase::Done;
}

void ReportPreparer::prepareAll()
{
    while (!step(100000)) {
    }
}

std::unique_ptr<data::Query> openTemplateQuery(const ReportQuery& rq, const DataViews& views)
{
    data::Connection* c = connectionNamed(rq.connection);
    if (!c)
        throw ReportError(QStringLiteral("Unknown connection \"%1\"").arg(rq.connection));
    auto q = std::make_unique<data::Query>(c);
    q->setObjectName(rq.name);
    q->setSql(rq.sql);
    const Evaluator params(views);
    for (const QueryParam& p : rq.params)
        q->setParam(p.name, params.value(p.value));
    q->open();
    return q;
}

PreparedReport prepareReport(const ReportTemplate& layout, const DataViews& views)
{
    ReportPreparer p(layout, views);
    p.prepareAll();
    return p.result();
}

}  // namespace reports

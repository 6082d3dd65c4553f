// Page preparation and painting.
#include "reports/report_engine.h"

#include "core/data_module/p_modul.h"
#include "data/query.h"
#include "reports/band_split.h"
#include "reports/band_stretch.h"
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

// Builds the painter font for an object; a size of zero or below falls back to 10 points, so a
// template that leaves the size unset still prints.
QFont fontOf(const ReportObject& o)
{
    QFont f(o.fontFamily);
    f.setPointSizeF(o.fontSize > 0 ? o.fontSize : 10);
    f.setBold(o.bold);
    f.setItalic(o.italic);
    return f;
}

// An explicit "rtl" or "ltr" setting wins; any other value lets the text itself decide, so Arabic
// or Hebrew content flows right to left with no setting.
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
    // The "left" and "right" settings carry AlignAbsolute, so they mean the physical side even in
    // right-to-left text. Any other value aligns to the side where the text direction starts.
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
    // An unknown vertical setting keeps the text at the top.
    Qt::Alignment v = Qt::AlignTop;
    if (o.valign == QLatin1String("center"))
        v = Qt::AlignVCenter;
    else if (o.valign == QLatin1String("bottom"))
        v = Qt::AlignBottom;
    QTextOption opt(h | v);
    opt.setTextDirection(dir);
    // With wrapping on, a word longer than the line is broken inside the word rather than run past
    // the box.
    opt.setWrapMode(o.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    return opt;
}

}  // namespace

namespace {

// The text as the painter lays it out, letter for letter: a line break starts a new line
// (the return of a return and line feed takes no room).
QString forLayout(QString text)
{
    // Each replacement is one character for one, so the string keeps its length and the line
    // starts and lengths from the layout index the caller's original text. That is why splitText
    // can cut the unmodified text with them.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n'))
            text[i] = QChar::LineSeparator;
        else if (text[i] == QLatin1Char('\r'))
            text[i] = i + 1 < text.size() && text[i + 1] == QLatin1Char('\n') ? QChar(0x200B) : QChar::LineSeparator;
    }
    return text;
}

// Lays out a text at the object's width, ten dots to the millimetre; calls line(start,
// length, height in mm) for each line until it returns false.
template <typename F>
void layoutLines(const ReportObject& o, const QString& text, F line)
{
    // A static 1x1 image at 10000 dots per metre makes the layout measure in tenths of a
    // millimetre, whatever screen or printer is attached; it is built once and reused by every
    // call.
    static QImage reference = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        img.setDotsPerMeterX(10000);  // 10 dots per millimetre
        img.setDotsPerMeterY(10000);
        return img;
    }();
    QTextLayout layout(forLayout(text), fontOf(o), &reference);
    layout.setTextOption(textOption(o, text));
    // The usable width is the box width minus one full padding (half on each side), in tenths of a
    // millimetre. A 50 mm box gives (50 - TextPaddingMm) * 10 units, and never less than 1.
    const double width = qMax(1.0, (o.width - 2 * TextPaddingMm / 2) * 10);
    layout.beginLayout();
    for (;;) {
        QTextLine l = layout.createLine();
        if (!l.isValid())
            break;
        l.setLineWidth(width);
        // Line heights come back in tenths of a millimetre and are divided by 10 to give
        // millimetres. When the callback returns false, no further lines are created, but
        // endLayout still runs.
        if (!line(l.textStart(), l.textLength(), l.height() / 10.0))
            break;
    }
    layout.endLayout();
}

}  // namespace

// The height of every line added up, plus one padding. Both fill and splitText measure through
// this same layout, so they agree with what paintPage later draws.
double textHeightMm(const ReportObject& o, const QString& text)
{
    double height = 0;
    layoutLines(o, text, [&height](int, int, double h) {
        height += h;
        return true;
    });
    return height + TextPaddingMm;
}

// Splits the text after the last whole line that fits in heightMm, padding included. If even the
// first line does not fit, head is empty and tail is the whole text.
std::pair<QString, QString> splitText(const ReportObject& o, const QString& text, double heightMm)
{
    double height = TextPaddingMm;
    int end = 0;
    layoutLines(o, text, [&](int start, int length, double h) {
        // The 1e-6 tolerance keeps a line that fits exactly from being pushed off by rounding.
        if (height + h > heightMm + 1e-6)
            return false;
        height += h;
        // The end moves to just after this line. The tail therefore starts at the next line's
        // first character, and nothing is lost or repeated between the parts.
        end = start + length;
        return true;
    });
    QString head = text.left(end), tail = text.mid(end);
    // Line breaks at the cut belong to neither line; they are dropped from the end of head and
    // left at the start of tail.
    while (head.endsWith(QLatin1Char('\n')) || head.endsWith(QLatin1Char('\r')))
        head.chop(1);
    return {head, tail};
}

namespace {

// The frame setting is either "all" or any mix of the letters l, t, r and b, one per side. The pen
// is at least one device pixel wide, so a frame of zero width still shows.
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

// Empty or undecodable bytes draw nothing. Otherwise the image is scaled to fit the box with its
// aspect kept and then centred: a 200x100 image in a 50x50 box becomes 50x25, set 12.5 down from
// the top.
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

// A band is not split to leave less than this much of it on a page (millimetres).
constexpr double kSmallestPart = 5.0;

// Only the global module's master connection can be named. An empty name, or its database name in
// any letter case, selects it; anything else, or no module, gives null.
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
    // A page outside the range gives an empty list. While preparation is unfinished the total
    // passed for page tokens is 0, because the page count is not yet known.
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
    // Millimetres are turned into device pixels through the device's logical DPI, so the same page
    // paints correctly on screens, images and printers.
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
            // Objects marked hidden in the prepared band are skipped; an object with no entry is
            // shown.
            if (pb.hidden.value(i))
                continue;
            // Stretched or split bands store their own box for each object; otherwise the
            // template's rectangle is used. Band y is already measured from the top of the paper,
            // so only the left margin is added.
            const QRectF box = pb.boxes.value(i, QRectF(o.x, o.y, o.width, o.height));
            const QRectF r((ps.left + box.x()) * pxPerMm, (pb.y + box.y()) * pyPerMm, box.width() * pxPerMm,
                           box.height() * pyPerMm);
            switch (o.kind) {
            case ObjectKind::Text: {
                const QString text = substitutePageTokens(pb.texts.value(i), page + 1, complete ? pageCount() : 0);
                p.setFont(fontOf(o));
                p.setPen(Qt::black);
                const double pad = TextPaddingMm / 2 * pxPerMm;
                // Text stays in its box: what does not fit is cut, never printed over
                // its neighbours (a stretched box is as tall as its text).
                p.save();
                // The clip reaches half a padding beyond the box on every side, while the text is
                // inset by the same amount left and right only.
                p.setClipRect(r.adjusted(-pad, -pad, pad, pad));
                p.drawText(r.adjusted(pad, 0, -pad, 0), text, textOption(o, text));
                p.restore();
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
                // The line runs from the box's top-left corner to the point the template width
                // across and the box height down, so a box of zero height gives a horizontal rule.
                p.drawLine(r.topLeft(), QPointF(r.left() + o.width * pxPerMm, r.top() + box.height() * pyPerMm));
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
    // The page size in millimetres is turned into pixels at the requested DPI, and never below 1.
    // An A4 width of 210 mm at 300 dpi gives qRound(2480.3) = 2480 pixels.
    QImage img(qMax(1, qRound(layout->page.widthMm() * pxPerMm)), qMax(1, qRound(layout->page.heightMm() * pxPerMm)),
               QImage::Format_ARGB32_Premultiplied);
    // Storing the DPI as dots per metre (300 dpi gives 11811) makes paintPage read back the same
    // DPI from the image, so the millimetre scale matches the pixel size.
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    // A new ARGB image holds undefined pixels, so it is cleared to white paper before painting.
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
    // The paper is set to the template size with zero margins. The painter's origin is then the
    // paper corner, and paintPage adds the template's own margins.
    device.setPageSize(QPageSize(QSizeF(ps.widthMm(), ps.heightMm()), QPageSize::Millimeter));
    device.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // Page numbers are 1-based, and 0 or below means "from the first" or "to the last". With
    // fromPage 2 and toPage 5 on a 3-page report, indices 1 to 2 are printed.
    const int first = fromPage > 0 ? fromPage - 1 : 0;
    const int last = toPage > 0 ? qMin(toPage, pageCount()) - 1 : pageCount() - 1;
    QPainter p;
    if (!p.begin(&device))
        throw ReportError(QStringLiteral("The printer cannot be opened"));
    for (int i = first; i <= last; ++i) {
        // A device starts on its first page, so a new page is requested only between pages.
        if (i > first)
            device.newPage();
        paintPage(p, i);
    }
    p.end();
}

void PreparedReport::exportPdf(const QString& path) const
{
    // The PDF is written to memory first. The inner scope ends the painter and the writer, which
    // finishes the document, before the buffer is read.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("Karvel"));
        if (layout)
            writer.setTitle(layout->title);
        // Opening and closing a painter on the writer emits a single blank page.
        if (pageCount() == 0) {
            // An empty report still gives a valid, blank document.
            QPainter p(&writer);
        } else {
            print(writer);
        }
    }
    // The text layer gives the letters typed, so that a search or a copy finds them.
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves any existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(withLetterText(pdf.data())) < 0 || !file.commit())
        throw ReportError(QStringLiteral("The file %1 cannot be written").arg(path));
}

// ---- preparation -------------------------------------------------------------------

ReportPreparer::ReportPreparer(const ReportTemplate& layout, const DataViews& views)
    : m_layout(std::make_shared<ReportTemplate>(layout))
{
    // The template is copied into a shared pointer that the result shares, so prepared pages stay
    // paintable after the preparer and the caller's template are gone.
    m_out.layout = m_layout;
    openQueries(views);
    for (int i = 0; i < m_layout->bands.size(); ++i) {
        const Band& b = m_layout->bands[i];
        switch (b.type) {
        // Only the first band of each of these types is used; later ones are ignored.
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
    // A column or group header is paired with the next data band. A header with no data band after
    // it is dropped, and only the first group footer after a data band attaches to it.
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
    // A template with no bands is complete at once with zero pages; step then does nothing.
    if (m_layout->bands.isEmpty()) {
        m_phase = Phase::Done;
        m_out.complete = true;
    }
}

ReportPreparer::~ReportPreparer() = default;

void ReportPreparer::openQueries(const DataViews& views)
{
    // Each query is added to the views under its name before the next one opens, so a later
    // query's parameters can refer to an earlier query. The preparer keeps ownership of the
    // queries through m_queries.
    DataViews all = views;
    for (const ReportQuery& rq : m_layout->queries) {
        auto q = openTemplateQuery(rq, all);
        all.insert(rq.name, q.get());
        m_queries.push_back(std::move(q));
    }
    m_eval = std::make_unique<Evaluator>(all);
}

// Fills one band at page position y: texts are expanded and picture bytes fetched for the current
// row, and stretchBoxes then moves and grows the boxes and sets the final band height.
PreparedBand ReportPreparer::fill(int index, double y) const
{
    const Band& b = m_layout->bands[index];
    PreparedBand pb;
    pb.band = index;
    pb.y = y;
    pb.height = b.height;
    pb.texts.resize(b.objects.size());
    QVector<BandObjectBox> boxes(b.objects.size());
    for (int i = 0; i < b.objects.size(); ++i) {
        const ReportObject& o = b.objects[i];
        boxes[i].rect = QRectF(o.x, o.y, o.width, o.height);
        boxes[i].container = o.kind == ObjectKind::Rect;
        if (o.kind == ObjectKind::Text) {
            pb.texts[i] = m_eval->expand(o.text, o.format);
            // A stretched text grows once its lines no longer fit its box (then with the
            // padding below its last line).
            if (o.stretch) {
                const double needed = textHeightMm(o, pb.texts[i]);
                // Growth starts only once the lines alone overflow the box. If the lines take 12
                // mm in a 10 mm box, needed is 12 + TextPaddingMm and the box grows by 2 +
                // TextPaddingMm.
                if (needed - TextPaddingMm > o.height + 1e-6)
                    boxes[i].grow = needed - o.height;
            }
        } else if (o.kind == ObjectKind::Picture) {
            // The pictures vector is allocated only for bands that hold a picture; bands without
            // one leave it empty.
            if (pb.pictures.isEmpty())
                pb.pictures.resize(b.objects.size());
            pb.pictures[i] = m_eval->bytes(o.dataset, o.field);
        }
    }
    pb.boxes = stretchBoxes(boxes, b.height, &pb.height);
    return pb;
}

void ReportPreparer::newPage()
{
    m_out.pages.push_back({});
    m_pageOpen = true;
    m_pageHasBody = false;
    m_y = m_layout->page.top;
    // The title goes only on the first page, before the page header. place may split it onto more
    // pages; each of those opens through this same function and already gets its headers, so
    // nothing is added twice.
    if (m_out.pages.size() == 1 && m_title >= 0) {
        place(m_title, fill(m_title, m_y));
        if (m_out.pages.size() > 1)
            return;  // the title went on over the page, which began with its headers
    }
    if (m_pageHeader >= 0) {
        PreparedBand pb = fill(m_pageHeader, m_y);
        m_y += pb.height;
        m_out.pages.last().bands.push_back(std::move(pb));
    }
    // The active column header of the current section repeats on every new page while its rows
    // run.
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
        // The footer sits at a fixed spot above the bottom margin, whatever the body's height. On
        // a 297 mm page with a 10 mm margin and a 15 mm footer, it starts at 272.
        m_out.pages.last().bands.push_back(fill(m_pageFooter, m_layout->page.heightMm() - m_layout->page.bottom - h));
    }
    m_pageOpen = false;
}

double ReportPreparer::bodyLimit() const
{
    const double footer = m_pageFooter >= 0 ? m_layout->bands[m_pageFooter].height : 0;
    // Body bands must end above the footer's top, the same line at which finishPage places the
    // footer.
    return m_layout->page.heightMm() - m_layout->page.bottom - footer;
}

void ReportPreparer::place(int index, PreparedBand pb)
{
    // Taller than the rest of the page: printed in parts, each filling what is left of a page.
    while (m_y + pb.height > bodyLimit() + 1e-6 && bodyLimit() - m_y > kSmallestPart) {
        auto [part, rest] = splitBand(m_layout->bands[index], pb, bodyLimit() - m_y);
        // A split that leaves the rest no smaller makes no progress, so the band is placed whole
        // to avoid an endless run of pages.
        if (rest.height >= pb.height - 1e-6)
            break;  // nothing of it fits on a page (a line taller than the page)
        m_out.pages.last().bands.push_back(std::move(part));
        finishPage();
        newPage();
        rest.y = m_y;
        pb = std::move(rest);
    }
    m_y += pb.height;
    m_out.pages.last().bands.push_back(std::move(pb));
}

void ReportPreparer::emitBand(int index)
{
    // Pages open lazily, so no empty page is made before the first band or after the last.
    if (!m_pageOpen)
        newPage();
    PreparedBand pb = fill(index, m_y);
    // A band that does not fit moves whole to a fresh page. On a page with only headers it is
    // split instead, since a new page would give it no more room.
    if (m_y + pb.height > bodyLimit() + 1e-6 && m_pageHasBody) {
        finishPage();
        newPage();
        pb.y = m_y;
    }
    place(index, std::move(pb));
    m_pageHasBody = true;
}

// One row (or the end) of the current data section; false when the section is over.
bool ReportPreparer::sectionStep()
{
    // Each call handles one row, or the end, of the current section. State kept between calls:
    // m_row, the open group's value and start row, and the active column header.
    const Section& s = m_sections[m_section];
    const Band& band = m_layout->bands[s.data];
    const DataView view = m_eval->views().view(band.dataset);
    if (!m_sectionStarted) {
        m_sectionStarted = true;
        m_row = 0;
        m_groupOpen = false;
        // The column header is printed only if the dataset has a row. It becomes active only after
        // it is emitted, so a page opened by that emitBand does not repeat it.
        if (s.columnHeader >= 0 && view.hasRow(0)) {
            emitBand(s.columnHeader);
            m_activeColumnHeader = s.columnHeader;
        }
    }
    // A data band with no dataset has no rows and goes straight to its end handling.
    if (!band.dataset.isEmpty() && view.hasRow(m_row)) {
        if (s.groupHeader >= 0) {
            m_eval->setRow(band.dataset, m_row, m_row + 1);
            const QVariant v = m_eval->value(m_layout->bands[s.groupHeader].condition);
            // A change in the group condition's value closes the old group and opens a new one.
            // With values A, A, B, row 2 emits the footer for rows 0 to 2, then B's header, with
            // m_groupStart set to 2.
            if (!m_groupOpen || v != m_groupValue) {
                if (m_groupOpen && s.groupFooter >= 0) {
                    // The footer sees the previous row as current and aggregates over its group
                    // only. The current row is restored before the new header is evaluated.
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
    // Deactivating the column header stops it from repeating on pages of the next section.
    m_activeColumnHeader = -1;
    return false;
}

bool ReportPreparer::step(int maxBands)
{
    // The budget counts only data rows and section ends; opening the first page and the summary do
    // not use it. A value below 1 still allows one row, so every call makes progress.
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
            // The summary follows the last section. The last page is then closed with its footer,
            // and the report is marked complete so page tokens can show the total.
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
    // Runs the whole preparation in large chunks until step reports it done.
    while (!step(100000)) {
    }
}

std::unique_ptr<data::Query> openTemplateQuery(const ReportQuery& rq, const DataViews& views,
                                               const QVariantHash& samples)
{
    data::Connection* c = connectionNamed(rq.connection);
    if (!c)
        throw ReportError(QStringLiteral("Unknown connection \"%1\"").arg(rq.connection));
    auto q = std::make_unique<data::Query>(c);
    q->setObjectName(rq.name);
    q->setSql(rq.sql);
    const Evaluator params(views);
    for (const QueryParam& p : rq.params) {
        // A sample value whose key is the parameter name in upper case overrides the parameter's
        // expression, which is otherwise evaluated against the views passed in.
        const auto sample = samples.constFind(p.name.toUpper());
        q->setParam(p.name, sample != samples.constEnd() ? *sample : params.value(p.value));
    }
    // The query is opened here, so its rows are available to the views as soon as the caller
    // registers it.
    q->open();
    return q;
}

PreparedReport prepareReport(const ReportTemplate& layout, const DataViews& views)
{
    // Prepares the whole report at once. The preparer's queries are released when it goes out of
    // scope, and the result keeps only the template and the filled pages.
    ReportPreparer p(layout, views);
    p.prepareAll();
    return p.result();
}

}  // namespace reports

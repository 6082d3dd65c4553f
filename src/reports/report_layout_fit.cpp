// Fitting a layout to its paper.
#include "reports/report_layout_fit.h"

#include <QRectF>

namespace reports {

namespace {

constexpr double kSlack = 0.05;  // millimetres a position may be off through rounding

// The space an object covers; a line covers at least a millimetre of height.
QRectF footprint(const ReportObject& o)
{
    return QRectF(o.x, o.y, qMax(o.width, 0.5), qMax(o.height, 1.0));
}

}  // namespace

double printableWidth(const PageSetup& page) { return page.widthMm() - page.left - page.right; }

bool scaleToWidth(ReportTemplate& layout, double fromWidth, double toWidth)
{
    if (fromWidth <= 0 || toWidth <= 0 || qAbs(fromWidth - toWidth) < kSlack)
        return false;
    const double f = toWidth / fromWidth;
    const auto tenth = [](double v) { return qRound(v * 10) / 10.0; };
    bool moved = false;
    for (Band& band : layout.bands)
        for (ReportObject& o : band.objects) {
            // Both edges are scaled, so objects that met still meet and edges that lined up
            // still line up.
            const double left = tenth(o.x * f);
            const double right = qMin(tenth((o.x + o.width) * f), tenth(toWidth));
            const ReportObject before = o;
            o.x = qMax(0.0, left);
            o.width = qMax(right - o.x, 0.5);
            if (o.x + o.width > toWidth + kSlack)
                o.x = qMax(0.0, toWidth - o.width);
            moved = moved || !(before == o);
        }
    return moved;
}

bool outsidePage(const ReportObject& o, const PageSetup& page)
{
    return o.x < -kSlack || o.x + o.width > printableWidth(page) + kSlack;
}

bool anyOutsidePage(const ReportTemplate& layout)
{
    for (const Band& band : layout.bands)
        for (const ReportObject& o : band.objects)
            if (outsidePage(o, layout.page))
                return true;
    return false;
}

QPointF freePlace(const Band& band, double width, double height, double bandWidth)
{
    const auto fits = [&band](const QRectF& r) {
        for (const ReportObject& o : band.objects)
            if (footprint(o).intersects(r))
                return false;
        return true;
    };
    const double h = qMax(height, 1.0);
    for (double y = 0; y + h <= band.height + kSlack; y += 1)
        for (double x = 0; x + width <= bandWidth + kSlack; x += 1)
            if (fits(QRectF(x, y, width, h)))
                return {x, y};
    double bottom = 0;
    for (const ReportObject& o : band.objects)
        bottom = qMax(bottom, footprint(o).bottom());
    return {0, bottom > 0 ? bottom + 1 : 0};
}

}  // namespace reports

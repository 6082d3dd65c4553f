// Stretching the objects of a band.
#include "reports/band_stretch.h"

#include <QtGlobal>

namespace reports {

namespace {

constexpr double kEps = 0.05;

bool sideBySide(const QRectF& a, const QRectF& b)
{
    return a.left() < b.right() - kEps && b.left() < a.right() - kEps;
}

bool sameRow(const QRectF& a, const QRectF& b)
{
    return qAbs(a.top() - b.top()) < kEps && qAbs(a.height() - b.height()) < kEps;
}

bool inside(const QRectF& inner, const QRectF& outer)
{
    return inner.left() >= outer.left() - kEps && inner.right() <= outer.right() + kEps
           && inner.top() >= outer.top() - kEps && inner.bottom() <= outer.bottom() + kEps;
}

}  // namespace

QVector<QRectF> stretchBoxes(const QVector<BandObjectBox>& objects, double bandHeight, double* stretchedHeight)
{
    const int n = int(objects.size());
    QVector<double> shift(n, 0.0), extra(n, 0.0);
    bool anyGrowth = false;
    for (int i = 0; i < n; ++i) {
        extra[i] = qMax(0.0, objects[i].grow);
        anyGrowth = anyGrowth || extra[i] > kEps;
    }
    if (anyGrowth) {
        // The cells of a row are as tall as its tallest.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                if (j != i && objects[j].grow > kEps && !objects[i].container
                    && sameRow(objects[i].rect, objects[j].rect))
                    extra[i] = qMax(extra[i], objects[j].grow);
        // Moves and growths settle within as many rounds as there are objects.
        for (int round = 0; round <= n; ++round) {
            bool changed = false;
            for (int i = 0; i < n; ++i) {
                const QRectF& ri = objects[i].rect;
                for (int j = 0; j < n; ++j) {
                    if (j == i)
                        continue;
                    const QRectF& rj = objects[j].rect;
                    // j stands above i and shares its width: i moves down with j's bottom.
                    if (rj.bottom() <= ri.top() + kEps && rj.top() < ri.top() - kEps && sideBySide(ri, rj)
                        && shift[j] + extra[j] > shift[i] + kEps) {
                        shift[i] = shift[j] + extra[j];
                        changed = true;
                    }
                    // i holds j: it keeps j's bottom as far inside as it was.
                    if (objects[i].container && !objects[j].container && inside(rj, ri)) {
                        const double need = (rj.bottom() + shift[j] + extra[j]) - (ri.bottom() + shift[i])
                                            + (ri.bottom() - rj.bottom());
                        if (need > extra[i] + kEps) {
                            extra[i] = need;
                            changed = true;
                        }
                    }
                }
            }
            if (!changed)
                break;
        }
    }
    QVector<QRectF> out(n);
    double lowest = 0, lowestBefore = 0;
    for (int i = 0; i < n; ++i) {
        const QRectF& r = objects[i].rect;
        out[i] = QRectF(r.left(), r.top() + shift[i], r.width(), r.height() + extra[i]);
        lowest = qMax(lowest, out[i].bottom());
        lowestBefore = qMax(lowestBefore, r.bottom());
    }
    // The space left below the lowest object stays below it.
    if (stretchedHeight)
        *stretchedHeight = qMax(bandHeight, lowest + qMax(0.0, bandHeight - lowestBefore));
    return out;
}

}  // namespace reports

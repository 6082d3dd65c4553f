// How the objects of a band stand once stretched texts have taken the height they need:
// what stands below a grown object moves down by its growth, the cells of its row grow
// with it, and a rectangle around grown objects grows to keep them inside.
#pragma once
#include <QRectF>
#include <QVector>

namespace reports {

struct BandObjectBox {
    QRectF rect;        // as laid out, millimetres from the band's corner
    double grow = 0;    // the height its content needs beyond rect's height
    bool container = false;  // a rectangle that keeps what it holds inside it
};

// The boxes as printed, one per object, and the band's height after stretching (its laid
// out height plus the growth of what stands lowest).
QVector<QRectF> stretchBoxes(const QVector<BandObjectBox>& objects, double bandHeight, double* stretchedHeight);

}  // namespace reports

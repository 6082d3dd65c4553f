// Printing a band in parts over pages.
#include "reports/band_split.h"

#include "reports/band_stretch.h"

namespace reports {

namespace {

constexpr double kEps = 1e-6;

void hide(PreparedBand& part, int i)
{
    part.hidden[i] = true;
    part.texts[i].clear();
    if (i < part.pictures.size())
        part.pictures[i].clear();
}

}  // namespace

std::pair<PreparedBand, PreparedBand> splitBand(const Band& band, const PreparedBand& prepared, double room)
{
    PreparedBand head = prepared, tail = prepared;
    const int n = int(band.objects.size());
    head.hidden.resize(n);
    tail.hidden.resize(n);
    head.texts.resize(n);
    tail.texts.resize(n);
    head.boxes.resize(n);
    tail.boxes.resize(n);
    head.height = room;
    double tailHeight = prepared.height - room;
    QVector<double> grow(n, 0.0);
    for (int i = 0; i < n; ++i) {
        if (prepared.hidden.value(i)) {
            hide(head, i);
            hide(tail, i);
            continue;
        }
        const ReportObject& o = band.objects[i];
        const QRectF box = prepared.boxes.value(i, QRectF(o.x, o.y, o.width, o.height));
        if (box.bottom() <= room + kEps) {  // wholly on this page
            hide(tail, i);
            continue;
        }
        if (box.top() >= room - kEps || o.kind == ObjectKind::Picture || o.kind == ObjectKind::Image) {
            // Wholly on the next (a picture is never cut).
            hide(head, i);
            tail.boxes[i] = box.translated(0, -room);
            if (tail.boxes[i].top() < 0)
                tail.boxes[i].moveTop(0);
            tailHeight = qMax(tailHeight, tail.boxes[i].bottom());
            continue;
        }
        // Across the cut: the lines that fit here, the rest at the top of the next part.
        head.boxes[i] = QRectF(box.left(), box.top(), box.width(), room - box.top());
        tail.boxes[i] = QRectF(box.left(), 0, box.width(), box.bottom() - room);
        if (o.kind == ObjectKind::Text) {
            auto [here, there] = splitText(o, prepared.texts.value(i), room - box.top());
            head.texts[i] = here;
            tail.texts[i] = there;
            if (!there.isEmpty())
                grow[i] = textHeightMm(o, there) - tail.boxes[i].height();
        }
        tailHeight = qMax(tailHeight, tail.boxes[i].bottom());
    }
    // Lines seldom end right at the cut: what the rest of a text needs beyond its share
    // pushes down what stands below it, as a stretched text does.
    QVector<BandObjectBox> rest(n);
    for (int i = 0; i < n; ++i)
        rest[i] = {tail.boxes[i], tail.hidden[i] ? 0.0 : grow[i], band.objects[i].kind == ObjectKind::Rect};
    tail.boxes = stretchBoxes(rest, tailHeight, &tail.height);
    return {head, tail};
}

}  // namespace reports

// Button pictures: simple shapes painted on transparent pixmaps.
#include "core/widgets/pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>
#include <functional>

namespace core::pictures {

namespace {

// The drawing gets a transparent square pixmap and its side s, so every coordinate written as a
// fraction of s scales with the icon; the painter is ended before the pixmap becomes an icon, so
// all painting is finished first.
QIcon painted(int size, const std::function<void(QPainter&, qreal)>& draw)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, qreal(size));
    p.end();
    return QIcon(pm);
}

const QColor kTeal(0, 128, 128);
const QColor kNavy(28, 58, 110);

}  // namespace

QIcon patients()
{
    return painted(96, [](QPainter& p, qreal s) {
        p.setPen(QPen(kNavy, s * 0.03));
        p.setBrush(QColor(245, 250, 255));
        p.drawRoundedRect(QRectF(s * 0.12, s * 0.10, s * 0.76, s * 0.80), s * 0.06, s * 0.06);
        p.setPen(Qt::NoPen);
        p.setBrush(kTeal);
        p.drawEllipse(QPointF(s * 0.38, s * 0.36), s * 0.11, s * 0.11);
        QPainterPath body;
        body.moveTo(s * 0.20, s * 0.72);
        // The curve runs from the card's left to x = 0.56s with both control points at y = 0.50s;
        // closing it along the bottom gives the shoulders.
        body.cubicTo(s * 0.20, s * 0.50, s * 0.56, s * 0.50, s * 0.56, s * 0.72);
        body.closeSubpath();
        p.drawPath(body);
        p.setPen(QPen(kNavy, s * 0.035, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(s * 0.62, s * (0.32 + 0.13 * i)), QPointF(s * 0.80, s * (0.32 + 0.13 * i)));
    });
}

QIcon appointments()
{
    return painted(96, [](QPainter& p, qreal s) {
        p.setPen(QPen(kNavy, s * 0.03));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(s * 0.10, s * 0.16, s * 0.66, s * 0.66), s * 0.05, s * 0.05);
        p.setBrush(QColor(200, 40, 40));
        p.drawRect(QRectF(s * 0.10, s * 0.16, s * 0.66, s * 0.14));
        p.setPen(QPen(kNavy, s * 0.02));
        // A grid of 3 rows by 4 columns of day boxes, 0.14s apart across and 0.13s down.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                p.drawRect(QRectF(s * (0.16 + 0.14 * c), s * (0.38 + 0.13 * r), s * 0.08, s * 0.07));
        p.setPen(QPen(kNavy, s * 0.03));
        p.setBrush(QColor(255, 250, 225));
        // The clock face overlaps the leaf's lower right part; its hands point up (0.13s) and
        // right (0.09s).
        const QPointF c(s * 0.70, s * 0.70);
        p.drawEllipse(c, s * 0.20, s * 0.20);
        p.setPen(QPen(kNavy, s * 0.035, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c, c + QPointF(0, -s * 0.13));
        p.drawLine(c, c + QPointF(s * 0.09, 0));
    });
}

QIcon administration()
{
    return painted(96, [](QPainter& p, qreal s) {
        const QPointF c(s * 0.42, s * 0.58);
        QPainterPath gear;
        const int teeth = 8;
        // Sixteen points 22.5 degrees apart: even steps lie on the tooth radius 0.31s and odd
        // steps on 0.24s, giving eight teeth; at s = 96 these radii are about 29.8 and 23.0
        // pixels.
        for (int i = 0; i < teeth * 2; ++i) {
            const qreal a = M_PI * i / teeth;
            const qreal r = (i % 2 ? 0.24 : 0.31) * s;
            const QPointF pt = c + QPointF(r * qCos(a), r * qSin(a));
            i == 0 ? gear.moveTo(pt) : gear.lineTo(pt);
        }
        gear.closeSubpath();
        QPainterPath hole;
        hole.addEllipse(c, s * 0.10, s * 0.10);
        p.setPen(QPen(kNavy, s * 0.02));
        p.setBrush(QColor(150, 160, 175));
        // Subtracting the hole path leaves a real hole, so the background shows through at the
        // centre.
        p.drawPath(gear.subtracted(hole));
        p.setPen(QPen(QColor(150, 110, 20), s * 0.02));
        p.setBrush(QColor(235, 185, 50));
        // The key's ring comes first, then a four-cornered shaft running down and to the left
        // across the gear.
        p.drawEllipse(QPointF(s * 0.72, s * 0.26), s * 0.13, s * 0.13);
        p.setBrush(QColor(235, 185, 50));
        QPainterPath shaft;
        shaft.moveTo(s * 0.64, s * 0.36);
        shaft.lineTo(s * 0.70, s * 0.40);
        shaft.lineTo(s * 0.50, s * 0.86);
        shaft.lineTo(s * 0.42, s * 0.82);
        shaft.closeSubpath();
        p.drawPath(shaft);
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawEllipse(QPointF(s * 0.74, s * 0.23), s * 0.04, s * 0.04);
    });
}

QIcon exitProgram()
{
    return painted(96, [](QPainter& p, qreal s) {
        p.setPen(QPen(QColor(190, 30, 30), s * 0.09, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const QRectF r(s * 0.20, s * 0.22, s * 0.60, s * 0.60);
        // Angles are in sixteenths of a degree: starting at 120 and spanning 300 leaves a
        // 60-degree gap centred at the top, where the upright line goes.
        p.drawArc(r, 120 * 16, 300 * 16);
        p.drawLine(QPointF(s * 0.5, s * 0.12), QPointF(s * 0.5, s * 0.48));
    });
}

QIcon navigator(Nav button)
{
    // Navigator pictures are 20 pixels, so their pens have fixed pixel widths rather than
    // fractions of s.
    return painted(20, [button](QPainter& p, qreal s) {
        p.setPen(QPen(kNavy, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(kNavy);
        // The triangle is 0.35s wide and 0.6s tall; when left is set its tip is at x, otherwise
        // its flat side is at x and the tip points right.
        const auto triangle = [&p, s](bool left, qreal x) {
            QPolygonF t;
            if (left)
                t << QPointF(x, s * 0.5) << QPointF(x + s * 0.35, s * 0.2) << QPointF(x + s * 0.35, s * 0.8);
            else
                t << QPointF(x + s * 0.35, s * 0.5) << QPointF(x, s * 0.2) << QPointF(x, s * 0.8);
            p.drawPolygon(t);
        };
        switch (button) {
        case Nav::First:
            // A bar at 0.25s stands before a left triangle starting at 0.32s; Last mirrors this
            // with its bar at 0.75s.
            p.drawLine(QPointF(s * 0.25, s * 0.2), QPointF(s * 0.25, s * 0.8));
            triangle(true, s * 0.32);
            break;
        case Nav::Prior: triangle(true, s * 0.30); break;
        case Nav::Next: triangle(false, s * 0.35); break;
        case Nav::Last:
            triangle(false, s * 0.33);
            p.drawLine(QPointF(s * 0.75, s * 0.2), QPointF(s * 0.75, s * 0.8));
            break;
        case Nav::Insert:
            p.drawLine(QPointF(s * 0.5, s * 0.2), QPointF(s * 0.5, s * 0.8));
            p.drawLine(QPointF(s * 0.2, s * 0.5), QPointF(s * 0.8, s * 0.5));
            break;
        case Nav::Delete: p.drawLine(QPointF(s * 0.2, s * 0.5), QPointF(s * 0.8, s * 0.5)); break;
        case Nav::Edit: {
            QPolygonF t;
            t << QPointF(s * 0.5, s * 0.22) << QPointF(s * 0.8, s * 0.72) << QPointF(s * 0.2, s * 0.72);
            p.drawPolygon(t);
            break;
        }
        case Nav::Post:
            p.setPen(QPen(QColor(20, 120, 40), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // A tick through three points, down to (0.42s, 0.78s) and then up to the upper right.
            p.drawPolyline(QPolygonF() << QPointF(s * 0.2, s * 0.55) << QPointF(s * 0.42, s * 0.78)
                                       << QPointF(s * 0.82, s * 0.25));
            break;
        case Nav::Cancel:
            p.setPen(QPen(QColor(190, 30, 30), 2.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(s * 0.25, s * 0.25), QPointF(s * 0.75, s * 0.75));
            p.drawLine(QPointF(s * 0.75, s * 0.25), QPointF(s * 0.25, s * 0.75));
            break;
        case Nav::Refresh: {
            p.setBrush(Qt::NoBrush);
            // Starting at the top (90 degrees) and spanning 270 leaves the upper right quarter
            // open; the head at the top points into that gap.
            p.drawArc(QRectF(s * 0.2, s * 0.2, s * 0.6, s * 0.6), 90 * 16, 270 * 16);
            p.setBrush(kNavy);
            QPolygonF head;
            head << QPointF(s * 0.5, s * 0.08) << QPointF(s * 0.68, s * 0.2) << QPointF(s * 0.5, s * 0.32);
            p.drawPolygon(head);
            break;
        }
        case Nav::SetBookmark:
        case Nav::GotoBookmark: {
            // A ribbon; going to it adds an arrow pointing at it.
            const qreal x = button == Nav::SetBookmark ? s * 0.32 : s * 0.5;
            // SetBookmark centres the 0.36s-wide ribbon at 0.32s to 0.68s; GotoBookmark shifts it
            // to start at 0.5s, leaving room on the left for the arrow.
            QPolygonF ribbon;
            // The fourth point, at 0.66s between bottom corners at 0.85s, cuts a notch into the
            // ribbon's bottom.
            ribbon << QPointF(x, s * 0.15) << QPointF(x + s * 0.36, s * 0.15) << QPointF(x + s * 0.36, s * 0.85)
                   << QPointF(x + s * 0.18, s * 0.66) << QPointF(x, s * 0.85);
            p.setBrush(QColor(190, 30, 30));
            p.setPen(QPen(QColor(130, 20, 20), 1.0));
            p.drawPolygon(ribbon);
            if (button == Nav::GotoBookmark) {
                p.setPen(QPen(kNavy, 1.6, Qt::SolidLine, Qt::RoundCap));
                // The arrow runs from 0.08s to 0.40s, just short of the ribbon, with its two head
                // lines meeting at the tip.
                p.drawLine(QPointF(s * 0.08, s * 0.5), QPointF(s * 0.4, s * 0.5));
                p.drawLine(QPointF(s * 0.28, s * 0.38), QPointF(s * 0.4, s * 0.5));
                p.drawLine(QPointF(s * 0.28, s * 0.62), QPointF(s * 0.4, s * 0.5));
            }
            break;
        }
        }
    });
}

}  // namespace core::pictures

// StarField: stars in a box in front of the viewer, projected onto the widget.
#include "core/widgets/star_field.h"

#include <QPainter>
#include <QTimer>

namespace core {

namespace {
// Depths run from 1, the nearest, to kDepth, where new stars appear.
constexpr float kDepth = 1000.0f;
// At 40 ms a frame, a star placed at kDepth reaches depth 1 in 84 frames, about 3.4 s.
constexpr float kSpeed = 12.0f;
constexpr int kFrameMs = 40;
}  // namespace

StarField::StarField(int stars, QWidget* parent) : QWidget(parent), m_stars(size_t(stars)), m_timer(new QTimer(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (Star& s : m_stars)
        place(s, true);
    m_timer->setInterval(kFrameMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        step();
        update();
    });
}

void StarField::place(Star& s, bool anywhere)
{
    // A small linear congruential generator keeps the field the same from run to run.
    const auto next = [this] {
        m_seed = m_seed * 1664525u + 1013904223u;
        // The top 24 bits of the seed over 2^24 give a value in [0, 1), so x and y fall in [-1,
        // 1).
        return float(m_seed >> 8) / float(1u << 24);
    };
    s.x = (next() - 0.5f) * 2.0f;
    s.y = (next() - 0.5f) * 2.0f;
    s.z = anywhere ? 1.0f + next() * (kDepth - 1.0f) : kDepth;
}

void StarField::step()
{
    for (Star& s : m_stars) {
        s.z -= kSpeed;
        // Resetting at depth 1 or less keeps paintEvent from dividing by a depth under 1.
        if (s.z <= 1.0f)
            place(s, false);
    }
}

void StarField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(4, 6, 24));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const float cx = width() / 2.0f;
    const float cy = height() / 2.0f;
    // For an 800x600 widget, scale is 120000: a star at x = 0.5 and z = 1000 lands 60 px right of
    // centre, while at z = 100 it lands 600 px away, off the widget, and is skipped.
    const float scale = float(qMax(width(), height())) * 0.5f * 300.0f;
    for (const Star& s : m_stars) {
        const float px = cx + s.x * scale / s.z;
        const float py = cy + s.y * scale / s.z;
        if (px < 0 || py < 0 || px >= width() || py >= height())
            continue;
        const float nearness = 1.0f - s.z / kDepth;
        // From farthest to nearest, shade runs from 90 to 255 and radius from 0.6 to 2.6; blue is
        // capped at 255.
        const int shade = 90 + int(165 * nearness);
        p.setBrush(QColor(shade, shade, qMin(255, shade + 20)));
        const qreal r = 0.6 + 2.0 * nearness;
        p.drawEllipse(QPointF(px, py), r, r);
    }
}

void StarField::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void StarField::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

}  // namespace core

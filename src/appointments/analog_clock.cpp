// AnalogClock: a face with hour, minute and second hands, redrawn every second.
#include "appointments/analog_clock.h"

#include <QPainter>
#include <QTime>
#include <QTimer>

namespace appointments {

AnalogClock::AnalogClock(QWidget* parent) : QWidget(parent)
{
    // The timer is a child of the clock, so it ends with it. qOverload picks the update() that
    // takes no arguments for the one-second repaint.
    auto* tick = new QTimer(this);
    connect(tick, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    tick->start(1000);
    setMinimumSize(80, 80);
}

void AnalogClock::paintEvent(QPaintEvent*)
{
    const QTime now = QTime::currentTime();
    const int side = qMin(width(), height());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    // Drawing happens in a 200-unit square centred on the widget and scaled to the smaller side. A
    // 120 by 80 clock scales by 0.4, so the face of radius 96 is 38.4 pixels.
    p.scale(side / 200.0, side / 200.0);

    p.setPen(QPen(palette().color(QPalette::WindowText), 2));
    p.setBrush(palette().color(QPalette::Base));
    p.drawEllipse(QPointF(0, 0), 96, 96);
    // Twelve turns of 30 degrees make a full circle, so the painter is back at its starting angle
    // before the hands are drawn.
    for (int i = 0; i < 12; ++i) {
        p.drawLine(0, -88, 0, -96);
        p.rotate(30.0);
    }

    auto hand = [&p](double degrees, int length, int width, const QColor& colour) {
        p.save();
        p.rotate(degrees);
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(0, 8, 0, -length);
        p.restore();
    };
    const QColor ink = palette().color(QPalette::WindowText);
    // At 3:30 the hour hand turns 30 × (3 + 0.5) = 105 degrees; the minute hand likewise adds the
    // fraction of the seconds.
    hand(30.0 * (now.hour() % 12 + now.minute() / 60.0), 50, 6, ink);
    hand(6.0 * (now.minute() + now.second() / 60.0), 78, 4, ink);
    hand(6.0 * now.second(), 86, 1, Qt::red);
}

}  // namespace appointments

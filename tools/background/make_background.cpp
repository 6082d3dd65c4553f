// make_background: draws the main window's background picture (assets/background.png):
// a calm aqua sky, soft light circles, a faint medical cross and a heartbeat line.
// Usage: make_background OUTPUT.png
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

// Paints a fixed 1600x1000 picture in layers, each over the one before: sky, light circles, cross,
// heartbeat line and waves. It then saves to the given path, with QImage choosing the format from
// the file suffix. Returns 2 on wrong usage and 1 when saving fails.
int main(int argc, char** argv)
{
    // Set before QGuiApplication is constructed, so the tool runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: make_background OUTPUT.png\n";
        return 2;
    }
    const int w = 1600, h = 1000;
    // RGB32 has no alpha channel. The sky fill covers every pixel, so the image's initial contents
    // never show.
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0.0, QColor(232, 246, 249));
    sky.setColorAt(0.55, QColor(170, 214, 222));
    sky.setColorAt(1.0, QColor(72, 140, 160));
    p.fillRect(img.rect(), sky);

    // Soft light circles.
    const struct { double x, y, r; int a; } lights[] = {
        {0.12, 0.20, 260, 70}, {0.30, 0.70, 180, 50}, {0.62, 0.15, 220, 60}, {0.88, 0.55, 300, 55},
        {0.50, 0.45, 140, 40}, {0.78, 0.86, 160, 45}, {0.05, 0.85, 200, 40},
    };
    // Centres are fractions of the image size; the first light is centred at (192, 200) with
    // radius 260. Its white fades from alpha a to 0 at the rim.
    p.setPen(Qt::NoPen);
    for (const auto& l : lights) {
        QRadialGradient g(QPointF(l.x * w, l.y * h), l.r);
        g.setColorAt(0, QColor(255, 255, 255, l.a));
        g.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(g);
        p.drawEllipse(QPointF(l.x * w, l.y * h), l.r, l.r);
    }

    // A faint cross in a rounded square.
    const QRectF box(w * 0.70, h * 0.16, 300, 300);
    // The box is 300 px square with its top left corner at (1120, 160).
    p.setBrush(QColor(255, 255, 255, 55));
    p.drawRoundedRect(box, 48, 48);
    p.setBrush(QColor(255, 255, 255, 110));
    const qreal arm = 80;
    QPainterPath upright, across;
    // Both bars are 80 px wide, centred on the box and inset 45 px from its edges. united() merges
    // them, so the translucent brush does not paint their overlap twice and brighten the centre.
    upright.addRoundedRect(QRectF(box.center().x() - arm / 2, box.top() + 45, arm, box.height() - 90), 14, 14);
    across.addRoundedRect(QRectF(box.left() + 45, box.center().y() - arm / 2, box.width() - 90, arm), 14, 14);
    p.drawPath(upright.united(across));

    // Heartbeat line across the lower part.
    QPainterPath beat;
    const qreal base = h * 0.74;
    beat.moveTo(0, base);
    qreal x = 0;
    // Each 420 px period draws one beat: a flat run, a small bump, a spike up to 120 px above the
    // base line at y 740, and a small wave. The last period runs past the right edge, and the
    // closing lineTo comes back along the base line.
    while (x < w) {
        beat.lineTo(x + 140, base);
        beat.lineTo(x + 160, base - 18);
        beat.lineTo(x + 180, base);
        beat.lineTo(x + 200, base);
        beat.lineTo(x + 215, base + 30);
        beat.lineTo(x + 235, base - 120);
        beat.lineTo(x + 255, base + 55);
        beat.lineTo(x + 272, base);
        beat.lineTo(x + 310, base);
        beat.lineTo(x + 335, base - 28);
        beat.lineTo(x + 360, base);
        x += 420;
    }
    beat.lineTo(w, base);
    p.setBrush(Qt::NoBrush);
    // The path is stroked twice: a wide faint stroke as a glow, then a thin brighter one on top.
    p.setPen(QPen(QColor(255, 255, 255, 60), 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(beat);
    p.setPen(QPen(QColor(255, 255, 255, 170), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(beat);

    // Two soft waves along the bottom.
    for (int i = 0; i < 2; ++i) {
        QPainterPath wave;
        // The first wave starts at y 860 and the second at 910. The second is drawn later and more
        // opaque, so it lies over the first.
        const qreal top = h * (0.86 + 0.05 * i);
        wave.moveTo(0, top);
        wave.cubicTo(w * 0.25, top - 60 + 30 * i, w * 0.55, top + 60, w, top - 20 * i);
        wave.lineTo(w, h);
        wave.lineTo(0, h);
        wave.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 40 + 25 * i));
        p.drawPath(wave);
    }
    // Painting is ended before the image is saved.
    p.end();
    if (!img.save(QString::fromLocal8Bit(argv[1]))) {
        QTextStream(stderr) << "cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}

// AnalogClock: the appointment book's clock face; it only shows the time.
#pragma once
#include <QWidget>

namespace appointments {

class AnalogClock : public QWidget {
    Q_OBJECT
public:
    explicit AnalogClock(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {120, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace appointments

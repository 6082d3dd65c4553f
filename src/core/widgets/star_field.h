// StarField: the administration hub's animated background, a field of stars flying
// towards the viewer.
#pragma once
#include <QWidget>
#include <vector>

class QTimer;

namespace core {

class StarField : public QWidget {
    Q_OBJECT
public:
    explicit StarField(int stars, QWidget* parent = nullptr);
    int starCount() const { return int(m_stars.size()); }
    // Moves every star one step (the timer calls it while the field is visible).
    void step();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Star { float x, y, z; };
    void place(Star& s, bool anywhere);

    std::vector<Star> m_stars;
    QTimer* m_timer;
    quint32 m_seed = 12345;
};

}  // namespace core

// Tf_digitizer: free-hand drawing with the mouse on the DIGITIZER picture of the current
// consultation, a background loaded from "fre.bmp" in the program's folder, and printing.
#pragma once
#include <QDialog>
#include <QImage>
#include <QWidget>

class QPushButton;

namespace consultations {

// The picture control: shows the picture at its own size, centred; the pointer position
// is used on the picture unchanged.
class DigitizerImage : public QWidget {
    Q_OBJECT
public:
    explicit DigitizerImage(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }
    QImage& image() { return m_image; }

signals:
    void pressed(QPoint pos);
    void moved(QPoint pos);
    void released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_image;
};

class Tf_digitizer : public QDialog {
    Q_OBJECT
public:
    explicit Tf_digitizer(QWidget* parent = nullptr);

    // Shows the DIGITIZER picture of the current consultation row.
    void loadFromRow();
    // Writes the drawn picture into DIGITIZER as a bitmap when it was drawn on since it
    // was loaded; the row stays in edit mode for the caller to post.
    void storeToRow();
    bool drawn() const { return m_drawn; }
    bool penDown() const { return m_penDown; }
    const QImage& picture() const { return DBImage1->image(); }

    // The background file in the program's folder.
    static QString backgroundPath();

    DigitizerImage* DBImage1;
    QPushButton* PictureButton;  // "صورة"
    QPushButton* PrintButton;    // "طباعة"
    QPushButton* OkButton;

public slots:
    void DBImage1MouseDown(QPoint pos);
    void DBImage1MouseMove(QPoint pos);
    void DBImage1MouseUp();
    void PictureClick();
    void PrintClick();
    void OkClick();

private:
    bool m_penDown = false;
    bool m_drawn = false;
    QPoint m_pen;
};

}  // namespace consultations

// Tf_main: the program's home screen after login. Three picture buttons lead to the
// patient browser, the appointment book and the administration hub, each enabled by one
// right of the logged-in user; a fourth ends the program. Closing it asks nothing.
#pragma once
#include <QMainWindow>

class QLabel;
class QToolButton;

namespace core {

class Tf_main : public QMainWindow {
    Q_OBJECT
public:
    explicit Tf_main(QWidget* parent = nullptr);

    // The picture the background shows, read from the program's folder.
    static QString backgroundFile();

    QLabel* Label1;  // "Karvel "
    QLabel* Label2;  // "By Fennick"
    QToolButton* btnbar;           // patients
    QToolButton* AdvGlassButton1;  // appointments
    QToolButton* AdvGlassButton3;  // administration
    QToolButton* AdvGlassButton5;  // end the program

public slots:
    // Enables the buttons by the user's rights and sets the captions of the user's
    // language; only the first time the window is shown.
    void FormShow();
    void btnbarClick();
    void AdvGlassButton1Click();
    void AdvGlassButton3Click();
    void AdvGlassButton5Click();
    // Ctrl+D: the report designer on the report loaded last.
    void DesignerHotKey();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_shown = false;
};

}  // namespace core

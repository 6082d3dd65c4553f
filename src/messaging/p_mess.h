// Tf_mess: the message window. Shows the text of a station message (the fee of a
// finished consultation) above every other window until OK is pressed.
#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

namespace messaging {

class Tf_mess : public QDialog {
    Q_OBJECT
public:
    explicit Tf_mess(QWidget* parent = nullptr);

    // The received text, shown as it stands (never as markup).
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* BitBtn1;

public slots:
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace messaging

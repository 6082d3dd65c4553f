// Tf_main: the main window of the program.
#pragma once
#include <QMainWindow>

namespace core {

class Tf_main : public QMainWindow {
    Q_OBJECT
public:
    explicit Tf_main(QWidget* parent = nullptr);
};

}  // namespace core

// Tf_main: caption and the central area.
#include "core/p_main.h"

namespace core {

Tf_main::Tf_main(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("f_main"));
    setWindowTitle(QStringLiteral("Karvel"));
}

}  // namespace core

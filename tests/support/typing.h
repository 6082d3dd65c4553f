// Typing into a control as a user does: key events one by one, not the control's setters,
// so that what a window counts as typed sees it.
#pragma once
#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace testsupport {

inline void pressKey(QWidget* w, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

inline void typeKeys(QWidget* w, const QString& text)
{
    for (const QChar c : text)
        pressKey(w, 0, QString(c));
}

}  // namespace testsupport

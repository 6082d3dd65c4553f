// The buttons of a window that show no word (an icon, an arrow, "...") must say what they
// do in a tooltip in the user's language: this lists those that do not.
#pragma once
#include "core/foundation/language.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

namespace testsupport {

inline bool hasWord(const QString& text)
{
    for (const QChar c : text)
        if (c.isLetter())
            return true;
    return false;
}

inline bool inUsersScript(const QString& text)
{
    if (core::isEnglishUser())
        return hasWord(text);
    for (const QChar c : text)
        if (c.script() == QChar::Script_Arabic)
            return true;
    return false;
}

// The buttons under window (name or class, text, parent's name) without a word and without a
// tooltip in the user's language. Check boxes (their caption is the label beside them)
// and Qt's own inner buttons (a tab bar's arrows, a line edit's clear button, a table's
// corner) are left out.
inline QStringList buttonsWithoutHint(const QWidget& window)
{
    QStringList missing;
    const QList<QAbstractButton*> buttons = window.findChildren<QAbstractButton*>();
    for (const QAbstractButton* b : buttons) {
        const QLatin1String kind(b->metaObject()->className());
        if (b->objectName().startsWith(QLatin1String("qt_")) || kind == QLatin1String("QLineEditIconButton") ||
            kind == QLatin1String("QTableCornerButton") || qobject_cast<const QCheckBox*>(b))
            continue;
        if (auto* t = qobject_cast<const QToolButton*>(b); t && t->arrowType() != Qt::NoArrow)
            continue;
        if (hasWord(b->text()) || inUsersScript(b->toolTip()))
            continue;
        missing << QStringLiteral("%1 '%2' in %3")
                       .arg(b->objectName().isEmpty() ? QLatin1String(b->metaObject()->className()) : b->objectName(),
                            b->text(), b->parent() ? b->parent()->objectName() : QString());
    }
    return missing;
}

}  // namespace testsupport

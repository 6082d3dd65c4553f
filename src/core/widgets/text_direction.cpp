// Bidi isolation of shown text and the application style that applies it.
#include "core/widgets/text_direction.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QDateTimeEdit>
#include <QStyleOptionViewItem>

namespace core {

namespace {

constexpr QChar kFirstStrongIsolate(0x2068);
constexpr QChar kPopIsolate(0x2069);
// This mark is used by pathText; both kinds of isolate are closed by the same pop mark.
constexpr QChar kLeftToRightIsolate(0x2066);

}  // namespace

QString isolated(const QString& text)
{
    // Empty text gets no invisible marks, and text already wrapped in a first-strong isolate is
    // returned as it is, so it is never wrapped twice.
    if (text.isEmpty() || (text.startsWith(kFirstStrongIsolate) && text.endsWith(kPopIsolate)))
        return text;
    QString out;
    out.reserve(text.size() + 2);
    // "+1 555 0101" (11 characters) becomes 13: the isolate mark, the text and the pop mark.
    out += kFirstStrongIsolate;
    out += text;
    out += kPopIsolate;
    return out;
}

QString pathText(const QString& path)
{
    if (path.isEmpty())
        return path;
    // Unlike isolated, this wraps the text on every call, even text that is already marked.
    return kLeftToRightIsolate + path + kPopIsolate;
}

void pathEditorsLeftToRight(QWidget* root)
{
    QList<QWidget*> editors;
    for (QLineEdit* e : root->findChildren<QLineEdit*>())
        editors << e;
    for (QComboBox* c : root->findChildren<QComboBox*>())
        editors << c;
    // findChildren does not return root itself, so a root that is an editor is added here.
    if (qobject_cast<QLineEdit*>(root) || qobject_cast<QComboBox*>(root))
        editors << root;
    for (QWidget* w : std::as_const(editors))
        w->setLayoutDirection(Qt::LeftToRight);
}

DirectionStyle::DirectionStyle(QStyle* base) : QProxyStyle(base) {}

void DirectionStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    if (element == CE_ItemViewItem) {
        if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option); item && !item->text.isEmpty()) {
            // The view's option is copied, so only the drawn text carries the marks.
            QStyleOptionViewItem copy(*item);
            copy.text = isolated(item->text);
            QProxyStyle::drawControl(element, &copy, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void DirectionStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                                  bool enabled, const QString& text, QPalette::ColorRole textRole) const
{
    QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, isolated(text), textRole);
}

void DirectionStyle::polish(QWidget* widget)
{
    // Dates and times read day/month/year and hour:minute in either language; a mirrored
    // editor would show 13/12/2026 as 2026/12/13.
    if (qobject_cast<QDateTimeEdit*>(widget))
        widget->setLayoutDirection(Qt::LeftToRight);
    QProxyStyle::polish(widget);
}

void installDirectionStyle()
{
    // A style that is already a DirectionStyle is left alone, so repeated calls add nothing; with
    // no base given, QProxyStyle wraps the default native style, and QApplication takes ownership
    // of the new style.
    if (!dynamic_cast<DirectionStyle*>(QApplication::style()))
        QApplication::setStyle(new DirectionStyle);
}

}  // namespace core

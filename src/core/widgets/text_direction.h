// Text direction inside right-to-left windows: every shown value keeps its own direction,
// so Latin words, numbers, telephone numbers, times and dates read in their logical order
// beside Arabic ("+1 555 0101" never turns into "0101 555 1+"). The application style
// isolates the text of every grid cell, label, button and header, and keeps date and time
// editors left to right.
#pragma once
#include <QProxyStyle>
#include <QString>

namespace core {

// The text inside a first-strong isolate (U+2068 ... U+2069): it takes the direction of its
// first strong letter, left to right when it has none (numbers, telephones, times), and
// the surrounding line's direction no longer reorders it.
QString isolated(const QString& text);

// A file path or database location inside a sentence of either direction, always read
// left to right, even with Arabic folder names: inside a left-to-right isolate (U+2066 ...
// U+2069). Unmarked, "/srv/backups/x.fbk" in an Arabic sentence shows as "srv/backups/x.fbk/".
QString pathText(const QString& path);

// Lays out the line edits and combo boxes in root (and root itself, when it is one) left
// to right: they hold file paths and database locations, which a right-to-left editor
// shows as "srv/backups/x.fbk/" for "/srv/backups/x.fbk".
void pathEditorsLeftToRight(QWidget* root);

// The program's style: the platform style, with each item view cell's and each caption's
// text isolated, and date and time editors laid out left to right in every window.
class DirectionStyle : public QProxyStyle {
public:
    explicit DirectionStyle(QStyle* base = nullptr);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
};

// Makes DirectionStyle the application's style (once a QApplication exists).
void installDirectionStyle();

}  // namespace core

// Every caption a user can read in a window: its title, the words of its labels, buttons,
// tabs, group boxes, column headings, placeholders, tooltips, context menus and charts.
// Cell contents, typed values and labels marked as showing data (the property "shownData",
// such as a message as a patient receives it) are the practice's data and are left out.
#pragma once
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

#include <QChart>
#include <QChartView>
#include <QLegendMarker>

namespace testsupport {

// One caption and where it is shown ("QLabel Label1: text").
struct VisibleText {
    QString where;
    QString text;
};

namespace detail {

inline QString nameOf(const QObject* o)
{
    return QLatin1String(o->metaObject()->className()) + QLatin1Char(' ') + o->objectName();
}

inline void addText(QList<VisibleText>& out, const QObject* o, const char* kind, const QString& text)
{
    if (!text.trimmed().isEmpty())
        out << VisibleText{nameOf(o) + QLatin1Char(' ') + QLatin1String(kind), text};
}

inline void addActions(QList<VisibleText>& out, const QObject* owner, const QList<QAction*>& actions)
{
    for (const QAction* a : actions) {
        addText(out, owner, "action", a->text());
        addText(out, owner, "action tooltip", a->toolTip() == a->text().remove(QLatin1Char('&')) ? QString()
                                                                                                 : a->toolTip());
        if (a->menu())
            addActions(out, a->menu(), a->menu()->actions());
    }
}

inline void addChart(QList<VisibleText>& out, const QChartView* view)
{
    const QChart* chart = view->chart();
    if (!chart)
        return;
    addText(out, view, "chart title", chart->title());
    for (const QAbstractAxis* axis : chart->axes())
        addText(out, view, "axis title", axis->titleText());
    for (const QLegendMarker* marker : chart->legend()->markers())
        addText(out, view, "legend", marker->label());
}

}  // namespace detail

// The captions of window and of the widgets in it that are shown (or would be, once the
// window is), with the actions of its context menus.
inline QList<VisibleText> visibleTexts(const QWidget& window)
{
    using namespace detail;
    QList<VisibleText> out;
    QList<const QWidget*> widgets{&window};
    for (const QWidget* w : window.findChildren<QWidget*>())
        if (w->isVisibleTo(&window) && !w->objectName().startsWith(QLatin1String("qt_")))
            widgets << w;
    for (const QWidget* w : widgets) {
        if (w->isWindow())
            addText(out, w, "title", w->windowTitle());
        addText(out, w, "tooltip", w->toolTip());
        addActions(out, w, w->actions());
        if (auto* l = qobject_cast<const QLabel*>(w); l && !l->property("shownData").toBool())
            addText(out, w, "text", l->text());
        if (auto* b = qobject_cast<const QAbstractButton*>(w))
            addText(out, w, "text", b->text());
        if (auto* t = qobject_cast<const QToolButton*>(w); t && t->menu())
            addActions(out, t->menu(), t->menu()->actions());
        if (auto* g = qobject_cast<const QGroupBox*>(w))
            addText(out, w, "title", g->title());
        if (auto* e = qobject_cast<const QLineEdit*>(w))
            addText(out, w, "placeholder", e->placeholderText());
        if (auto* e = qobject_cast<const QPlainTextEdit*>(w))
            addText(out, w, "placeholder", e->placeholderText());
        if (auto* e = qobject_cast<const QTextEdit*>(w))
            addText(out, w, "placeholder", e->placeholderText());
        if (auto* c = qobject_cast<const QComboBox*>(w); c && c->lineEdit())
            addText(out, w, "placeholder", c->lineEdit()->placeholderText());
        if (auto* tabs = qobject_cast<const QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i) {
                addText(out, w, "tab", tabs->tabText(i));
                addText(out, w, "tab tooltip", tabs->tabToolTip(i));
            }
        if (auto* view = qobject_cast<const QAbstractItemView*>(w); view && view->model()) {
            for (int c = 0; c < view->model()->columnCount(); ++c) {
                if (auto* table = qobject_cast<const QTableView*>(view); table && table->isColumnHidden(c))
                    continue;
                addText(out, w, "heading", view->model()->headerData(c, Qt::Horizontal).toString());
                addText(out, w, "heading tooltip", view->model()->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString());
            }
        }
        if (auto* chart = qobject_cast<const QChartView*>(w))
            addChart(out, chart);
    }
    // Context menus built as children of the window are shown on demand, never visible before.
    for (const QMenu* menu : window.findChildren<QMenu*>())
        addActions(out, menu, menu->actions());
    return out;
}

inline bool hasArabicLetter(const QString& text)
{
    for (const QChar c : text)
        if (c.script() == QChar::Script_Arabic && c.isLetter())
            return true;
    return false;
}

// The captions of window with an Arabic letter in them, one line each.
inline QStringList arabicCaptions(const QWidget& window)
{
    QStringList found;
    for (const VisibleText& t : visibleTexts(window))
        if (hasArabicLetter(t.text))
            found << t.where + QStringLiteral(": ") + t.text;
    found.removeDuplicates();
    return found;
}

}  // namespace testsupport

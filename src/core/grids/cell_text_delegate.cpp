/*
 * Paints grid cell text itself, in a font derived from the view's (bold and scaled by
 * setEmphasis). Each text is laid out once and kept for each font and direction, cut with an
 * ellipsis when wider than the cell, and spread over several lines when a row is tall enough.
 * initStyleOption puts the same font into the option, so the base class measures what is painted.
 * helpEvent shows a cell's tooltip text only when isCut finds the painted text cut short.
 */
#include "core/grids/cell_text_delegate.h"

#include "core/widgets/text_direction.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QPainter>
#include <QStyle>
#include <QTextOption>

namespace core {

namespace {

// Laid-out values kept before the store starts again; a screen holds a few hundred.
constexpr int kKeptTexts = 8192;

// Returns the text itself when it has no line break; otherwise each CR and each LF becomes a
// space, so "a\r\nb" becomes "a  b" with two spaces.
QString oneLine(const QString& text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString out = text;
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

QPalette::ColorGroup colorGroup(QStyle::State state)
{
    if (!(state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return (state & QStyle::State_Active) ? QPalette::Normal : QPalette::Inactive;
}

}  // namespace

CellTextDelegate::CellTextDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void CellTextDelegate::setEmphasis(bool bold, qreal scale)
{
    m_bold = bold;
    // A scale of zero or below counts as 1.0. Clearing m_fontReady makes the next cellFont call
    // rebuild the font.
    m_scale = scale > 0 ? scale : 1.0;
    m_fontReady = false;
}

void CellTextDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The base class's size hint is measured from this option, so it sees the same font the
    // painting uses.
    option->font = cellFont(option->font);
    option->fontMetrics = QFontMetrics(option->font);
}

const QFont& CellTextDelegate::cellFont(const QFont& viewFont) const
{
    // The font is rebuilt only when the emphasis changed or the view's font did: a 10 pt view font
    // with scale 1.2 gives a 12 pt cell font.
    if (!m_fontReady || !(viewFont == m_viewFont)) {
        m_viewFont = viewFont;
        m_font = viewFont;
        if (m_bold)
            m_font.setBold(true);
        if (m_scale != 1.0)
            m_font.setPointSizeF(m_font.pointSizeF() * m_scale);
        m_fontReady = true;
    }
    return m_font;
}

const QStaticText& CellTextDelegate::laidOut(const QString& text, const QFont& font, Qt::LayoutDirection direction) const
{
    // The store holds texts for one font and one direction. Changing either, or holding more than
    // 8192 texts, empties it whole.
    if (!(font == m_textsFont) || direction != m_textsDirection || m_texts.size() > kKeptTexts) {
        m_texts.clear();
        m_textsFont = font;
        m_textsDirection = direction;
    }
    auto it = m_texts.find(text);
    if (it == m_texts.end()) {
        QStaticText st(text);
        // Plain text, so a value that looks like markup shows as typed.
        st.setTextFormat(Qt::PlainText);
        QTextOption to;
        to.setTextDirection(direction);
        to.setWrapMode(QTextOption::NoWrap);
        st.setTextOption(to);
        st.prepare(QTransform(), font);
        it = m_texts.insert(text, st);
    }
    // The returned reference lives in m_texts and is good only until the next call, which may
    // clear or grow the store.
    return *it;
}

void CellTextDelegate::paintLine(QPainter* painter, const QString& text, const QFont& font,
                                 const QStyleOptionViewItem& option, const QRect& box) const
{
    if (text.isEmpty())
        return;
    // Isolated, so a telephone or a Latin name keeps its order in a right-to-left grid.
    const QStaticText* shown = &laidOut(isolated(text), font, option.direction);
    QStaticText elided;
    // When the text is too wide, the raw text is elided to the box width, then isolated and laid
    // out afresh; this cut form is not kept.
    if (shown->size().width() > box.width()) {
        const QString cut = QFontMetrics(font).elidedText(text, option.textElideMode, box.width());
        elided = QStaticText(isolated(cut));
        elided.setTextFormat(Qt::PlainText);
        elided.setTextOption(shown->textOption());
        elided.prepare(QTransform(), font);
        shown = &elided;
    }
    const QSizeF size = shown->size();
    const Qt::Alignment align = QStyle::visualAlignment(option.direction, option.displayAlignment);
    // QRect::right() is left + width - 1, hence the + 1: a box with left 10 and width 100 has
    // right 109, so a 40-wide text starts at x = 70 and ends at the box's edge.
    qreal x = box.left();
    if (align & Qt::AlignRight)
        x = box.right() + 1 - size.width();
    else if (align & Qt::AlignHCenter)
        x = box.left() + (box.width() - size.width()) / 2;
    const qreal y = box.top() + (box.height() - size.height()) / 2;
    if (!(painter->font() == font))
        painter->setFont(font);
    painter->drawStaticText(QPointF(x, y), *shown);
}

// A cell counts as cut when its tooltip text differs from what is shown, or when its text,
// flattened to one line, is wider than the cell less a margin on each side.
bool CellTextDelegate::isCut(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    const QString whole = index.data(Qt::ToolTipRole).toString();
    if (text.isEmpty())
        return false;
    if (!whole.isEmpty() && whole != text)
        return true;  // a memo's first lines
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    return QFontMetrics(cellFont(option.font)).horizontalAdvance(oneLine(text)) > option.rect.width() - 2 * margin;
}

bool CellTextDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    // Tooltip events are always taken here. The whole text is shown only for a cut cell; otherwise
    // any tooltip showing is hidden, so the base class never shows one.
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        const QString whole = index.data(Qt::ToolTipRole).toString();
        if (isCut(option, index) && !whole.isEmpty())
            QToolTip::showText(event->globalPos(), whole, view);
        else
            QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void CellTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QPalette::ColorGroup group = colorGroup(option.state);
    const bool selected = option.state & QStyle::State_Selected;
    // Only a selected cell's background is filled here.
    if (selected)
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));

    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        const QFont& font = cellFont(option.font);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect box = option.rect.adjusted(margin, 0, -margin, 0);
        // A row made taller (a memo's few lines) shows as many lines as it holds; any
        // further lines join the last one shown.
        const int lineHeight = QFontMetrics(font).lineSpacing();
        // room is how many lines fit, at least one: a 50-pixel box with 16-pixel lines gives 3,
        // and five lines a..e become a, b, "c d e".
        const int room = qMax(1, box.height() / qMax(lineHeight, 1));
        QStringList lines{text};
        if (room > 1 && text.contains(QLatin1Char('\n'))) {
            lines = QString(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
            while (lines.size() > room)
                lines[lines.size() - 2] += QLatin1Char(' ') + lines.takeLast();
        }
        const qreal top = box.top() + (box.height() - lines.size() * lineHeight) / 2.0;
        painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        for (int i = 0; i < lines.size(); ++i)
            paintLine(painter, oneLine(lines[i]), font, option,
                      QRect(box.left(), int(top) + i * lineHeight, box.width(), lineHeight));
    }

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = option.rect;
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
}

}  // namespace core

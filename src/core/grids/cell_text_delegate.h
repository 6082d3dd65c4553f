// CellTextDelegate: paints the cells of a read-only grid as plain text (one line, or as
// many lines of a memo as a taller row holds), with
// the selection, the focus frame and an elided end as the style's item painting gives
// them, but without the work that path spends per cell on icons, check boxes and item
// roles such a grid never has. The laid-out text of each value is kept, so showing a
// value again (scrolling back, a new selection) does not lay it out again.
#pragma once
#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace core {

class CellTextDelegate : public QStyledItemDelegate {
public:
    explicit CellTextDelegate(QObject* parent = nullptr);

    // Emphasis for one column (the patient's name): bold, and type scaled by this factor.
    void setEmphasis(bool bold, qreal scale);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    // A cell whose text is cut shows the whole of it (its tooltip text) when the mouse rests
    // on it; a cell shown whole shows no tooltip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // Whether the cell's text is cut in a cell of this option's size.
    bool isCut(const QStyleOptionViewItem& option, const QModelIndex& index) const;

private:
    const QFont& cellFont(const QFont& viewFont) const;
    // One line of text in its box, aligned, isolated and elided as a cell's text is.
    void paintLine(QPainter* painter, const QString& text, const QFont& font, const QStyleOptionViewItem& option,
                   const QRect& box) const;
    const QStaticText& laidOut(const QString& text, const QFont& font, Qt::LayoutDirection direction) const;

    bool m_bold = false;
    qreal m_scale = 1.0;
    mutable QFont m_viewFont, m_font;
    mutable bool m_fontReady = false;
    mutable QHash<QString, QStaticText> m_texts;
    mutable QFont m_textsFont;
    mutable Qt::LayoutDirection m_textsDirection = Qt::LeftToRight;
};

}  // namespace core

// The application-wide filter that answers a line edit's tooltip request with its whole text.
#include "core/widgets/cut_text_tip.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <QToolTip>

namespace core {

namespace {

// The width the line edit gives its text: its contents less the text margins, the inner
// margin of two pixels a side and the buttons shown inside it (the clear button).
int textRoom(const QLineEdit* edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    int room = contents.width() - margins.left() - margins.right() - 2 * 2;
    for (const QToolButton* inner : edit->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (inner->isVisible())
            room -= inner->width();
    return room;
}

QString ownHint(const QLineEdit* edit)
{
    if (!edit->toolTip().isEmpty())
        return edit->toolTip();
    if (const auto* combo = qobject_cast<const QComboBox*>(edit->parentWidget()))
        return combo->toolTip();
    return {};
}

class CutTextTip final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        const auto* edit = qobject_cast<const QLineEdit*>(watched);
        if (!edit || !isTextCut(edit))
            return false;
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tipWithWholeText(edit),
                           const_cast<QLineEdit*>(edit));
        return true;
    }
};

void installCutTextTip()
{
    static CutTextTip filter;
    QCoreApplication::instance()->installEventFilter(&filter);
}
Q_COREAPP_STARTUP_FUNCTION(installCutTextTip)

}  // namespace

bool isTextCut(const QLineEdit* edit)
{
    const QString shown = edit->displayText();
    return !shown.isEmpty() && edit->fontMetrics().horizontalAdvance(shown) > textRoom(edit);
}

QString tipWithWholeText(const QLineEdit* edit)
{
    const QString hint = ownHint(edit);
    if (!isTextCut(edit))
        return hint;
    return hint.isEmpty() ? edit->displayText() : hint + QStringLiteral("\n") + edit->displayText();
}

}  // namespace core

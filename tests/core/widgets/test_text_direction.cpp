// Text direction in right-to-left windows: values keep their logical order (checked on the
// laid-out text, not on pixels), and date and time editors stay left to right.
#include "core/widgets/text_direction.h"

#include <QApplication>
#include <QDateEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextLayout>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace {

// Where the cursor before each character of the laid-out text stands, in a line of the
// given direction.
std::vector<qreal> cursorXs(const QString& text, Qt::LayoutDirection direction)
{
    QTextLayout layout(text, QApplication::font());
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    std::vector<qreal> xs;
    for (int i = 0; i < text.size(); ++i)
        xs.push_back(line.cursorToX(i));
    return xs;
}

// True when the visible characters of the text stand left to right in logical order:
// the cursor after the first one is left of the cursor before the last one (positions at
// the value's own edges are ambiguous where directions meet).
bool readsLeftToRight(const QString& text, Qt::LayoutDirection direction)
{
    const std::vector<qreal> xs = cursorXs(text, direction);
    int first = 0, last = int(text.size()) - 1;
    while (first < last && (text[first] == QChar(0x2068)))
        ++first;
    while (last > first && (text[last] == QChar(0x2069)))
        --last;
    return xs[size_t(first + 1)] < xs[size_t(last)];
}

TEST(TextDirection, ValuesKeepTheirOrderInRightToLeftLines)
{
    const struct {
        QString text;
        bool leftToRight;
    } cases[] = {
        {QStringLiteral("+1 555 0101"), true},
        {QStringLiteral("9:00 AM"), true},
        {QStringLiteral("12 Elm St"), true},
        {QStringLiteral("13/12/2026"), true},
        {QStringLiteral("محمد 12 شارع"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(readsLeftToRight(core::isolated(c.text), Qt::RightToLeft), c.leftToRight);
        EXPECT_EQ(readsLeftToRight(core::isolated(c.text), Qt::LeftToRight), c.leftToRight);
    }
    // Without isolation a right-to-left line turns the telephone round: what the grid showed.
    EXPECT_FALSE(readsLeftToRight(QStringLiteral("+1 555 0101"), Qt::RightToLeft));
    EXPECT_EQ(core::isolated(core::isolated(QStringLiteral("x"))), core::isolated(QStringLiteral("x")));
    EXPECT_TRUE(core::isolated(QString()).isEmpty());
}

// The platform style under the program's, keeping the text it is asked to draw in a cell.
class Recorder : public QProxyStyle {
public:
    QStringList* texts;
    explicit Recorder(QStringList* t) : texts(t) {}
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_ItemViewItem)
            if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option))
                texts->append(item->text);
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

TEST(TextDirection, RightToLeftGridCellShowsTelephoneInOrder)
{
    QStringList drawn;
    core::DirectionStyle style(new Recorder(&drawn));
    QStandardItemModel model(1, 1);
    model.setItem(0, 0, new QStandardItem(QStringLiteral("+1 555 0101")));
    QTableView view;
    view.setStyle(&style);
    view.setLayoutDirection(Qt::RightToLeft);
    view.setModel(&model);
    view.resize(300, 100);
    view.show();
    view.viewport()->grab();
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_TRUE(readsLeftToRight(drawn.first(), Qt::RightToLeft)) << drawn.first().toStdString();
}

TEST(TextDirection, DateAndTimeEditorsStayLeftToRight)
{
    core::installDirectionStyle();
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* date = new QDateEdit(&window);
    auto* time = new QTimeEdit(&window);
    window.show();
    EXPECT_EQ(date->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(time->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(window.layoutDirection(), Qt::RightToLeft);
}

}  // namespace

// The grid cell painter: text stays inside its cell, selection and the emphasised font.
#include "core/grids/cell_text_delegate.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
#include <QImage>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Pixels in a rectangle of the image that differ from the given colour.
int pixelsOtherThan(const QImage& image, const QRect& rect, QColor colour)
{
    // Both edges are inclusive, because QRect's bottom() and right() name the last pixel inside
    // the rectangle.
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixelColor(x, y) != colour)
                ++n;
    return n;
}

struct Grid {
    // Two rows and three columns of 80 pixels each; the view is 300 wide, so every cell is fully
    // on screen.
    QStandardItemModel model{2, 3};
    QTableView view;
    // The delegate is parented to the view, which owns it.
    core::CellTextDelegate* delegate = new core::CellTextDelegate(&view);
    Grid()
    {
        view.setModel(&model);
        view.setItemDelegate(delegate);
        // Grid lines and headers are hidden, so only the painted text can differ from the base
        // colour.
        view.setShowGrid(false);
        view.verticalHeader()->hide();
        view.horizontalHeader()->hide();
        view.horizontalHeader()->setDefaultSectionSize(80);
        view.resize(300, 120);
        view.show();
    }
    // The image is converted to RGB32 so that its pixel colours compare exactly with palette
    // colours.
    QImage shot() { return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // The rectangle is shrunk by one pixel on each side, to keep the cell's edges out of the
    // count.
    QRect cell(int row, int column) { return view.visualRect(model.index(row, column)).adjusted(1, 1, -1, -1); }
    QColor base() { return view.palette().color(QPalette::Base); }
};

}  // namespace

TEST(CellTextDelegate, LongTextIsCutAtItsCellAndShortTextShows)
{
    Grid g;
    g.model.setData(g.model.index(0, 0), QStringLiteral("A patient name far too long for this narrow column"));
    // A right-to-left text must be cut at its own cell too.
    g.model.setData(g.model.index(1, 0), QStringLiteral("اسم مريض طويل جدا لا يتسع له هذا العمود الضيق"));
    g.model.setData(g.model.index(0, 2), QStringLiteral("Ali"));
    const QImage image = g.shot();
    for (int row : {0, 1}) {
        EXPECT_GT(pixelsOtherThan(image, g.cell(row, 0), g.base()), 0) << row;
        // Column 1 is left empty, so any ink in it can only come from text overflowing column 0.
        EXPECT_EQ(pixelsOtherThan(image, g.cell(row, 1), g.base()), 0) << "text ran into the next cell, row " << row;
    }
    EXPECT_GT(pixelsOtherThan(image, g.cell(0, 2), g.base()), 0);
    // Row 1 of column 2 has no text, so it must stay blank.
    EXPECT_EQ(pixelsOtherThan(image, g.cell(1, 2), g.base()), 0);
}

TEST(CellTextDelegate, SelectedCellsShowTheHighlight)
{
    Grid g;
    g.model.setData(g.model.index(0, 1), QStringLiteral("x"));
    g.view.selectionModel()->select(g.model.index(0, 1), QItemSelectionModel::Select);
    const QImage image = g.shot();
    const QRect cell = g.cell(0, 1);
    // Either highlight is accepted, since the window may or may not be active when the shot is
    // taken.
    const QColor highlight = g.view.palette().color(QPalette::Inactive, QPalette::Highlight);
    const QColor active = g.view.palette().color(QPalette::Active, QPalette::Highlight);
    const QColor corner = image.pixelColor(cell.topLeft() + QPoint(2, 2));
    EXPECT_TRUE(corner == highlight || corner == active) << corner.name().toStdString();
    EXPECT_EQ(image.pixelColor(g.cell(1, 1).topLeft() + QPoint(2, 2)), g.base());
}

TEST(CellTextDelegate, EmphasisMakesTheTextBoldAndLarger)
{
    Grid g;
    QStyleOptionViewItem plain, emphasised;
    plain.font = emphasised.font = g.view.font();
    // The grid's delegate has no emphasis set, which gives the plain reference.
    g.delegate->initStyleOption(&plain, g.model.index(0, 0));
    core::CellTextDelegate names;
    names.setEmphasis(true, 1.5);
    names.initStyleOption(&emphasised, g.model.index(0, 0));
    EXPECT_FALSE(plain.font.bold());
    EXPECT_TRUE(emphasised.font.bold());
    // A factor of 1.5 multiplies the point size of the same base font.
    EXPECT_NEAR(emphasised.font.pointSizeF(), plain.font.pointSizeF() * 1.5, 0.01);
}

// A cell too narrow for its text offers the whole text as its tooltip; one shown whole
// offers none.
TEST(CellTextDelegate, ACutCellShowsItsWholeTextInItsTooltip)
{
    Grid g;
    const QString name = QStringLiteral("Hypertension, essential (primary)");
    struct Case { int column; QString text; bool cut; };
    // A long name in column 0, a short name in column 2, and an empty column 1.
    const Case cases[] = {{0, name, true}, {2, QStringLiteral("Ali"), false}, {1, QString(), false}};
    for (const Case& c : cases) {
        const QModelIndex index = g.model.index(0, c.column);
        g.model.setData(index, c.text);
        // The tooltip role carries the same text, so the delegate has a whole text to offer.
        g.model.setData(index, c.text, Qt::ToolTipRole);
        QStyleOptionViewItem option;
        option.initFrom(&g.view);
        option.rect = g.view.visualRect(index);
        option.widget = &g.view;
        EXPECT_EQ(g.delegate->isCut(option, index), c.cut) << c.column;
        QHelpEvent help(QEvent::ToolTip, option.rect.center(), g.view.viewport()->mapToGlobal(option.rect.center()));
        // helpEvent reports the event as handled in all three cases.
        EXPECT_TRUE(g.delegate->helpEvent(&help, &g.view, option, index));
        // The tooltip text is checked only for the cut cell, the only case where one is expected.
        if (c.cut)
            EXPECT_EQ(QToolTip::text(), name);
    }
}

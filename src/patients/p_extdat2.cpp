// TF_extdata2: the spreadsheet import window.
#include "patients/p_extdat2.h"

#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "patients/import_grid.h"
#include "patients/import_workbook.h"

#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace patients {

namespace {

// The nine default captions of the "format:" line, in column order; each becomes the starting text
// of one editable box, named Edit1 to Edit9 in the same order.
const char* const kFormat[] = {"File No ", "first name", "Middle name", "Last Name", "Mother Name",
                               "Sex",      "DOB",        "Tel",         "Link"};

// Buttons are never auto-default, so pressing Enter in a format box or in the grid presses none of
// them.
QPushButton* button(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TF_extdata2::TF_extdata2(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_extdata2"));
    setWindowTitle(core::Tr::tr("Import patients"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    PTRANS = new QFrame(this);
    PTRANS->setObjectName(QStringLiteral("PTRANS"));
    PTRANS->setFrameShape(QFrame::StyledPanel);
    auto* format = new QHBoxLayout(PTRANS);
    auto* formatLabel = new QLabel(QStringLiteral("format:"), PTRANS);
    format->addWidget(formatLabel);
    // Numbering starts at 1 so the boxes are Edit1…Edit9. m_formatBoxes keeps the same order,
    // which formatBoxes() returns to the importer.
    int n = 1;
    for (const char* caption : kFormat) {
        auto* box = new QLineEdit(QString::fromLatin1(caption), PTRANS);
        box->setObjectName(QStringLiteral("Edit%1").arg(n++));
        format->addWidget(box);
        m_formatBoxes.append(box);
    }

    // Before any workbook is loaded, the model has 5 rows and kColumnsBeforeLoading (24) columns,
    // so the empty window still shows cells to type or drop into. loadFile later hands it the
    // workbook's cells.
    m_grid = new ImportGrid(5, kColumnsBeforeLoading, this);
    stringgrid1 = new QTableView(this);
    stringgrid1->setObjectName(QStringLiteral("stringgrid1"));
    stringgrid1->setModel(m_grid);
    // Any set of cells can be selected. Cells are edited by double-click, the edit key, or simply
    // typing. Drags within or into the view copy cells rather than move them.
    stringgrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    stringgrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    stringgrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    stringgrid1->setDragEnabled(true);
    stringgrid1->setAcceptDrops(true);
    stringgrid1->setDragDropMode(QAbstractItemView::DragDrop);
    stringgrid1->setDefaultDropAction(Qt::CopyAction);
    stringgrid1->setDropIndicatorShown(true);
    // Each row is one text line high plus 6 pixels.
    stringgrid1->verticalHeader()->setDefaultSectionSize(stringgrid1->fontMetrics().height() + 6);

    Label7 = new QLabel(QStringLiteral("File Must Have First Record  Field Definition"), this);
    Label7->setObjectName(QStringLiteral("Label7"));
    BitBtn1 = button("BitBtn1", QStringLiteral("Open Excel File"), this);
    BitBtn2 = button("BitBtn2", QStringLiteral("Finish"), this);
    BitBtn3 = button("BitBtn3", QStringLiteral("Cancel"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Label7, 1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PTRANS);
    layout->addWidget(stringgrid1, 1);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &TF_extdata2::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TF_extdata2::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TF_extdata2::BitBtn3Click);
    resize(1000, 650);
}

void TF_extdata2::BitBtn1Click()
{
    QFileDialog OpenDialog1(this, QStringLiteral("Select Excel files"));
    OpenDialog1.setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1.setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1.setFileMode(QFileDialog::ExistingFile);
    // Every kind the reader takes, together first, then each on its own.
    OpenDialog1.setNameFilters({QStringLiteral("Excel Files (*.xls *.xlsx *.ods *.csv)"), QStringLiteral("Excel 97-2003 (*.xls)"),
                                QStringLiteral("Excel Workbook (*.xlsx)"), QStringLiteral("OpenDocument Spreadsheet (*.ods)"),
                                QStringLiteral("Comma-separated values (*.csv)")});
    OpenDialog1.setDefaultSuffix(QStringLiteral("xls"));
    // A cancelled dialog leaves the grid as it was.
    if (core::showModal(OpenDialog1) != QDialog::Accepted)
        return;
    const QStringList files = OpenDialog1.selectedFiles();
    // ExistingFile mode lets only one file be chosen, so the first entry is the whole choice. The
    // bool from loadFile is not needed here because loadFile already reports its own failure.
    if (!files.isEmpty())
        loadFile(files.first());
}

bool TF_extdata2::loadFile(const QString& path)
{
    // The reader runs in a process of its own; the window waits for it.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // readWorkbook reports failure by throwing WorkbookError. In that case setSheet is never
        // reached, so the grid keeps its earlier cells. The wait cursor is restored in each branch
        // before anything else happens, so the error box does not appear under it.
        const SheetCells sheet = readWorkbook(path);
        QGuiApplication::restoreOverrideCursor();
        m_grid->setSheet(sheet);
    } catch (const WorkbookError& e) {
        QGuiApplication::restoreOverrideCursor();
        core::message(this, QMessageBox::Critical, QStringLiteral("Karvel"), e.message());
        return false;
    }
    // Columns are fitted to the new text only after a load that succeeded.
    stringgrid1->resizeColumnsToContents();
    return true;
}

// Finish only closes the dialog as accepted. The caller then reads the rows through grid().
void TF_extdata2::BitBtn2Click() { accept(); }

void TF_extdata2::BitBtn3Click() { reject(); }

}  // namespace patients

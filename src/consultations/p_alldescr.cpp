// Tf_alldescr: the grouped texts of one consultation column shown 7 by 8 at a time.
#include "consultations/p_alldescr.h"

#include "core/foundation/language.h"
#include "core/data_module/p_modul.h"
#include "data/field.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace consultations {

Tf_alldescr::Tf_alldescr(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_alldescr"));
    setWindowTitle(core::Tr::tr("Choose"));
    setLayoutDirection(core::userDirection());
    setWindowState(Qt::WindowMaximized);

    // The query starts on the drugs column; setField replaces both lines for another column before
    // openQuery.
    Query1 = new data::Query(core::modul->master, this);
    Query1->setObjectName(QStringLiteral("Query1"));
    Query1->setSql({QStringLiteral("select drugs as mydescr,count(*) as mycount from patientsd"),
                    QStringLiteral("group by drugs")});

    auto* grid = new QGridLayout;
    grid->setSpacing(4);
    // The 56 panels are laid out row by row: panel i sits at row i / 7 and column i % 7, so panel
    // 9 is row 1, column 2. Each is watched by this dialog, so a click reaches PanelClick.
    for (int i = 0; i < Columns * Rows; ++i) {
        auto* panel = new QLabel(this);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Raised);
        panel->setWordWrap(true);
        panel->setAlignment(Qt::AlignTop | Qt::AlignRight);
        panel->setMinimumSize(90, 48);
        panel->setTextFormat(Qt::PlainText);
        panel->setAutoFillBackground(true);
        panel->installEventFilter(this);
        grid->addWidget(panel, i / Columns, i % Columns);
        m_panels.append(panel);
    }
    ScrollBar1 = new QScrollBar(Qt::Vertical, this);
    // The range stays empty until openQuery knows the row count.
    ScrollBar1->setRange(0, 0);
    connect(ScrollBar1, &QScrollBar::valueChanged, this, &Tf_alldescr::ScrollBar1Change);

    auto* body = new QHBoxLayout;
    body->addLayout(grid, 1);
    body->addWidget(ScrollBar1);

    auto* buttons = new QDialogButtonBox(this);
    connect(buttons->addButton(QDialogButtonBox::Ok), &QPushButton::clicked, this, &Tf_alldescr::OkClick);
    connect(buttons->addButton(QDialogButtonBox::Cancel), &QPushButton::clicked, this, &Tf_alldescr::CancelClick);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);
}

void Tf_alldescr::setField(const QString& column)
{
    Query1->setSqlLine(0, QStringLiteral("select ") + column + QStringLiteral(" as mydescr ,count(*) as mycount from patientsd "));
    Query1->setSqlLine(1, QStringLiteral("group by ") + column);
}

void Tf_alldescr::openQuery()
{
    Query1->open();
    m_rowCount = Query1->recordCount();
    Query1->first();
    // The number of lines is rounded up, so 100 rows give 15 lines. With 8 visible, the scroll
    // range is 0..7, and it is 0 when all rows fit.
    const int lines = (m_rowCount + Columns - 1) / Columns;
    ScrollBar1->setRange(0, qMax(0, lines - Rows));
    ScrollBar1->setPageStep(Rows);
    m_first = 0;
    fillPanels();
}

QString Tf_alldescr::currentText() const
{
    // With no open query or no current row the text is empty, and OK then hands back nothing.
    if (!Query1->isActive() || Query1->recNo() < 0)
        return {};
    return Query1->field(QStringLiteral("MYDESCR")).asString();
}

QString Tf_alldescr::panelText(int panel) const
{
    return panel >= 0 && panel < m_panels.size() ? m_panels[panel]->text() : QString();
}

void Tf_alldescr::fillPanels()
{
    const int column = Query1->isActive() ? Query1->fieldIndex(QStringLiteral("MYDESCR")) : -1;
    for (int i = 0; i < m_panels.size(); ++i) {
        QLabel* panel = m_panels[i];
        const int row = m_first + i;
        // Panels past the last row are hidden and emptied. The panel of the dataset's current row
        // is drawn in the highlight colours.
        const bool used = column >= 0 && row < m_rowCount;
        panel->setVisible(used);
        panel->setText(used ? Query1->value(row, column).toString() : QString());
        const bool current = used && row == Query1->recNo();
        panel->setBackgroundRole(current ? QPalette::Highlight : QPalette::Window);
        panel->setForegroundRole(current ? QPalette::HighlightedText : QPalette::WindowText);
    }
}

void Tf_alldescr::PanelClick(int panel)
{
    // A click on an empty panel past the last row changes nothing.
    const int row = m_first + panel;
    if (!Query1->isActive() || panel < 0 || panel >= m_panels.size() || row >= m_rowCount)
        return;
    Query1->moveTo(row);
    fillPanels();
}

void Tf_alldescr::ScrollBar1Change(int firstLine)
{
    // The scroll value counts grid lines, so value 3 shows row 21 in the first panel.
    m_first = firstLine * Columns;
    fillPanels();
}

bool Tf_alldescr::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        // Only the watched panels are found here; a press on one is consumed so it goes no
        // further.
        const int panel = m_panels.indexOf(static_cast<QLabel*>(watched));
        if (panel >= 0) {
            PanelClick(panel);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tf_alldescr::OkClick() { accept(); }

void Tf_alldescr::CancelClick() { reject(); }

}  // namespace consultations

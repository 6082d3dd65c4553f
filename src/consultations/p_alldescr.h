// Tf_alldescr: the description picker. Offers every text already stored in one field
// of any consultation as a grid of read-only panels; the panel clicked last is the
// current row, and OK hands its text back.
#pragma once
#include <QDialog>
#include <QVector>

class QLabel;
class QScrollBar;

namespace data { class Query; }

namespace consultations {

class Tf_alldescr : public QDialog {
    Q_OBJECT
public:
    static constexpr int Columns = 7;
    static constexpr int Rows = 8;

    explicit Tf_alldescr(QWidget* parent = nullptr);

    // Rebuilds both lines of the query for a consultation column (DIGNOSE, LAB, ...).
    void setField(const QString& column);
    // Opens the query and fills the panels.
    void openQuery();

    data::Query* Query1;
    QScrollBar* ScrollBar1;

    // The text of the current row (empty when there is none).
    QString currentText() const;
    // Text shown by a panel (0 .. Columns*Rows-1, row by row).
    QString panelText(int panel) const;
    int panelCount() const { return int(m_panels.size()); }

public slots:
    // A click on a panel makes its row the current one.
    void PanelClick(int panel);
    void ScrollBar1Change(int firstLine);
    void OkClick();
    void CancelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillPanels();
    QVector<QLabel*> m_panels;
    int m_rowCount = 0;
    int m_first = 0;  // dataset row shown in the first panel
};

}  // namespace consultations

// TF_extdata2: the spreadsheet import window. The user opens a workbook, sees its rows in
// an editable grid, may correct them, and confirms with "Finish"; the patient browser
// then imports the grid's rows.
#pragma once
#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace patients {

class ImportGrid;

class TF_extdata2 : public QDialog {
    Q_OBJECT
public:
    explicit TF_extdata2(QWidget* parent = nullptr);

    ImportGrid& grid() const { return *m_grid; }
    QTableView* gridView() const { return stringgrid1; }
    // The nine boxes of the "format:" line, in column order.
    QList<QLineEdit*> formatBoxes() const { return m_formatBoxes; }
    // Loads a workbook into the grid; on failure shows the loader's message and keeps
    // the grid as it was.
    bool loadFile(const QString& path);

    static constexpr int kColumnsBeforeLoading = 24;

public slots:
    void BitBtn1Click();  // Open Excel File
    void BitBtn2Click();  // Finish
    void BitBtn3Click();  // Cancel

private:
    QFrame* PTRANS;
    QTableView* stringgrid1;
    QLabel* Label7;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    ImportGrid* m_grid;
    QList<QLineEdit*> m_formatBoxes;
};

}  // namespace patients

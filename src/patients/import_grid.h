// ImportGrid: the text cells of the import window's grid. Row 0 is the header row; every
// cell can be edited; whole rows travel as tab-separated lines when dragged to or from
// other programs, and are moved when dragged inside the grid.
#pragma once
#include "patients/import_workbook.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QStringList>
#include <QVector>

namespace patients {

class ImportGrid : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ImportGrid(int rows, int columns, QObject* parent = nullptr);

    // Replaces the cells with a sheet's used range, sized to it (at least one cell).
    void setSheet(const SheetCells& sheet);
    QString cell(int row, int column) const { return m_rows.value(row).value(column); }
    void setCell(int row, int column, const QString& text);
    // Whether a cell of the row held a formula saved without a result to trust (and has
    // not been typed into since).
    bool missingResult(int row) const { return !m_marks.value(row).missing.isEmpty(); }
    // The date a cell held in the workbook (invalid when it held none, or has been typed
    // into since): it counts, not the text it is shown as.
    QDate cellDate(int row, int column) const { return m_marks.value(row).dates.value(column); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

    // Dragging and dropping rows as plain text, one line a row, cells separated by tabs.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;

    // The rows as text, and rows read from text (both tab-separated lines).
    static QString rowsToText(const QVector<QStringList>& rows);
    static QVector<QStringList> rowsFromText(const QString& text);

private:
    // What the workbook told of a row's cells beyond their text.
    struct RowMarks {
        QList<int> missing;      // the columns whose formula has no result to trust
        QHash<int, QDate> dates;  // the columns holding a date, with it
    };
    static QString marksText(const RowMarks& marks);
    static RowMarks marksFromText(const QString& text);

    QVector<QStringList> m_rows;
    QVector<RowMarks> m_marks;  // by row
    int m_columns;
};

}  // namespace patients

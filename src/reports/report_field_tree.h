// FieldTree: the designer's tree of the data a template can read — each named dataset
// and query with its columns. A column is dragged from it onto a band, where it becomes
// a text object bound to that column.
#pragma once
#include "data/field_def.h"

#include <QString>
#include <QTreeWidget>

class QMimeData;

namespace reports {

// A column as it travels from the tree to the layout.
struct DraggedField {
    QString dataset, field;
    bool memo = false;  // long text: its object grows to fit by default
};

class FieldTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit FieldTree(QWidget* parent = nullptr);

    // Adds a dataset and its columns.
    QTreeWidgetItem* addDataset(const QString& name, const QVector<data::FieldDef>& columns);

    static const QString MimeType;
    // Whether an item is a column of long text (its objects grow to fit by default).
    static bool isMemo(const QTreeWidgetItem* item);
    // The column a drop carries; false when it carries none.
    static bool decode(const QMimeData* mime, DraggedField& field);

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
};

}  // namespace reports

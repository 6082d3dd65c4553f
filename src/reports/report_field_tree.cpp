// The designer's tree of datasets and columns.
#include "reports/report_field_tree.h"

#include <QMimeData>

namespace reports {

namespace {

// Item data roles above Qt::UserRole: ColumnRole marks an item as a draggable column, MemoRole
// marks a column of long text.
enum Role { ColumnRole = Qt::UserRole, MemoRole };

}  // namespace

const QString FieldTree::MimeType = QStringLiteral("application/x-vandor-report-field");

FieldTree::FieldTree(QWidget* parent) : QTreeWidget(parent)
{
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
}

QTreeWidgetItem* FieldTree::addDataset(const QString& name, const QVector<data::FieldDef>& columns)
{
    auto* top = new QTreeWidgetItem(this, {name});
    // Dataset rows cannot be dragged; only their column children set ItemIsDragEnabled below.
    top->setFlags(top->flags() & ~Qt::ItemIsDragEnabled);
    for (const data::FieldDef& d : columns) {
        auto* item = new QTreeWidgetItem(top, {d.name});
        // mimeData accepts only items with a parent and this flag, so a dataset row never produces
        // a payload.
        item->setData(0, ColumnRole, true);
        // Notes and other long text print on as many lines as they need.
        item->setData(0, MemoRole, d.type == data::FieldType::Memo || (d.type == data::FieldType::Text && d.size >= 200));
        item->setFlags(item->flags() | Qt::ItemIsDragEnabled);
    }
    return top;
}

bool FieldTree::isMemo(const QTreeWidgetItem* item) { return item && item->data(0, MemoRole).toBool(); }

// Encodes only the first dragged item that is a column, as three UTF-8 lines: dataset name, column
// name, then "memo" or an empty line. With no column among the items it returns null.
QMimeData* FieldTree::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    for (const QTreeWidgetItem* item : items)
        if (item->parent() && item->data(0, ColumnRole).toBool()) {
            auto* mime = new QMimeData;
            const QString memo = item->data(0, MemoRole).toBool() ? QStringLiteral("memo") : QString();
            mime->setData(MimeType, QStringList{item->parent()->text(0), item->text(0), memo}
                                        .join(QLatin1Char('\n'))
                                        .toUtf8());
            return mime;
        }
    return nullptr;
}

// Reads the payload mimeData writes. Both the dataset and column lines must be non-empty. A
// missing third line gives memo false through parts.value(2): "Orders\nTotal" splits into two
// parts, so the column is not memo.
bool FieldTree::decode(const QMimeData* mime, DraggedField& field)
{
    if (!mime || !mime->hasFormat(MimeType))
        return false;
    const QStringList parts = QString::fromUtf8(mime->data(MimeType)).split(QLatin1Char('\n'));
    if (parts.size() < 2 || parts[0].isEmpty() || parts[1].isEmpty())
        return false;
    field.dataset = parts[0];
    field.field = parts[1];
    field.memo = parts.value(2) == QLatin1String("memo");
    return true;
}

}  // namespace reports

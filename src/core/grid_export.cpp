// Grid export through libxlsxwriter (.xlsx) and plain text (.csv).
#include "core/grid_export.h"

#include "core/language.h"
#include "core/modal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QTableView>
#include <stdexcept>

#include <xlsxwriter.h>

namespace core {

namespace {

// The model's columns as the view shows them: visible ones, in their visual order.
QList<int> shownColumns(const QTableView& view)
{
    QList<int> columns;
    const QHeaderView* header = view.horizontalHeader();
    // Header sections are walked in visual order and mapped to model columns, so a column the user
    // dragged elsewhere is written where it is seen: model column 3 shown first gives [3, ...].
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!view.isColumnHidden(logical))
            columns.append(logical);
    }
    return columns;
}

// Every row, not only those fetched so far for the screen.
const QAbstractItemModel& allRows(const QTableView& view)
{
    QAbstractItemModel* model = view.model();
    // A lazily filled model hands over rows in batches, so it is asked for more until it has none.
    // Every row is then loaded before writing starts.
    while (model->canFetchMore({}))
        model->fetchMore({});
    return *model;
}

QString caption(const QAbstractItemModel& model, int column)
{
    return model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

void check(lxw_error error)
{
    // libxlsxwriter reports failure by return code; it becomes a std::runtime_error carrying the
    // library's text, which exportGrid shows.
    if (error != LXW_NO_ERROR)
        throw std::runtime_error(lxw_strerror(error));
}

}  // namespace

void writeGridXlsx(const QTableView& view, const QString& path, bool rightToLeft)
{
    const QAbstractItemModel& model = allRows(view);
    const QList<int> columns = shownColumns(view);
    lxw_workbook_options options{};
    // In this mode cells must go out row by row in increasing order, which the loops keep: the
    // caption row 0 first, then model row r as sheet row r + 1.
    options.constant_memory = LXW_TRUE;  // rows go to the file as they are written
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* book = workbook_new_opt(file.constData(), &options);
    if (!book)
        throw std::runtime_error("the file cannot be written");
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    if (rightToLeft)
        worksheet_right_to_left(sheet);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* day = workbook_add_format(book);
    format_set_num_format(day, "dd/mm/yyyy");
    lxw_format* moment = workbook_add_format(book);
    format_set_num_format(moment, "dd/mm/yyyy hh:mm");
    for (int c = 0; c < columns.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), caption(model, columns[c]).toUtf8().constData(), bold);
    const int rows = model.rowCount();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns.size(); ++c) {
            const QModelIndex index = model.index(r, columns[c]);
            const QVariant value = model.data(index, Qt::EditRole);
            const lxw_row_t row = lxw_row_t(r + 1);
            const lxw_col_t col = lxw_col_t(c);
            const int type = value.metaType().id();
            // A null value leaves the cell empty rather than writing 0 or an empty text.
            if (value.isNull()) {
                continue;
            } else if (type == QMetaType::QDateTime || type == QMetaType::QDate) {
                // A plain date becomes midnight of that day, so both kinds go through the one
                // date-time path.
                const QDateTime dt = type == QMetaType::QDate ? value.toDate().startOfDay() : value.toDateTime();
                const QDate d = dt.date();
                const QTime t = dt.time();
                lxw_datetime when{d.year(), d.month(), d.day(), t.hour(), t.minute(), double(t.second())};
                // A time of exactly 00:00 takes the date-only format, so a date-time at midnight
                // shows as a day alone; milliseconds are dropped.
                worksheet_write_datetime(sheet, row, col, &when, t == QTime(0, 0) ? day : moment);
            } else if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double ||
                       type == QMetaType::Float || type == QMetaType::UInt || type == QMetaType::Short) {
                // These numeric types are written as numbers. Any other type, even one holding
                // digits, falls to the text branch below.
                worksheet_write_number(sheet, row, col, value.toDouble(), nullptr);
            } else {
                // The display text is used, not the edit value, so the cell holds what the user
                // reads; an empty text writes nothing.
                const QString text = model.data(index, Qt::DisplayRole).toString();
                if (!text.isEmpty())
                    worksheet_write_string(sheet, row, col, text.toUtf8().constData(), nullptr);
            }
        }
    }
    check(workbook_close(book));
}

void writeGridCsv(const QTableView& view, const QString& path)
{
    const QAbstractItemModel& model = allRows(view);
    const QList<int> columns = shownColumns(view);
    const auto quoted = [](QString text) {
        // A field holding a comma, a double quote or a line feed is wrapped in quotes with each
        // inner quote doubled: say "hi", ok becomes "say ""hi"", ok".
        if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n')))
            text = QLatin1Char('"') + text.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
        return text;
    };
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(file.errorString().toStdString());
    QByteArray out("\xEF\xBB\xBF");  // spreadsheet programs read the Arabic as UTF-8 by it
    QStringList line;
    for (int c : columns)
        line.append(quoted(caption(model, c)));
    // Lines end in CR LF: the caption line first, then one line of display texts for each model
    // row.
    out += line.join(QLatin1Char(',')).toUtf8() + "\r\n";
    for (int r = 0; r < model.rowCount(); ++r) {
        line.clear();
        for (int c : columns)
            line.append(quoted(model.data(model.index(r, c), Qt::DisplayRole).toString()));
        out += line.join(QLatin1Char(',')).toUtf8() + "\r\n";
        // Once more than 1 MiB (1 << 20 = 1,048,576 bytes) has gathered, it is written out and the
        // buffer emptied, so a large grid is not held whole as text. A short write throws with the
        // file's error.
        if (out.size() > (1 << 20)) {
            if (file.write(out) != out.size())
                throw std::runtime_error(file.errorString().toStdString());
            out.clear();
        }
    }
    // The rest is written and flushed, and either one failing throws, so a full disk does not pass
    // as a finished export.
    if (file.write(out) != out.size() || !file.flush())
        throw std::runtime_error(file.errorString().toStdString());
}

bool exportGrid(QWidget* parent, QTableView* view, const QString& suggestedName)
{
    const bool english = isEnglishUser();
    const QString workbook = english ? QStringLiteral("Excel Workbook (*.xlsx)") : QStringLiteral("مصنف إكسل (*.xlsx)");
    const QString values = english ? QStringLiteral("Comma-separated values (*.csv)") : QStringLiteral("قيم مفصولة بفواصل (*.csv)");
    QFileDialog dialog(parent, english ? QStringLiteral("Export") : QStringLiteral("تصدير"));
    dialog.setObjectName(QStringLiteral("exportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({workbook, values});
    // A name typed without an ending gets .xlsx.
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    dialog.selectFile(suggestedName + QStringLiteral(".xlsx"));
    if (showModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString path = dialog.selectedFiles().first();
    // The name's ending decides first, and the chosen filter only when the name ends in neither:
    // report.csv under the workbook filter is CSV, report.txt under the CSV filter is CSV, and
    // report.xlsx under the CSV filter is a workbook.
    const bool csv = path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ||
                     (dialog.selectedNameFilter() == values && !path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive));
    // An Arabic user gets a right-to-left sheet; the catch below takes the std::runtime_error of
    // both writers.
    try {
        if (csv)
            writeGridCsv(*view, path);
        else
            writeGridXlsx(*view, path, !english);
    } catch (const std::exception& e) {
        message(parent, QMessageBox::Warning, QStringLiteral("Karvel"),
                (english ? QStringLiteral("The list could not be exported to %1: %2")
                         : QStringLiteral("تعذر تصدير القائمة إلى %1: %2"))
                    .arg(QDir::toNativeSeparators(path), QString::fromUtf8(e.what())));
        return false;
    }
    return true;
}

}  // namespace core

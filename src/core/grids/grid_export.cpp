// Grid export through libxlsxwriter (.xlsx) and plain text (.csv).
#include "core/grids/grid_export.h"

#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "data/dataset.h"
#include "data/dataset_model.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHash>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <iterator>
#include <stdexcept>

#include <xlsxwriter.h>

namespace core {

namespace {

// The header whose sections are the view's columns: a table's top header, a tree's header.
const QHeaderView& columnHeader(const QAbstractItemView& view)
{
    if (const auto* table = qobject_cast<const QTableView*>(&view))
        return *table->horizontalHeader();
    if (const auto* tree = qobject_cast<const QTreeView*>(&view))
        return *tree->header();
    throw std::logic_error("a list is exported from a table or a tree");
}

// The model's columns as the view shows them: visible ones, in their visual order.
QList<int> shownColumns(const QAbstractItemView& view)
{
    QList<int> columns;
    const QHeaderView& header = columnHeader(view);
    for (int visual = 0; visual < header.count(); ++visual) {
        const int logical = header.logicalIndex(visual);
        if (!header.isSectionHidden(logical))
            columns.append(logical);
    }
    return columns;
}

// Calls `row` with the first cell of every row under `parent`, in order, each row followed
// by the rows below it when the view is a tree; rows not yet fetched for the screen are
// fetched first.
void forEachRow(const QAbstractItemView& view, const QModelIndex& parent, const std::function<void(const QModelIndex&)>& row)
{
    QAbstractItemModel& model = *view.model();
    // A list over a dataset is read by the dataset, in one pass, keeping no more rows than
    // the screen had read.
    const auto* listed = qobject_cast<const data::DatasetModel*>(&model);
    if (listed && listed->dataset() && !parent.isValid()) {
        listed->dataset()->forEachListedRow([&](int r) {
            const QModelIndex first = model.index(r, 0);
            if (first.isValid())
                row(first);
            return true;
        });
        return;
    }
    while (model.canFetchMore(parent))
        model.fetchMore(parent);
    const bool tree = qobject_cast<const QTreeView*>(&view) != nullptr;
    const int rows = model.rowCount(parent);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex first = model.index(r, 0, parent);
        row(first);
        if (tree && model.hasChildren(first))
            forEachRow(view, first, row);
    }
}

// The forms a date or time is shown in, each with the spreadsheet's number format that
// shows it the same way. A cell takes the first whose text is the one the list shows.
struct MomentForm {
    const char* shown;
    const char* sheet;
};
constexpr MomentForm kMomentForms[] = {
    {"dd/MM/yyyy", "dd/mm/yyyy"},       {"dd/MM/yyyy hh:mm", "dd/mm/yyyy hh:mm"},
    {"dd/MM/yyyy hh:mm:ss", "dd/mm/yyyy hh:mm:ss"}, {"h:mm AP", "h:mm AM/PM"},
    {"hh:mm", "hh:mm"},                 {"hh:mm:ss", "hh:mm:ss"},
    {"d/M/yyyy", "d/m/yyyy"},           {"yyyy-MM-dd", "yyyy-mm-dd"},
};
constexpr int kMomentFormCount = int(std::size(kMomentForms));

// The day the engine gives a time of day stored in a date-and-time column.
const QDate kTimeOnlyDay(1899, 12, 30);

// Which form shows `moment` as `shown`: `tried` first (the form the column's last cell
// took), then each in turn; -1 when none does.
int momentForm(const QDateTime& moment, const QString& shown, int tried)
{
    const QLocale c = QLocale::c();
    if (tried >= 0 && c.toString(moment, QLatin1String(kMomentForms[tried].shown)) == shown)
        return tried;
    for (int f = 0; f < kMomentFormCount; ++f)
        if (f != tried && c.toString(moment, QLatin1String(kMomentForms[f].shown)) == shown)
            return f;
    return -1;
}

// The number format that shows a number as `shown` does: its decimals, and its thousands
// grouped when they are; empty for a number shown plainly.
QByteArray numberFormat(const QString& shown)
{
    // Most figures are whole numbers shown plainly: no pattern needed for those.
    const bool plain = !shown.isEmpty() && std::all_of(shown.cbegin(), shown.cend(), [](QChar c) {
        return c.isDigit() || c == QLatin1Char('-');
    });
    if (plain)
        return {};
    static const QRegularExpression form(QStringLiteral("^-?\\d{1,3}((,\\d{3})*|\\d*)(\\.(\\d+))?$"));
    const QRegularExpressionMatch m = form.match(shown);
    if (!m.hasMatch())
        return {};
    const qsizetype decimals = m.capturedLength(4);
    const bool grouped = shown.contains(QLatin1Char(','));
    if (decimals == 0 && !grouped)
        return {};
    return QByteArray(grouped ? "#,##0" : "0") + (decimals ? "." + QByteArray(decimals, '0') : QByteArray());
}

QString caption(const QAbstractItemModel& model, int column)
{
    return model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

void check(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        throw std::runtime_error(lxw_strerror(error));
}

}  // namespace

void writeGridXlsx(const QAbstractItemView& view, const QString& path, bool rightToLeft)
{
    const QAbstractItemModel& model = *view.model();
    const QList<int> columns = shownColumns(view);
    lxw_workbook_options options{};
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
    lxw_format* forms[kMomentFormCount];
    for (int f = 0; f < kMomentFormCount; ++f) {
        forms[f] = workbook_add_format(book);
        format_set_num_format(forms[f], kMomentForms[f].sheet);
    }
    QVector<int> formOfColumn(columns.size(), -1);
    QHash<QByteArray, lxw_format*> numberForms;  // by number format
    const auto numberForm = [&](const QString& shown) -> lxw_format* {
        const QByteArray form = numberFormat(shown);
        if (form.isEmpty())
            return nullptr;
        lxw_format*& f = numberForms[form];
        if (!f) {
            f = workbook_add_format(book);
            format_set_num_format(f, form.constData());
        }
        return f;
    };
    for (int c = 0; c < columns.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), caption(model, columns[c]).toUtf8().constData(), bold);
    lxw_row_t row = 0;
    forEachRow(view, {}, [&](const QModelIndex& first) {
        ++row;
        for (int c = 0; c < columns.size(); ++c) {
            const QModelIndex index = first.siblingAtColumn(columns[c]);
            QVariant value = model.data(index, CellValueRole);
            if (!value.isValid())
                value = model.data(index, Qt::EditRole);
            const lxw_col_t col = lxw_col_t(c);
            const int type = value.metaType().id();
            if (value.isNull()) {
                continue;
            } else if (type == QMetaType::QDateTime || type == QMetaType::QDate || type == QMetaType::QTime) {
                const QDateTime moment = type == QMetaType::QDate   ? value.toDate().startOfDay()
                                         : type == QMetaType::QTime ? QDateTime(kTimeOnlyDay, value.toTime())
                                                                    : value.toDateTime();
                const QDate d = moment.date();
                const QTime t = moment.time();
                int form = momentForm(moment, model.data(index, Qt::DisplayRole).toString(), formOfColumn[c]);
                if (form < 0)  // shown some other way: the day, with its time when it has one
                    form = t == QTime(0, 0) ? 0 : d == kTimeOnlyDay ? 4 : 1;
                formOfColumn[c] = form;
                lxw_datetime when{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
                if (d == kTimeOnlyDay)  // a time of day alone
                    when.year = when.month = when.day = 0;
                worksheet_write_datetime(sheet, row, col, &when, forms[form]);
            } else if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double ||
                       type == QMetaType::Float || type == QMetaType::UInt || type == QMetaType::ULongLong ||
                       type == QMetaType::Short) {
                worksheet_write_number(sheet, row, col, value.toDouble(),
                                       numberForm(model.data(index, Qt::DisplayRole).toString()));
            } else {
                const QString text = model.data(index, Qt::DisplayRole).toString();
                if (!text.isEmpty())
                    worksheet_write_string(sheet, row, col, text.toUtf8().constData(), nullptr);
            }
        }
    });
    check(workbook_close(book));
}

void writeGridCsv(const QAbstractItemView& view, const QString& path)
{
    const QAbstractItemModel& model = *view.model();
    const QList<int> columns = shownColumns(view);
    const auto quoted = [](QString text) {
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
    out += line.join(QLatin1Char(',')).toUtf8() + "\r\n";
    forEachRow(view, {}, [&](const QModelIndex& first) {
        line.clear();
        for (int c : columns)
            line.append(quoted(model.data(first.siblingAtColumn(c), Qt::DisplayRole).toString()));
        out += line.join(QLatin1Char(',')).toUtf8() + "\r\n";
        if (out.size() > (1 << 20)) {
            if (file.write(out) != out.size())
                throw std::runtime_error(file.errorString().toStdString());
            out.clear();
        }
    });
    if (file.write(out) != out.size() || !file.flush())
        throw std::runtime_error(file.errorString().toStdString());
}

bool exportGrid(QWidget* parent, QAbstractItemView* view, const QString& suggestedName)
{
    const bool english = isEnglishUser();
    const QString workbook = english ? QStringLiteral("Excel Workbook (*.xlsx)") : QStringLiteral("مصنف إكسل (*.xlsx)");
    const QString values = english ? QStringLiteral("Comma-separated values (*.csv)") : QStringLiteral("قيم مفصولة بفواصل (*.csv)");
    QFileDialog dialog(parent, english ? QStringLiteral("Export") : QStringLiteral("تصدير"));
    dialog.setObjectName(QStringLiteral("exportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({workbook, values});
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    dialog.selectFile(suggestedName + QStringLiteral(".xlsx"));
    if (showModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString path = dialog.selectedFiles().first();
    const bool csv = path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ||
                     (dialog.selectedNameFilter() == values && !path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive));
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

QPushButton* exportButton(QWidget* window, QAbstractItemView* view, const QString& suggestedName)
{
    auto* button = new QPushButton(core::Tr::tr("Export..."), window);
    button->setObjectName(QStringLiteral("BtnExport"));
    QObject::connect(button, &QPushButton::clicked, window,
                     [window, view, suggestedName] { exportGrid(window, view, suggestedName); });
    return button;
}

}  // namespace core

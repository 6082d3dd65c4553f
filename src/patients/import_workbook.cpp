// Workbook reading: the format by content, the text forms of numbers and dates, the used
// range, and the ".xls" reader over freexl.
#include "patients/import_workbook.h"

#include <QFile>
#include <cmath>

#include <freexl.h>

namespace patients {

QString incorrectWorkbookText() { return QStringLiteral("Incorrect XLS file"); }

namespace workbook {

QString numberText(double value)
{
    if (!std::isfinite(value))
        return QString();
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}

QString dateText(const QDate& date, const QTime& time)
{
    if (!date.isValid())
        return time.isValid() ? time.toString(QStringLiteral("hh:mm:ss")) : QString();
    if (!time.isValid() || time == QTime(0, 0))
        return date.toString(QStringLiteral("dd/MM/yyyy"));
    return date.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') + time.toString(QStringLiteral("hh:mm:ss"));
}

QString serialDateText(double serial, bool base1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466)  // up to 31/12/9999
        return numberText(serial);
    qint64 days = qint64(std::floor(serial));
    qint64 seconds = qint64(std::llround((serial - double(days)) * 86400.0));
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    if (days == 0 && !base1904)
        return time.toString(QStringLiteral("hh:mm:ss"));  // a time of day
    QDate epoch = base1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // The 1900 system counts a 29/02/1900 that never was: serials before it start a day later.
    if (!base1904 && days < 61)
        epoch = QDate(1899, 12, 31);
    return dateText(epoch.addDays(days), time);
}

void RangeBuilder::set(int row, int column, const QString& text)
{
    if (text.isEmpty())
        return;
    if (row < 0 || column < 0 || row >= kMaxRows || column >= kMaxColumns)
        throw WorkbookError(incorrectWorkbookText());
    m_cells.append({row, column, text});
    if (m_top < 0) {
        m_top = m_bottom = row;
        m_left = m_right = column;
    } else {
        m_top = std::min(m_top, row);
        m_bottom = std::max(m_bottom, row);
        m_left = std::min(m_left, column);
        m_right = std::max(m_right, column);
    }
}

SheetCells RangeBuilder::take()
{
    SheetCells sheet;
    if (m_top < 0)
        return sheet;
    sheet.columns = m_right - m_left + 1;
    sheet.rows.resize(m_bottom - m_top + 1);
    for (const Cell& c : std::as_const(m_cells)) {
        QStringList& row = sheet.rows[c.row - m_top];
        const int col = c.column - m_left;
        while (row.size() <= col)
            row.append(QString());
        row[col] = c.text;
    }
    m_cells.clear();
    m_top = m_left = m_bottom = m_right = -1;
    return sheet;
}

namespace {

// freexl gives dates as "YYYY-MM-DD", date-times as "YYYY-MM-DD HH:MM:SS".
QString xlsDateText(const char* text, unsigned char type)
{
    const QString t = QString::fromUtf8(text);
    if (type == FREEXL_CELL_TIME)
        return t;
    const QDate date = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return t;
    const QTime time = type == FREEXL_CELL_DATETIME ? QTime::fromString(t.mid(11), QStringLiteral("hh:mm:ss")) : QTime();
    return dateText(date, time);
}

struct XlsHandle {
    const void* handle = nullptr;
    ~XlsHandle()
    {
        if (handle)
            freexl_close(handle);
    }
};

}  // namespace

SheetCells readXls(const QString& path)
{
    XlsHandle xls;
    const QByteArray native = QFile::encodeName(path);
    const int opened = freexl_open(native.constData(), &xls.handle);
    if (opened != FREEXL_OK || !xls.handle)
        throw WorkbookError(incorrectWorkbookText());
    unsigned int info = 0;
    if (freexl_get_info(xls.handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        throw WorkbookError(incorrectWorkbookText());
    unsigned int sheets = 0;
    if (freexl_get_info(xls.handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        throw WorkbookError(incorrectWorkbookText());
    // The reader does not keep which sheet was active when saved: the first one is read.
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(xls.handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(xls.handle, &rows, &columns) != FREEXL_OK || rows > unsigned(kMaxRows))
        throw WorkbookError(incorrectWorkbookText());

    RangeBuilder range;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(xls.handle, r, c, &v) != FREEXL_OK)
                throw WorkbookError(incorrectWorkbookText());
            QString text;
            switch (v.type) {
            case FREEXL_CELL_INT: text = QString::number(v.value.int_value); break;
            case FREEXL_CELL_DOUBLE: text = numberText(v.value.double_value); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT: text = QString::fromUtf8(v.value.text_value); break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: text = xlsDateText(v.value.text_value, v.type); break;
            default: break;
            }
            range.set(int(r), int(c), text);
        }
    }
    return range.take();
}


}  // namespace workbook

SheetCells readWorkbook(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw WorkbookError(incorrectWorkbookText());
    const QByteArray head = file.read(8);
    file.close();
    static const QByteArray ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (head == ole)
        return workbook::readXls(path);
    if (head.startsWith(QByteArrayLiteral("PK\x03\x04")))
        return workbook::readXlsx(path);
    throw WorkbookError(incorrectWorkbookText());
}

}  // namespace patients

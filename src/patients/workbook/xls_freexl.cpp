// Older ".xls" workbooks (before BIFF8) through freexl: the first sheet, its cells' values.
#include "patients/workbook/xls_read.h"

#include <QFile>

#include <freexl.h>

namespace patients::workbook {

namespace {

// freexl gives dates as "YYYY-MM-DD", date-times as "YYYY-MM-DD HH:MM:SS".
QString xlsDateText(const char* text, unsigned char type)
{
    // A time cell's text is returned as freexl gave it; dates and date-times are rebuilt through
    // dateText so they print the same way as in the other readers.
    const QString t = QString::fromUtf8(text);
    if (type == FREEXL_CELL_TIME)
        return t;
    // Only the first ten characters hold the date; when they do not parse as yyyy-MM-dd, the text
    // freexl gave is kept rather than lost.
    const QDate date = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return t;
    // For a date-time such as "YYYY-MM-DD HH:MM:SS", mid(11) leaves "HH:MM:SS"; a plain date
    // passes a null QTime to dateText.
    const QTime time = type == FREEXL_CELL_DATETIME ? QTime::fromString(t.mid(11), QStringLiteral("hh:mm:ss")) : QTime();
    return dateText(date, time);
}

// Closes the freexl handle in its destructor, so the file is released on every way out of
// readOldXls once it has been opened.
struct XlsHandle {
    const void* handle = nullptr;
    ~XlsHandle()
    {
        if (handle)
            freexl_close(handle);
    }
};

}  // namespace

Sheet readOldXls(const QString& path)
{
    XlsHandle xls;
    // freexl takes an 8-bit path, so the name goes through the file-system encoding rather than
    // plain UTF-8.
    const QByteArray native = QFile::encodeName(path);
    const int opened = freexl_open(native.constData(), &xls.handle);
    if (opened != FREEXL_OK || !xls.handle)
        incorrect();
    unsigned int info = 0;
    // A workbook that freexl reports as protected is rejected instead of being read.
    if (freexl_get_info(xls.handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        incorrect();
    unsigned int sheets = 0;
    if (freexl_get_info(xls.handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        incorrect();
    unsigned int rows = 0;
    unsigned short columns = 0;
    // Only worksheet 0 is read. A row count above kMaxRows is rejected before any cell is fetched.
    if (freexl_select_active_worksheet(xls.handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(xls.handle, &rows, &columns) != FREEXL_OK || rows > unsigned(kMaxRows))
        incorrect();

    RangeBuilder range;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(xls.handle, r, c, &v) != FREEXL_OK)
                incorrect();
            QString text;
            // Any other cell type, such as an empty cell, leaves text empty. set still runs, so
            // every cell of the rows × columns rectangle is written.
            switch (v.type) {
            case FREEXL_CELL_INT: text = QString::number(v.value.int_value); break;
            case FREEXL_CELL_DOUBLE: text = numberText(v.value.double_value); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT: text = QString::fromUtf8(v.value.text_value); break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
                // Date and date-time cells also record their calendar day in the range, apart from
                // the text shown.
                range.setDate(int(r), int(c), QDate::fromString(QString::fromUtf8(v.value.text_value).left(10), QStringLiteral("yyyy-MM-dd")));
                text = xlsDateText(v.value.text_value, v.type);
                break;
            case FREEXL_CELL_TIME: text = xlsDateText(v.value.text_value, v.type); break;
            default: break;
            }
            range.set(int(r), int(c), text);
        }
    }
    return range.take();
}

}  // namespace patients::workbook

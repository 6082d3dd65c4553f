// The ".xls" readers: BIFF8 workbooks record by record, older ones through freexl.
#pragma once
#include "patients/workbook/workbook_read.h"

namespace patients::workbook {

// A workbook before BIFF8 (Excel 5 and older): the first sheet.
Sheet readOldXls(const QString& path);

}  // namespace patients::workbook

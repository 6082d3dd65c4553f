// The reader process's answer on its standard output: a marker, then the sheet's width,
// rows, the cells whose formula has no result to trust and the cells holding dates, in
// QDataStream's form.
#pragma once
#include "patients/workbook/workbook_read.h"

#include <QDataStream>
#include <QIODevice>

namespace patients::workbook {

constexpr quint32 kFrameMarker = 0x56574232;  // "VWB2"

inline void writeFrame(QIODevice& out, const Sheet& sheet)
{
    QDataStream ds(&out);
    ds.setVersion(QDataStream::Qt_6_0);
    ds << kFrameMarker << qint32(sheet.columns) << sheet.rows << sheet.missingResults << sheet.dates;
}

// False when the bytes are no whole frame.
inline bool readFrame(const QByteArray& bytes, Sheet& sheet)
{
    QDataStream ds(bytes);
    ds.setVersion(QDataStream::Qt_6_0);
    quint32 marker = 0;
    qint32 columns = 0;
    ds >> marker;
    if (marker != kFrameMarker)
        return false;
    ds >> columns >> sheet.rows >> sheet.missingResults >> sheet.dates;
    sheet.columns = columns;
    return ds.status() == QDataStream::Ok && ds.atEnd() && columns >= 0 && columns <= kMaxGridColumns &&
           sheet.rows.size() <= kMaxGridRows;
}

}  // namespace patients::workbook

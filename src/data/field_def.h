// FieldDef: what a dataset knows of one of its columns.
#pragma once
#include <QString>

namespace data {

enum class FieldType { Integer, BigInt, Float, Text, DateTime, Memo, Blob, Boolean, Unknown };

struct FieldDef {
    QString name;          // as the statement returns it, upper case
    QString origin;        // column of the underlying table
    FieldType type = FieldType::Unknown;
    int size = 0;          // characters for text
    bool required = false;
    bool readOnly = false; // not a column of the dataset's update table
    // Presentation the shared datasets give a column; windows may set them.
    QString label;
    QString displayFormat;  // dates: Qt format such as "dd/MM/yyyy"; amounts: "0.00"
    QString editMask;
    bool visible = true;
};

}  // namespace data

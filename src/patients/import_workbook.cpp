// Workbook reading through the reader process: started beside the program, given a time
// limit, its answer decoded; its status or its end told in the user's language.
#include "patients/import_workbook.h"

#include "core/foundation/language.h"
#include "patients/workbook/frame.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QProcess>

namespace patients {

namespace {

// The reader is stopped after this (its CPU time is limited to 20 s as well); the largest
// patient list takes a few seconds.
constexpr int kReadMilliseconds = 60000;

QString readerProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vandor_workbook"));
}

QString limitText()
{
    const QString rows = QLocale(QLocale::English).toString(workbook::kMaxGridRows);
    const QString columns = QString::number(workbook::kMaxGridColumns);
    return core::isEnglishUser()
               ? QStringLiteral("The sheet is larger than a patient list can be: at most %1 rows by %2 columns.")
                     .arg(rows, columns)
               : QStringLiteral("الورقة أكبر مما تتسع له قائمة المرضى: %1 سطر و%2 عموداً على الأكثر.").arg(rows, columns);
}

}  // namespace

QString incorrectWorkbookText() { return QStringLiteral("Incorrect XLS file"); }

SheetCells readWorkbook(const QString& path)
{
    QProcess reader;
    reader.setProgram(readerProgram());
    reader.setArguments({path});
    reader.setStandardErrorFile(QProcess::nullDevice());
    reader.setStandardInputFile(QProcess::nullDevice());
    reader.start(QIODevice::ReadOnly);
    if (!reader.waitForStarted())
        throw WorkbookError(core::isEnglishUser()
                                ? QStringLiteral("The workbook reader cannot be started: %1").arg(reader.errorString())
                                : QStringLiteral("تعذر تشغيل قارئ ملفات الجداول: %1").arg(reader.errorString()));
    if (!reader.waitForFinished(kReadMilliseconds)) {
        reader.kill();
        reader.waitForFinished();
        throw WorkbookError(incorrectWorkbookText());
    }
    if (reader.exitStatus() != QProcess::NormalExit)
        throw WorkbookError(incorrectWorkbookText());  // ended by its limits or a damaged file
    switch (workbook::ReadStatus(reader.exitCode())) {
    case workbook::ReadStatus::Ok: break;
    case workbook::ReadStatus::TooManyRows:
    case workbook::ReadStatus::TooManyColumns: throw WorkbookError(limitText());
    default: throw WorkbookError(incorrectWorkbookText());
    }
    workbook::Sheet sheet;
    if (!workbook::readFrame(reader.readAllStandardOutput(), sheet))
        throw WorkbookError(incorrectWorkbookText());
    SheetCells cells;
    cells.columns = sheet.columns;
    cells.rows = std::move(sheet.rows);
    cells.missingResults = std::move(sheet.missingResults);
    cells.dates = std::move(sheet.dates);
    return cells;
}

}  // namespace patients

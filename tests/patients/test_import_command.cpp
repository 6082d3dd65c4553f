// The import without a window: vandor --database LOCATION --import FILE, run as a process
// of its own, logged in with a user's password, printing the closing summary and telling
// by its exit status whether every row was stored.
#include "build_paths.h"
#include "support/test_database.h"
#include "test_import_files.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace patients {
namespace {

using namespace patients::testing;

// One run of the program: its exit status and what it printed on each stream, decoded as UTF-8;
// the status is -1 when the process did not exit normally, which never matches the 0, 1 or 2 the
// test expects.
struct CommandRun {
    int code;
    QString out, err;
};

// Starts the program with args (adding the user in front when it imports), feeds input to its
// standard input and waits; the password prompt reads from there when no --password-file is given.
CommandRun vandor(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    // The import logs in as the practice's first user.
    p.start(QStringLiteral(VANDOR_BINARY),
            args.contains(QStringLiteral("--import")) ? QStringList{QStringLiteral("--user"), QStringLiteral("admin")} + args : args);
    p.write(input);
    // Closing the channel gives the program end of input, so with empty input a password read
    // finds nothing instead of waiting.
    p.closeWriteChannel();
    // A run that has not finished after 120000 ms (two minutes) is killed, so the test does not
    // hang.
    if (!p.waitForFinished(120000))
        p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Counts through a connection of its own as sysdba, so it sees only what the program stored and
// committed; it returns the first column of the first row, or -1 when the query gives no row.
int count(const QString& database, const QString& sql)
{
    data::Connection c;
    c.setLocation(database);
    c.setParam(QStringLiteral("USER NAME"), QStringLiteral("sysdba"));
    c.setParam(QStringLiteral("PASSWORD"), QStringLiteral("masterkey"));
    const auto row = c.execute(sql, {});
    return row && !row->isEmpty() ? row->at(0).toInt() : -1;
}

TEST(ImportCommand, ImportsAsTheWindowDoesAndTellsByItsStatus)
{
    const QString db = testsupport::freshPracticeDatabase();
    const QString password = writeFile(QStringLiteral(".txt"), testsupport::kAdminPassword.toUtf8() + "\n");
    // The header is row 1, so C1 and C2 are rows 2 and 3, the numbers the second summary names;
    // their dates come in two forms, dotted day.month.year and ISO.
    const QString good = writeFile(QStringLiteral(".csv"), "File No,first name,Middle name,Last Name,Mother Name,Sex,DOB\n"
                                                           "C1,Amal,,Haddad,,FEMALE,4.11.1975\n"
                                                           "C2,Basel,,Nasr,,MALE,1977-08-21\n");
    const CommandRun first = vandor({QStringLiteral("--database"), db, QStringLiteral("--import"), good, QStringLiteral("--password-file"), password});
    EXPECT_EQ(first.code, 0) << first.err.toStdString();
    // The whole output is the one summary line, and no line for unread dates or refused rows.
    EXPECT_EQ(first.out, QStringLiteral("عدد المرضى المستوردين: 2.\n"));
    // Both rows have a birth date, so both date forms were read.
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM PATIENTS WHERE FILENO IN ('C1', 'C2') AND BIRTHD IS NOT NULL")), 2);

    // The same rows again, the password on standard input: their file numbers are taken,
    // so none is stored and the summary says why, row by row.
    const CommandRun again = vandor({QStringLiteral("--database"), db, QStringLiteral("--import"), good},
                             testsupport::kAdminPassword.toUtf8() + "\n");
    // Status 1: the import ran but not every row was stored.
    EXPECT_EQ(again.code, 1) << again.err.toStdString();
    // Only the start is checked: the line for row 3 follows.
    EXPECT_TRUE(again.out.startsWith(QStringLiteral("عدد المرضى المستوردين: 0.\nسطور لم تستورد: 2, 3.\n"
                                                    "السطر 2، رقم الملف \"C1\": لم يتم حفظ المريض: رقم الملف هذا مستخدم لمريض آخر.\n")))
        << again.out.toStdString();
    // Still one C1: the second run added no duplicate.
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM PATIENTS WHERE FILENO = 'C1'")), 1);

    // Wrong uses: nothing imported, one line on the error output, status 2.
    const QString missing = testsupport::newPath(QStringLiteral("none")) + QStringLiteral(".csv");
    const QString wrongPassword = writeFile(QStringLiteral(".txt"), "not the password\n");
    // An .xls that holds HTML instead of a workbook.
    const QString notAList = writeFile(QStringLiteral(".xls"), "<html>no workbook</html>");
    // Each wrong use pairs its arguments with a fragment the error line must hold; runs without
    // --import get no user added, and none gets input, so a password read finds end of input.
    struct Case { QStringList args; const char* mention; };
    const Case cases[] = {
        {{QStringLiteral("--import"), good}, "--database"},
        {{QStringLiteral("--database"), db, QStringLiteral("--import")}, "--import"},
        {{QStringLiteral("--database"), db, QStringLiteral("--import"), good, QStringLiteral("--upgrade")}, "together"},
        {{QStringLiteral("--database"), db, QStringLiteral("--password-file"), password}, "--import"},
        {{QStringLiteral("--database"), db, QStringLiteral("--import"), missing, QStringLiteral("--password-file"), password}, "does not exist"},
        {{QStringLiteral("--database"), db, QStringLiteral("--import"), good, QStringLiteral("--password-file"), wrongPassword}, "password"},
        {{QStringLiteral("--database"), db, QStringLiteral("--import"), notAList, QStringLiteral("--password-file"), password}, "Incorrect XLS file"},
    };
    // Counted once; no case may change it, checked after the loop.
    const int before = count(db, QStringLiteral("SELECT COUNT(*) FROM PATIENTS"));
    for (const Case& c : cases) {
        const CommandRun r = vandor(c.args);
        EXPECT_EQ(r.code, 2) << c.args.join(QLatin1Char(' ')).toStdString() << ": " << r.err.toStdString();
        // Exactly one newline: one line on the error output.
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.mention))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM PATIENTS")), before);
}

}  // namespace
}  // namespace patients

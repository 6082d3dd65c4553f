// vandor_generate: writes a generated practice into a new database file.
//   vandor_generate --database PATH [--demo] [--patients N] [--consultations N]
//                   [--appointments N] [--admin-password TEXT]
#include "practice_generator.h"
#include "tool_options.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <exception>
#include <utility>

#include "data/data_error.h"

// Checks the options, picks the practice size, then generates the practice and prints each
// progress step with the seconds elapsed.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);

    const QString tool = QStringLiteral("vandor_generate");
    QCommandLineParser parser;
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("The new database file."), QStringLiteral("PATH"));
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("A small demo practice instead of a large one."));
    const QCommandLineOption patients(QStringLiteral("patients"), QStringLiteral("How many patients."), QStringLiteral("N"));
    const QCommandLineOption consultations(QStringLiteral("consultations"), QStringLiteral("How many consultations."), QStringLiteral("N"));
    const QCommandLineOption appointments(QStringLiteral("appointments"), QStringLiteral("How many appointments."), QStringLiteral("N"));
    // The last argument is the option's default value, so the password is "admin" unless
    // --admin-password is given.
    const QCommandLineOption adminPassword(QStringLiteral("admin-password"), QStringLiteral("The password of the user \"admin\" (default: admin)."), QStringLiteral("TEXT"), QStringLiteral("admin"));
    if (const auto end = bench::parseToolOptions(parser, tool, QStringLiteral("Writes a generated practice into a new database file."),
                                                 {database, demo, patients, consultations, appointments, adminPassword}, app.arguments()))
        return *end;
    // The database path is the only required option; missing, it counts as a wrong use with exit
    // 2, the same as a parse error.
    if (parser.value(database).isEmpty()) {
        err << tool << ": --database PATH is required\n";
        return 2;
    }
    // The demo or full size is the base, and any explicit count below replaces only its own field.
    bench::PracticeSize size = parser.isSet(demo) ? bench::PracticeSize::demo() : bench::PracticeSize();
    // Only patients, consultations and appointments can be set here; the first value that is not a
    // whole number ends the tool with exit 2.
    for (const auto& [option, into] : {std::pair{&patients, &size.patients}, std::pair{&consultations, &size.consultations},
                                       std::pair{&appointments, &size.appointments}})
        if (const auto end = bench::wholeNumberOption(parser, *option, tool, *into))
            return *end;
    QElapsedTimer t;
    t.start();
    try {
        // Each progress line starts with the elapsed seconds, seven wide with one decimal: 12345
        // ms prints as "   12.3 s  patients".
        bench::generatePractice(parser.value(database), parser.value(adminPassword), size, [&](const QString& s) {
            out << QStringLiteral("%1 s  %2").arg(t.elapsed() / 1000.0, 7, 'f', 1).arg(s) << Qt::endl;
        });
    } catch (const data::DataError& e) {
        err << "vandor_generate: " << e.message() << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << "vandor_generate: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// vandor_generate: writes a generated practice into a new database file.
//   vandor_generate --database PATH [--demo] [--patients N] [--consultations N]
//                   [--appointments N] [--admin-password TEXT]
#include "practice_generator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <exception>
#include <utility>

#include "data/data_error.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vandor_generate"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANDOR_VERSION));
    QTextStream out(stdout), err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a generated practice into a new database file."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("The new database file."), QStringLiteral("PATH"));
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("A small demo practice instead of a large one."));
    const QCommandLineOption patients(QStringLiteral("patients"), QStringLiteral("How many patients."), QStringLiteral("N"));
    const QCommandLineOption consultations(QStringLiteral("consultations"), QStringLiteral("How many consultations."), QStringLiteral("N"));
    const QCommandLineOption appointments(QStringLiteral("appointments"), QStringLiteral("How many appointments."), QStringLiteral("N"));
    const QCommandLineOption adminPassword(QStringLiteral("admin-password"), QStringLiteral("The password of the user \"admin\" (default: admin)."), QStringLiteral("TEXT"), QStringLiteral("admin"));
    parser.addOptions({database, demo, patients, consultations, appointments, adminPassword});
    auto wrongUse = [&err](const QString& text) {
        err << "vandor_generate: " << text << "\n";
        return 2;
    };
    if (!parser.parse(app.arguments()))
        return wrongUse(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        out << parser.helpText();
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        out << "vandor_generate " << VANDOR_VERSION << "\n";
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return wrongUse(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().constFirst()));
    if (parser.value(database).isEmpty())
        return wrongUse(QStringLiteral("--database PATH is required"));
    bench::PracticeSize size = parser.isSet(demo) ? bench::PracticeSize::demo() : bench::PracticeSize();
    for (const auto& [option, into] : {std::pair{&patients, &size.patients}, std::pair{&consultations, &size.consultations},
                                       std::pair{&appointments, &size.appointments}}) {
        if (!parser.isSet(*option))
            continue;
        bool ok = false;
        *into = parser.value(*option).toInt(&ok);
        if (!ok || *into < 0)
            return wrongUse(QStringLiteral("--%1 needs a whole number, not %2").arg(option->names().constFirst(), parser.value(*option)));
    }
    QElapsedTimer t;
    t.start();
    try {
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

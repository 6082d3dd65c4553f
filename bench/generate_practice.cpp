// vandor_generate: writes a generated practice into a new database file.
//   vandor_generate --database PATH [--demo] [--patients N] [--consultations N]
//                   [--appointments N] [--admin-password TEXT]
#include "practice_generator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <exception>

#include "data/data_error.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    QString database, password = QStringLiteral("admin");
    bench::PracticeSize size;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        const QString value = i + 1 < args.size() ? args[i + 1] : QString();
        if (a == QLatin1String("--demo")) {
            size = bench::PracticeSize::demo();
            continue;
        }
        if (value.isEmpty()) {
            err << "vandor_generate: " << a << " needs a value\n";
            return 2;
        }
        ++i;
        if (a == QLatin1String("--database")) database = value;
        else if (a == QLatin1String("--patients")) size.patients = value.toInt();
        else if (a == QLatin1String("--consultations")) size.consultations = value.toInt();
        else if (a == QLatin1String("--appointments")) size.appointments = value.toInt();
        else if (a == QLatin1String("--admin-password")) password = value;
        else {
            err << "vandor_generate: unknown option " << a << "\n";
            return 2;
        }
    }
    if (database.isEmpty()) {
        err << "vandor_generate: --database PATH is required\n";
        return 2;
    }
    QElapsedTimer t;
    t.start();
    try {
        bench::generatePractice(database, password, size, [&](const QString& s) {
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

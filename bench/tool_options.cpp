// --help, --version and wrong uses, the same way in every developer tool.
#include "tool_options.h"

#include "data/data_error.h"

#include <QTextStream>
#include <exception>

namespace bench {

// The checks run in order: a parse error gives 2, --help gives 0 (and wins over --version),
// --version gives 0, and any positional argument gives 2; otherwise the tool goes on.
std::optional<int> parseToolOptions(QCommandLineParser& parser, const QString& tool, const QString& description,
                                    const QList<QCommandLineOption>& options, const QStringList& arguments)
{
    QTextStream out(stdout), err(stderr);
    parser.setApplicationDescription(description);
    // Help answers to both -h and --help.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version and exit."));
    parser.addOptions(options);
    parser.addOption(help);
    parser.addOption(version);
    if (!parser.parse(arguments)) {
        err << tool << ": " << parser.errorText() << "\n";
        return 2;
    }
    if (parser.isSet(help)) {
        out << parser.helpText();
        return 0;
    }
    if (parser.isSet(version)) {
        out << tool << " " << VANDOR_VERSION << "\n";
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        err << tool << ": unexpected argument " << parser.positionalArguments().constFirst() << "\n";
        return 2;
    }
    return std::nullopt;
}

std::optional<int> wholeNumberOption(const QCommandLineParser& parser, const QCommandLineOption& option,
                                     const QString& tool, int& into)
{
    // An unset option leaves into unchanged, so the caller's default stays.
    if (!parser.isSet(option))
        return std::nullopt;
    bool ok = false;
    const int value = parser.value(option).toInt(&ok);
    // Text that is not a number, such as "12abc", and negative numbers are both rejected; the
    // message names the option's last (long) name.
    if (!ok || value < 0) {
        QTextStream(stderr) << tool << ": --" << option.names().constLast() << " needs a whole number, not "
                            << parser.value(option) << "\n";
        return 2;
    }
    into = value;
    return std::nullopt;
}

// A normal return passes work's own exit code through; only an exception turns into exit 1, after
// the access layer's message() or what() is printed.
int runTool(const QString& tool, const std::function<int()>& work)
{
    QTextStream err(stderr);
    try {
        return work();
    } catch (const data::DataError& e) {
        err << tool << ": " << e.message() << "\n";
    } catch (const std::exception& e) {
        err << tool << ": " << e.what() << "\n";
    }
    return 1;
}

}  // namespace bench

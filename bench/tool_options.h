// The command line of the developer tools (the generator and the benchmarks): their
// options plus --help and --version, with a wrong use told on standard error, exit 2.
#pragma once
#include <QCommandLineParser>
#include <QList>
#include <optional>

namespace bench {

// Parses arguments (the program name first). Returns the exit code when the tool is to
// end at once (help, version: 0; a wrong use: 2), or nothing to go on.
std::optional<int> parseToolOptions(QCommandLineParser& parser, const QString& tool, const QString& description,
                                    const QList<QCommandLineOption>& options, const QStringList& arguments);

// The value of a whole-number option, or the exit code 2 after telling why it is wrong.
std::optional<int> wholeNumberOption(const QCommandLineParser& parser, const QCommandLineOption& option,
                                     const QString& tool, int& into);

}  // namespace bench

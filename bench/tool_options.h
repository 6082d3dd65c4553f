// The command line of the developer tools (the generator and the benchmarks): their
// options plus --help and --version, with a wrong use told on standard error, exit 2.
#pragma once
#include <QCommandLineParser>
#include <QList>
#include <functional>
#include <optional>

namespace bench {

// Parses arguments (the program name first). Returns the exit code when the tool is to
// end at once (help, version: 0; a wrong use: 2), or nothing to go on.
std::optional<int> parseToolOptions(QCommandLineParser& parser, const QString& tool, const QString& description,
                                    const QList<QCommandLineOption>& options, const QStringList& arguments);

// The value of a whole-number option, or the exit code 2 after telling why it is wrong.
std::optional<int> wholeNumberOption(const QCommandLineParser& parser, const QCommandLineOption& option,
                                     const QString& tool, int& into);

// Runs a tool's work and returns its exit code; a failure of the access layer or any other
// is told on standard error as "TOOL: why", exit 1.
int runTool(const QString& tool, const std::function<int()>& work);

}  // namespace bench

// The program's few options for administrators and scripts:
//   --database LOCATION                 use this database for the run
//   --database LOCATION --create --admin-user NAME --admin-password-file FILE
//   --database LOCATION --upgrade
#pragma once
#include <QString>
#include <QStringList>

class QTextStream;

namespace core {

struct CommandLine {
    QString database;
    bool create = false;
    bool upgrade = false;
    QString adminUser;
    QString adminPasswordFile;
    QString error;  // one line, empty when the options are sound

    bool isAdminCommand() const { return create || upgrade; }
    static CommandLine parse(const QStringList& arguments);  // arguments without the program name
};

// Runs --create or --upgrade; returns the exit code and writes at most one line to err.
int runAdminCommand(const CommandLine& cmd, QTextStream& err);

}  // namespace core

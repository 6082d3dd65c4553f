// Databases as older installations left them: the columns the start-up adds are
// missing, passwords are clear text in a ten-character column, and there is neither
// the autono trigger nor the file-number index.
#pragma once
#include <QString>
#include <QStringList>

namespace oldschema {

struct Options {
    bool withFileNo = true;  // older still: PATIENTS without FILENO
};

// Creates the database at path with the given patients (first, middle, last, pid)
// and users (name, clear-text password), in that order.
struct Patient { QString first, middle, last; int pid; QString fileNo; };
struct User { QString name, password; };
void create(const QString& path, const Options& options, const QList<Patient>& patients, const QList<User>& users);

}  // namespace oldschema

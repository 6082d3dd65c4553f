// The import of a patient list without a window (vandor --database LOCATION --import FILE):
// the user logs in with a password read from a file or standard input, the file is read
// as the import window reads it, and its rows are imported as the window's Finish imports
// them; the closing summary is printed.
#pragma once
#include "core/administration/admin_commands.h"

class QTextStream;

namespace patients {

// Returns the exit status: 0 when every row was stored, 1 when some were not, 2 for a
// wrong use (no such database or file, a file that is no patient list, a refused login).
int runImportCommand(const core::CommandLine& cmd, QTextStream& in, QTextStream& out, QTextStream& err);

}  // namespace patients

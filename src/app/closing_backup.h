// The backup the settings ask for when the program closes, with a small progress window.
#pragma once

namespace core { struct DatabaseSettings; }

namespace app {

// Writes and verifies the closing backup when [backup] folder= is set; a failure is shown
// to the user and does not stop the program from closing.
void backupWhenClosing(const core::DatabaseSettings& settings);

}  // namespace app

// An orderly end on SIGTERM and SIGINT (a desktop logging out, a system shutting down,
// Ctrl+C in a terminal): the signal handler only writes to a pipe; the event loop then
// cancels open edits, detaches from the database and leaves with status 0.
#pragma once

namespace data {
class Connection;
}

namespace core {

// Installs the handlers; call it once the application object exists, and again after
// the first attachment so that they stand over any the database client put in place.
void installTerminationHandlers();

// True once a termination signal arrived: modal displays no longer wait for a person.
bool terminationRequested();

// The attachment a termination ends (the data module's); the data module hands it over
// when it is made and takes it back when it goes.
void closeOnTermination(data::Connection* attachment);

}  // namespace core

// vandor_workbook: reads one workbook for the spreadsheet import, in a process of its own
// so that a damaged or hostile file can only end this process. Limited in memory, CPU
// time and file writing; answers with a frame on standard output and exits with the
// read's status.
#include "patients/workbook/frame.h"

#include <QFile>
#include <new>

#include <sys/resource.h>

namespace {

void limit(int resource, rlim_t value)
{
    const rlimit l{value, value};
    setrlimit(resource, &l);
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace patients::workbook;
    limit(RLIMIT_AS, rlim_t(1024) * 1024 * 1024);  // the largest patient list needs a fraction of it
    limit(RLIMIT_CPU, 20);
    limit(RLIMIT_CORE, 0);
    limit(RLIMIT_FSIZE, 0);  // reads only
    if (argc != 2)
        return int(ReadStatus::Incorrect);
    try {
        const Sheet sheet = readSheet(QFile::decodeName(argv[1]));
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly))
            return int(ReadStatus::Incorrect);
        writeFrame(out, sheet);
        out.flush();
        return int(ReadStatus::Ok);
    } catch (const ReadError& e) {
        return int(e.status());
    } catch (const std::bad_alloc&) {
        return int(ReadStatus::Incorrect);
    } catch (...) {
        return int(ReadStatus::Incorrect);
    }
}

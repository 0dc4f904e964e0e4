#include "command_line.h"

#include <exception>

#include "publish_error.h"
#include "publisher.h"
#include "release_checksum.h"
#include "run_error.h"

namespace updater {
namespace {

const char* const kUsage =
    "Usage: mkrelease SOURCE_DIR OUT_DIR\n"
    "       mkrelease --checksum FILE\n"
    "       mkrelease --help\n"
    "\n"
    "Publishes every file below SOURCE_DIR (sub-folders included) as a release for\n"
    "the updater's FTP server, whose home OUT_DIR becomes:\n"
    "  OUT_DIR/qv_1/info.dat     one line per file, \"name|version|time stamp|checksum\",\n"
    "                            in Windows-1250 with CR LF line ends; a file in a\n"
    "                            sub-folder is named with \"\\\" (\"DATA\\X.DAT\")\n"
    "  OUT_DIR/qv_1/<name>.zip   one archive per file, its path in lower case\n"
    "                            (\"qv_1/data/x.dat.zip\"), holding the file alone\n"
    "                            with its modification time and permission bits\n"
    "\n"
    "Time stamps are local time: publish in the time zone of the clients.\n"
    "Nothing is written when a file cannot be published: a name the updater would\n"
    "skip or misread (\"|\", a double quotation mark, \"\\\", control characters,\n"
    "spaces at either end, a drive or parent folder, no Windows-1250 form), two\n"
    "names that are one in upper case, a symbolic link or special file.\n"
    "A client lacking more than 101 of the files cannot take the update: a larger\n"
    "release is published with a warning.\n"
    "\n"
    "  --checksum FILE   print the release checksum of FILE (0 to 99999)\n"
    "  --help            print this help\n"
    "\n"
    "Exit status: 0 done, 1 refused or failed (nothing or not all written),\n"
    "2 bad command line.\n";

int usageError(std::ostream& err, const std::string& message)
{
    err << "mkrelease: " << message << "\nTry 'mkrelease --help'.\n";
    return kExitUsage;
}

bool isOption(const std::string& argument)
{
    return argument.size() > 1 && argument[0] == '-';
}

}  // namespace

int runMkrelease(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    try {
        if (!arguments.empty() && arguments[0] == "--help") {
            if (arguments.size() != 1)
                return usageError(err, "--help takes no arguments");
            out << kUsage;
            return kExitSuccess;
        }
        if (!arguments.empty() && arguments[0] == "--checksum") {
            if (arguments.size() != 2)
                return usageError(err, "--checksum takes one file");
            out << releaseChecksum(arguments[1]) << "\n" << std::flush;
            return kExitSuccess;
        }
        for (const auto& argument : arguments) {
            if (isOption(argument))
                return usageError(err, "unknown option " + argument);
        }
        if (arguments.size() != 2)
            return usageError(err, "expected SOURCE_DIR and OUT_DIR");
        publishRelease(arguments[0], arguments[1], err);
        return kExitSuccess;
    } catch (const UsageError& error) {
        return usageError(err, error.what());
    } catch (const PublishError& error) {
        err << "mkrelease: nothing published:\n" << error.what() << "\n";
        return kExitRefused;
    } catch (const RunError& error) {
        err << "mkrelease: " << error.description() << "\n";
        return kExitRefused;
    } catch (const std::exception& error) {
        err << "mkrelease: " << error.what() << "\n";
        return kExitRefused;
    }
}

}  // namespace updater

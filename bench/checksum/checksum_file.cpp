// Prints the release checksum of one file the way the updater computes it
// when it verifies an unpacked file: fileChecksum through the local file
// system. The bench times it as a whole process, like `cat FILE`.

#include <cstdio>
#include <exception>

#include "file_checksum.h"
#include "local_file_system.h"
#include "run_error.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: checksum_file FILE\n");
        return 2;
    }
    try {
        const updater::LocalFileSystem files;
        std::printf("%.0f\n", static_cast<double>(updater::fileChecksum(files, argv[1])));
        return 0;
    } catch (const updater::RunError& error) {
        std::fprintf(stderr, "checksum_file: %s\n", error.description().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "checksum_file: %s\n", error.what());
    }
    return 1;
}

// Prints the release checksum of one file the way the updater computes it
// when it verifies an unpacked file: fileChecksum through the local file
// system. The bench times it as a whole process, like `cat FILE`.
//
// UPDATER_CHECKSUM_KERNEL (portable, avx2, avx512) makes it use that kernel
// instead of the widest the processor has, so each can be measured; the
// kernel used is named on standard error.

#include <cstdio>
#include <cstdlib>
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
        if (const char* forced = std::getenv("UPDATER_CHECKSUM_KERNEL"); forced != nullptr && *forced != '\0') {
            const auto kernel = updater::checksumKernelNamed(forced);
            if (!kernel) {
                std::fprintf(stderr, "checksum_file: no kernel named %s\n", forced);
                return 2;
            }
            updater::useChecksumKernel(*kernel);
        }
        std::fprintf(stderr, "kernel: %s\n", updater::checksumKernelName(updater::checksumKernelInUse()));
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

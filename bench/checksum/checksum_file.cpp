// Prints the release checksum of one file the way the updater computes it
// when it verifies an unpacked file: fileChecksum through the local file
// system. The bench times it as a whole process, like `cat FILE`.
//
// UPDATER_CHECKSUM_KERNEL (portable, avx2, avx512) makes it use that kernel
// instead of the widest the processor has, so each can be measured; the
// kernel used is named on standard error.
//
// `checksum_file --speed` prints instead how many bytes a second the kernel
// sums from a buffer that stays in the processor's cache: what it could do if
// memory kept up, against which the file's figure shows what the page cache
// and the mapping of it cost.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "file_checksum.h"
#include "local_file_system.h"
#include "run_error.h"

namespace {

// Bytes a second, the best of five rounds of about 0.1 s each.
double kernelSpeed()
{
    std::vector<char> rows(2000 * 100);  // 200 kB: whole rows, within a core's cache
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<char>(i * 131 + 7);
    constexpr int kPasses = 500;
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        updater::ChecksumAccumulator sum;
        for (int pass = 0; pass < kPasses; ++pass)
            sum.add(rows.data(), rows.size());
        volatile float result = sum.result();
        static_cast<void>(result);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::max(best, kPasses * static_cast<double>(rows.size()) / took.count());
    }
    return best;
}

}  // namespace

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
        if (std::strcmp(argv[1], "--speed") == 0) {
            std::printf("%.0f\n", kernelSpeed());
            return 0;
        }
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

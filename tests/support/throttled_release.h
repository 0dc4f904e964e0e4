#pragma once

#include <cstddef>
#include <ctime>
#include <string>

#include "file_content.h"
#include "ftp_server_fixture.h"
#include "random_bytes.h"

namespace updater::test {

// A release whose download takes its time, for a test that acts while data
// flows: a large file of random bytes (they do not compress, so its archive
// is as large) on a server that sends no more than `bytesPerSecond`; the
// program folder may hold an older copy of the file. Needs the ftp_fixture
// library.
struct ThrottledBigFile {
    std::size_t bytes;    // the large file's size
    unsigned seed;        // of its random bytes
    long bytesPerSecond;  // the server's rate

    // The file's name in the release and in the program folder.
    static constexpr const char* kName = "duzy.bin";
    // What the program folder's older copy holds.
    static constexpr const char* kOldContent = "stara wersja";
    static constexpr std::time_t kNewTime = 1262347509;  // 2010-01-01
    static constexpr std::time_t kOldTime = 1110200709;  // 2005-03-07

    // A server that sends at the rate.
    testing::FtpServerOptions serverOptions() const
    {
        testing::FtpServerOptions options;
        options.throttleBytesPerSecond = bytesPerSecond;
        return options;
    }

    // Writes the large file into the release folder, with the new time.
    void writeNew(const std::string& releaseFolder) const
    {
        writeFile(releaseFolder + "/" + kName, randomBytes(bytes, seed), kNewTime);
    }

    // Writes the older copy into the program folder, with the old time.
    void writeOld(const std::string& programFolder) const
    {
        writeFile(programFolder + "/" + kName, kOldContent, kOldTime);
    }
};

}  // namespace updater::test

#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "ftp_server_fixture.h"
#include "web_server_fixture.h"
#include "pe_fixture.h"
#include "temp_folder.h"
#include "updater_process.h"

namespace updater::e2e {

// A file as a test compares it: its bytes and modification time.
struct FileState {
    std::string data;
    std::time_t mtime = 0;
    bool operator==(const FileState&) const = default;
};

// Failure messages show a file's size, time and first bytes, not all of it.
void PrintTo(const FileState& state, std::ostream* out);

// The real `updater` program, copied into a fresh program folder with its
// updater.ini, run as a child process against the real test FTP server that
// serves a release published by mkrelease's library.
//
// Every run's output is checked for the account's password and for
// sanitizer reports.
class UpdaterE2eTest : public ::testing::Test {
public:
    UpdaterE2eTest();
    ~UpdaterE2eTest() override;

    static constexpr std::time_t kOldTime = 1110200709;  // 2005-03-07
    static constexpr std::time_t kNewTime = 1262347509;  // 2010-01-01
    static constexpr const char* kPassword = "Tajne-Hasło-e2e-51";
    // How long a run may take before it counts as hung: generous, since a
    // run under wine on a loaded machine can take many seconds to start.
    static constexpr auto kRunLimit = std::chrono::seconds(60);

    // The program folder below the temporary root, made with the updater in
    // it; call before anything else that touches it.
    void makeProgramFolder(const std::string& name = "program");

    // Starts the FTP server (with the account's password) and publishes the
    // release folder on it. Throttled and silent servers take options.
    void startServer(testing::FtpServerOptions options = {});
    void publishRelease();
    // Starts the test web server and publishes the release folder below
    // `folder` of what it serves ("" for its root, or "pub/aktualizacje").
    void startWebServer(testing::WebServerOptions options = {}, const std::string& folder = "");
    // updater.ini for the web server: scheme, host, port, cafile and the
    // time-out, then `more` as it stands.
    void writeSettingsForWebServer(const std::string& more = "") const;

    // updater.ini: the given text as it stands, or the server's account.
    void writeSettings(const std::string& text) const;
    void writeSettingsForServer(int port = 0) const;

    // A file below the program or release folder (folders made as needed).
    void writeProgramFile(const std::string& name, const std::string& data, std::time_t mtime = kOldTime) const;
    void writeReleaseFile(const std::string& name, const std::string& data, std::time_t mtime = kNewTime) const;
    void writeProgramClient(test::FileVersion version, std::time_t mtime = kOldTime) const;
    void writeReleaseClient(test::FileVersion version, std::time_t mtime = kNewTime) const;

    // The usual update: a program at 6.1.0.25 with a help file, an unchanged
    // data file and a scratch file; release 6.1.0.26 changes the client and
    // the help file, adds the release notes and a file with a Polish name in
    // the data sub-folder. Published on the test server, with the settings.
    void prepareUsualUpdate();
    // Its program and release folders alone.
    void writeUsualFiles() const;
    // Checks the program folder after the usual update has completed.
    void expectUsualUpdateDone() const;

    // Runs the updater in the program folder to its end (at most kRunLimit).
    ProcessOutcome runUpdater(const std::vector<std::string>& arguments);
    // Starts it, for a test that acts while it runs; end it with finish().
    // A `launcher` (a command and its options, such as strace's) runs it.
    std::unique_ptr<UpdaterProcess> startUpdater(const std::vector<std::string>& arguments,
                                                 const std::vector<std::string>& launcher = {}) const;
    ProcessOutcome finish(UpdaterProcess& process, std::chrono::milliseconds limit = kRunLimit);

    // Makes a file or folder of the program folder immutable (chattr +i), so
    // that not even root can delete, rename or write into it; the flag is
    // cleared again at the end of the test. Returns false when the file
    // system or the process's capabilities do not allow it.
    bool makeImmutable(const std::string& name);
    void clearImmutable(const std::string& name);

    // Every regular file below the program folder by relative path, leaving
    // out the named top-level folders.
    std::map<std::string, FileState> programFiles(const std::vector<std::string>& skip = {"upd", "backup"}) const;
    // The regular files below a folder of the program folder (relative to it).
    std::vector<std::string> filesBelow(const std::string& folder) const;
    std::string readProgramFile(const std::string& name) const;
    std::string readReleaseFile(const std::string& name) const;

    // The lines of `text` that start with `prefix`, without the prefix.
    static std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix);
    static std::vector<std::string> lines(const std::string& text);
    // One unattended box line as the updater prints it (without the newline);
    // `text` is given as it stands inside the JSON string, escapes written out.
    static std::string boxLine(const std::string& kind, const std::string& title, const std::string& text);

    test::TempFolder temp_{"updater-e2e"};
    std::string root_ = temp_.root();
    std::string program_;
    // The program under test, as a derived fixture may set it before
    // makeProgramFolder: the binary copied into the program folder, its name
    // there, and what starts it (nothing: the binary itself; the Windows
    // build runs under wine).
    std::string binary_ = kLinuxUpdater;
    std::string programName_ = "updater";
    std::vector<std::string> runner_;
    // Variables ("NAME=value") the updater gets beside a clean environment.
    std::vector<std::string> environment_;
    static const char* const kLinuxUpdater;
    std::string release_ = root_ + "/release";
    std::unique_ptr<testing::FtpServerFixture> server_;
    std::unique_ptr<testing::WebServerFixture> web_;

private:
    std::vector<std::string> immutable_;
};

}  // namespace updater::e2e

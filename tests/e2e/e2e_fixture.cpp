/*
 * Builds what an end-to-end test of the updater needs and runs the program there as a child
 * process. A release folder and a program folder lie below one temporary root; the release is
 * published to an FTP or web server, and the program folder gets a copy of the updater and its
 * updater.ini. The order matters: the program folder comes before its files and settings, the
 * release files before publishing, and a server before the settings that take its port. After a
 * run, finish() applies the shared checks, and the snapshot and line helpers turn folders and
 * output into values to compare.
 */
#include "e2e_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "file_content.h"
#include "immutable_flag.h"
#include "publisher.h"

namespace updater::e2e {
namespace {

namespace fs = std::filesystem;

// The file's bytes, or a text that names it as missing: a comparison of two
// missing files fails.
std::string readFileAt(const fs::path& path)
{
    // The text carries the path, so a file missing from both the program and the release folder
    // gives two different texts. In finish() a log that was never made simply holds no password.
    if (!fs::exists(path))
        return "(missing " + path.string() + ")";
    return test::readFile(path);
}

}  // namespace

void PrintTo(const FileState& state, std::ostream* out)
{
    std::string start;
    // Bytes from 0x80 up become dots whether char is signed or not: as negative values they fail
    // the first test, as positive ones the second.
    for (const char c : state.data.substr(0, 24))
        start += (c >= 0x20 && c < 0x7f) ? c : '.';
    *out << "{" << state.data.size() << " bytes \"" << start << (state.data.size() > 24 ? "...\"" : "\"")
         << ", mtime " << state.mtime << "}";
}

const char* const UpdaterE2eTest::kLinuxUpdater = UPDATER_BINARY;

UpdaterE2eTest::UpdaterE2eTest()
{
    // program_ stays empty until makeProgramFolder, and finish() uses that to tell whether there
    // is a log to read.
    fs::create_directories(release_);
}

UpdaterE2eTest::~UpdaterE2eTest()
{
    // The flags go first, while the temporary folder still stands: temp_ is destroyed after this
    // body, and an immutable file could not be deleted with it.
    for (const std::string& name : immutable_)
        test::setImmutable(program_ + "/" + name, false);
    server_.reset();
    web_.reset();
}

// binary_ and programName_ are read here, so a derived fixture sets them first. A second call
// needs another name, since copy_file refuses to overwrite, and it moves program_ to the new
// folder.
void UpdaterE2eTest::makeProgramFolder(const std::string& name)
{
    program_ = root_ + "/" + name;
    fs::create_directories(program_);
    // The program folder is the folder of the running executable itself.
    fs::copy_file(binary_, program_ + "/" + programName_);
}

void UpdaterE2eTest::startServer(testing::FtpServerOptions options)
{
    // Overrides whatever password the caller's options hold, so that writeSettingsForServer and
    // the searches in finish() use the same one.
    options.password = kPassword;
    server_ = std::make_unique<testing::FtpServerFixture>(options);
}

void UpdaterE2eTest::publishRelease()
{
    std::ostringstream log;
    // The qualifier picks the library's function; unqualified, the name would find this method.
    // server_ must be running by now.
    updater::publishRelease(release_, server_->home(), log);
}

void UpdaterE2eTest::startWebServer(testing::WebServerOptions options, const std::string& folder)
{
    web_ = std::make_unique<testing::WebServerFixture>(options);
    std::ostringstream log;
    const std::string home = folder.empty() ? web_->home() : web_->home() + "/" + folder;
    fs::create_directories(home);
    updater::publishRelease(release_, home, log);
}

void UpdaterE2eTest::writeSettingsForWebServer(const std::string& more) const
{
    // `more` follows the timeout line and so still belongs to [connection]; it may add keys there
    // or open a section of its own, such as [security].
    writeSettings("[connection]\n"
                  "scheme = https\n"
                  "host = 127.0.0.1\n"
                  "port = " + std::to_string(web_->port()) + "\n"
                  "cafile = " + web_->caFile() + "\n"
                  "timeout = 5\n" + more);
}

void UpdaterE2eTest::writeSettings(const std::string& text) const
{
    test::writeFile(program_ + "/updater.ini", text, kOldTime);
    chmod((program_ + "/updater.ini").c_str(), 0600);
}

void UpdaterE2eTest::writeSettingsForServer(int port) const
{
    // With port 0 the started server supplies the port. A port passed in lets a test write
    // settings with no server at all, and the user name is then the fixed one.
    writeSettings("[connection]\n"
                  "host = 127.0.0.1\n"
                  "port = " + std::to_string(port != 0 ? port : server_->port()) + "\n"
                  "user = " + (server_ ? server_->user() : std::string("Skarvel")) + "\n"
                  "password = " + kPassword + "\n"
                  "timeout = 5\n");
}

void UpdaterE2eTest::writeProgramFile(const std::string& name, const std::string& data, std::time_t mtime) const
{
    test::writeFile(fs::path(program_) / name, data, mtime);
}

void UpdaterE2eTest::writeReleaseFile(const std::string& name, const std::string& data, std::time_t mtime) const
{
    test::writeFile(fs::path(release_) / name, data, mtime);
}

void UpdaterE2eTest::writeProgramClient(test::FileVersion version, std::time_t mtime) const
{
    test::writePeFile(program_ + "/klient.exe", {version});
    test::setFileTime(program_ + "/klient.exe", mtime);
}

void UpdaterE2eTest::writeReleaseClient(test::FileVersion version, std::time_t mtime) const
{
    test::writePeFile(release_ + "/klient.exe", {version});
    test::setFileTime(release_ + "/klient.exe", mtime);
}

void UpdaterE2eTest::prepareUsualUpdate()
{
    writeUsualFiles();
    startServer();
    publishRelease();
    writeSettingsForServer();
}

void UpdaterE2eTest::expectUsualUpdateDone() const
{
    for (const char* name : {"klient.exe", "pomoc.txt", "wersje.txt", "dane/wzór.txt"})
        EXPECT_TRUE(readProgramFile(name) == readReleaseFile(name)) << name << " differs from the release";
    // temp/raport.tmp was there before the update, so an empty temp shows that the clean-up ran. A
    // folder that does not exist also counts as empty.
    EXPECT_EQ(filesBelow("upd"), std::vector<std::string>{});
    EXPECT_EQ(filesBelow("temp"), std::vector<std::string>{});
}

void UpdaterE2eTest::writeUsualFiles() const
{
    writeProgramClient({6, 1, 0, 25});
    writeProgramFile("pomoc.txt", "Pomoc programu Klient, wersja 6.1.0.25\r\n");
    writeProgramFile("dane/cennik.csv", "cennik;2026\r\n");
    writeProgramFile("temp/raport.tmp", "plik roboczy");

    writeReleaseClient({6, 1, 0, 26});
    writeReleaseFile("pomoc.txt", "Pomoc programu Klient, wersja 6.1.0.26\r\nNowość: eksport.\r\n");
    // Same bytes and same time as the program's copy; the default kNewTime would give it a newer
    // date.
    writeReleaseFile("dane/cennik.csv", "cennik;2026\r\n", kOldTime);  // unchanged
    writeReleaseFile("wersje.txt", "Wersja 6.1.0.26\r\n- eksport do pliku\r\n");
    writeReleaseFile("dane/wzór.txt", "Wzór raportu\r\n");
}

ProcessOutcome UpdaterE2eTest::runUpdater(const std::vector<std::string>& arguments)
{
    const auto process = startUpdater(arguments);
    return finish(*process);
}

std::unique_ptr<UpdaterProcess> UpdaterE2eTest::startUpdater(const std::vector<std::string>& arguments,
                                                             const std::vector<std::string>& launcher) const
{
    // runner_ and the program form one command, whose first word is executed and whose rest goes
    // before the arguments. With a launcher {"strace", "-f"}, strace is executed and gets -f, the
    // runner if there is one, the program, then the arguments.
    std::vector<std::string> command = runner_;
    command.push_back(program_ + "/" + programName_);
    if (launcher.empty()) {
        std::vector<std::string> all(command.begin() + 1, command.end());
        all.insert(all.end(), arguments.begin(), arguments.end());
        return std::make_unique<UpdaterProcess>(command.front(), all, cleanEnvironment(environment_));
    }
    std::vector<std::string> all(launcher.begin() + 1, launcher.end());
    all.insert(all.end(), command.begin(), command.end());
    all.insert(all.end(), arguments.begin(), arguments.end());
    // LeakSanitizer cannot work under a tracer and would fail the program at
    // its end; the leak check is left to the runs that are not traced.
    std::vector<std::string> environment = cleanEnvironment(environment_);
    bool asanOptions = false;
    for (std::string& variable : environment) {
        if (variable.rfind("ASAN_OPTIONS=", 0) == 0) {
            // Appended to keep the options already there; a second ASAN_OPTIONS entry could go
            // unread.
            variable += ":detect_leaks=0";
            asanOptions = true;
        }
    }
    if (!asanOptions)
        environment.push_back("ASAN_OPTIONS=detect_leaks=0");
    return std::make_unique<UpdaterProcess>(launcher.front(), all, environment);
}

ProcessOutcome UpdaterE2eTest::finish(UpdaterProcess& process, std::chrono::milliseconds limit)
{
    ProcessOutcome outcome = process.finish(limit);
    EXPECT_FALSE(outcome.hung) << "the updater did not end; its standard error:\n" << outcome.err;
    EXPECT_EQ(outcome.signal, 0) << "the updater died of a signal; its standard error:\n" << outcome.err;
    EXPECT_EQ(outcome.out.find(kPassword), std::string::npos) << "the password on standard output";
    EXPECT_EQ(outcome.err.find(kPassword), std::string::npos) << "the password on standard error";
    // In a sanitizer build a report may end the program with the very status
    // a test expects; its text gives it away.
    for (const char* report : {"Sanitizer", "runtime error:"})
        EXPECT_EQ(outcome.err.find(report), std::string::npos) << "a sanitizer report:\n" << outcome.err;
    if (!program_.empty()) {
        EXPECT_EQ(readFileAt(program_ + "/updater.log").find(kPassword), std::string::npos) << "the password in the log";
    }
    return outcome;
}

bool UpdaterE2eTest::makeImmutable(const std::string& name)
{
    if (!test::setImmutable(program_ + "/" + name, true))
        return false;
    immutable_.push_back(name);
    return true;
}

void UpdaterE2eTest::clearImmutable(const std::string& name)
{
    test::setImmutable(program_ + "/" + name, false);
    immutable_.erase(std::remove(immutable_.begin(), immutable_.end(), name), immutable_.end());
}

std::map<std::string, FileState> UpdaterE2eTest::programFiles(const std::vector<std::string>& skip) const
{
    std::map<std::string, FileState> files;
    for (auto it = fs::recursive_directory_iterator(program_); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = fs::relative(it->path(), program_).string();
        // Depth 0 limits the skip to top-level folders: upd is left out, dane/upd would be kept.
        // Without disable_recursion_pending, the loop would still step into the folder after
        // continue.
        if (it.depth() == 0 && it->is_directory() &&
            std::find(skip.begin(), skip.end(), relative) != skip.end()) {
            it.disable_recursion_pending();
            continue;
        }
        // The updater itself, its lock file and its log, which stay once
        // made, are not the program's files.
        if (!it->is_regular_file() || relative == "updater" || relative == "updater.lock" ||
            relative.rfind("updater.log", 0) == 0)
            continue;
        struct stat facts {};
        stat(it->path().c_str(), &facts);
        files[relative] = {readFileAt(it->path()), facts.st_mtime};
    }
    return files;
}

std::vector<std::string> UpdaterE2eTest::filesBelow(const std::string& folder) const
{
    std::vector<std::string> files;
    const fs::path base = fs::path(program_) / folder;
    if (!fs::exists(base))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(base))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), base).string());
    std::sort(files.begin(), files.end());
    return files;
}

std::string UpdaterE2eTest::readProgramFile(const std::string& name) const
{
    return readFileAt(fs::path(program_) / name);
}

std::string UpdaterE2eTest::readReleaseFile(const std::string& name) const
{
    return readFileAt(fs::path(release_) / name);
}

std::vector<std::string> UpdaterE2eTest::lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    // A closing newline adds no empty last line, and empty text gives an empty list.
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

std::vector<std::string> UpdaterE2eTest::linesStartingWith(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> result;
    // rfind from position 0 matches at the start alone: "detail: x" with the prefix "detail: "
    // gives "x".
    for (const std::string& line : lines(text))
        if (line.rfind(prefix, 0) == 0)
            result.push_back(line.substr(prefix.size()));
    return result;
}

std::string UpdaterE2eTest::boxLine(const std::string& kind, const std::string& title, const std::string& text)
{
    // Nothing is escaped here, and the order of the keys counts, because tests compare the line as
    // text.
    return R"({"kind":")" + kind + R"(","title":")" + title + R"(","text":")" + text + R"("})";
}

}  // namespace updater::e2e

// mkrelease.exe, the Windows build, run under wine beside the Linux
// mkrelease: the same source folder (a program with a version, a sub-folder,
// a Polish name, a January and a July file), the same key and sequence, in
// the same zone, publish the same bytes, and refuse with the same words.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "ed25519.h"
#include "pe_fixture.h"
#include "random_bytes.h"
#include "release_check.h"
#include "release_crypto.h"
#include "release_name.h"
#include "sha256.h"
#include "temp_folder.h"
#include "updater_process.h"
#include "zip_extractor.h"

namespace updater::e2e {
namespace {

namespace fs = std::filesystem;

// 2026-01-15 12:00:01 in Poland (winter time, an odd second) and
// 2025-07-15 12:00:00 (summer time).
constexpr std::time_t kJanuary = 1768474801;
// The two times lie on either side of the clock change, at UTC+1 and UTC+2, so a conversion to
// local time with one fixed offset would be an hour wrong for one of them.
constexpr std::time_t kJuly = 1752573600;

// An unreadable file marks the test as failed but does not stop it: the caller gets an empty
// string and goes on.
std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The time is set last, since writing the bytes would change it. The stream is a temporary, closed
// at the end of its own statement, so nothing is left to flush after utimensat. The fixed mode
// makes the file independent of the umask.
void writeFile(const fs::path& path, const std::string& bytes, std::time_t modified)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, fs::perms(0644));
    const struct timespec times[2] = {{modified, 0}, {modified, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Every file below `root` with its bytes, by relative path.
std::map<std::string, std::string> treeBytes(const fs::path& root)
{
    // The map keeps the paths sorted, so two trees can be compared name by name whatever order the
    // directories are walked in. Folders are not entered themselves, so an empty one goes
    // unnoticed.
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            tree[entry.path().lexically_relative(root).string()] = readBytes(entry.path());
    return tree;
}

// One system's mkrelease: how it is started.
struct Publisher {
    // Also the key of the outcome map and the end of the output folder's name, as in "out-Linux".
    std::string name;
    // The first word is the program to start, so the list must not be empty; the others go before
    // the arguments of each run.
    std::vector<std::string> command;
};

const Publisher kLinux{"Linux", {LINUX_MKRELEASE}};
const Publisher kWindows{"Windows", {WINE_LOADER, WINDOWS_MKRELEASE}};

// Runs one system's mkrelease in Poland's zone.
ProcessOutcome run(const Publisher& publisher, const std::vector<std::string>& arguments)
{
    // For kWindows the program is WINE_LOADER and the words begin with WINDOWS_MKRELEASE; for
    // kLinux nothing precedes the arguments.
    std::vector<std::string> words(publisher.command.begin() + 1, publisher.command.end());
    words.insert(words.end(), arguments.begin(), arguments.end());
    // WINEDEBUG=-all silences wine's own debug messages, which would otherwise mix with
    // mkrelease's standard error and spoil the comparisons of it.
    UpdaterProcess process(publisher.command.front(), words,
                           cleanEnvironment({"TZ=Europe/Warsaw", "LANG=C.UTF-8", "WINEDEBUG=-all"}));
    return process.finish(std::chrono::seconds(120));
}

class MkreleaseOnBothSystems : public ::testing::Test {
protected:
    MkreleaseOnBothSystems()
    {
        fs::create_directories(source_);
        test::PeSpec client;
        client.version = {6, 1, 0, 26};
        test::writePeFile((source_ / "klient.exe").string(), client);
        // Rewrites the same bytes to give the file the mode and time the others get from
        // writeFile. The old content is read completely before the file is opened for writing.
        writeFile(source_ / "klient.exe", readBytes(source_ / "klient.exe"), kJanuary);
        writeFile(source_ / "Dane" / "cennik.csv", "kod;cena\n1;2,50\n", kJuly);
        writeFile(source_ / "Dane" / "Wzór umowy.txt", "Zażółć gęślą jaźń\n", kJanuary);
        writeFile(source_ / "wersje.txt", test::randomBytes(200000, 7), kJuly);
    }

    // The order of these members counts: root_ is taken from temp_ and source_ from root_, and all
    // three are ready before the constructor's body fills the folder.
    test::TempFolder temp_{"mkrelease-compare", "/tmp"};
    fs::path root_ = temp_.root();
    fs::path source_ = root_ / "Źródło";
};

TEST_F(MkreleaseOnBothSystems, PublishTheSameBytesSignedWithTheSameKey)
{
    const std::string key = (root_ / "maker.pem").string();
    const ProcessOutcome made = run(kLinux, {"keygen", key});
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    // An Ed25519 public key has 32 bytes, which base64 writes as 11 groups of 4, so 44 characters;
    // what follows them in the output is left out.
    const auto publicKey = publicKeyFromBase64(made.out.substr(0, 44));
    ASSERT_TRUE(publicKey.has_value()) << made.out;

    std::map<std::string, ProcessOutcome> outcomes;
    for (const Publisher& publisher : {kLinux, kWindows}) {
        const fs::path out = root_ / ("out-" + publisher.name);
        outcomes[publisher.name] =
            run(publisher, {"--key", key, "--sequence", "20260115120001", source_.string(), out.string()});
        ASSERT_EQ(outcomes[publisher.name].exitStatus, 0) << publisher.name << ": " << outcomes[publisher.name].err;
    }
    EXPECT_EQ(outcomes["Windows"].err, outcomes["Linux"].err) << "the progress lines";

    EXPECT_EQ(readBytes(root_ / "out-Windows/qv_1/info.dat"), readBytes(root_ / "out-Linux/qv_1/info.dat"));
    // Ed25519 signatures are deterministic: the same key and message give the same bytes, so the
    // signatures can be compared directly.
    EXPECT_EQ(readBytes(root_ / "out-Windows/qv_1/info.sig"), readBytes(root_ / "out-Linux/qv_1/info.sig"));
    const auto linuxTree = treeBytes(root_ / "out-Linux");
    const auto windowsTree = treeBytes(root_ / "out-Windows");
    std::vector<std::string> linuxNames;
    std::vector<std::string> windowsNames;
    for (const auto& [path, bytes] : linuxTree)
        linuxNames.push_back(path);
    for (const auto& [path, bytes] : windowsTree)
        windowsNames.push_back(path);
    // Names come before contents: this finds a file that only the Windows release has, which the
    // loop below would miss, and stops before at() could throw for one it lacks.
    ASSERT_EQ(windowsNames, linuxNames);
    // EXPECT_TRUE on the comparison, rather than EXPECT_EQ, keeps whole binary files out of a
    // failure message.
    for (const auto& [path, bytes] : linuxTree)
        EXPECT_TRUE(windowsTree.at(path) == bytes) << path << " differs";

    // The Windows release as a client takes it: the statement holds for it,
    // and each archive unpacks to its file as it is in the source folder.
    const OpenSslSignatureVerifier verifier;
    const fs::path release = root_ / "out-Windows" / "qv_1";
    // The fingerprint is computed from the published info.dat, and the only key passed is the one
    // keygen printed, so both must agree with info.sig.
    EXPECT_NO_THROW(checkReleaseStatement(readBytes(release / "info.sig"), {*publicKey}, verifier,
                                          std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()),
                                          std::nullopt, fingerprintFile((release / "info.dat").string())));
    // Each path is a list of its parts; archivePath turns it into the archive's place in the
    // release, memberName into the file's place below a folder.
    const RelativePath files[] = {{"klient.exe"}, {"Dane", "cennik.csv"}, {"Dane", "Wzór umowy.txt"}, {"wersje.txt"}};
    fs::create_directories(root_ / "client");
    for (const RelativePath& file : files) {
        const std::string archive = archivePath(file);
        ZipExtractor unzip;
        const UnzipResult result = unzip.extract((release / archive).string(), (root_ / "client").string() + "/");
        ASSERT_TRUE(result.extracted()) << archive << ": " << result.message;
        EXPECT_TRUE(readBytes(root_ / "client" / memberName(file)) == readBytes(source_ / memberName(file)))
            << memberName(file);
    }
}

// One file that makes both systems refuse the source folder; `file` is relative to that folder.
struct Refusal {
    const char* what;
    std::string file;
    std::time_t modified;
};

// GoogleTest finds this by its name and prints the case's label instead of the struct's raw bytes.
void PrintTo(const Refusal& refusal, std::ostream* os) { *os << refusal.what; }

class RefusedOnBothSystems : public MkreleaseOnBothSystems, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedOnBothSystems, WithTheSameWords)
{
    // The bad file joins the four good ones from the fixture, so it alone separates this folder
    // from the one that publishes.
    writeFile(source_ / GetParam().file, "x", GetParam().modified);
    const ProcessOutcome onLinux = run(kLinux, {source_.string(), (root_ / "out-Linux").string()});
    const ProcessOutcome onWindows = run(kWindows, {source_.string(), (root_ / "out-Windows").string()});
    EXPECT_EQ(onLinux.exitStatus, 1) << onLinux.err;
    EXPECT_EQ(onWindows.exitStatus, 1) << onWindows.err;
    EXPECT_EQ(onWindows.err, onLinux.err);
    // A refused run must not leave even an empty output folder.
    EXPECT_FALSE(fs::exists(root_ / "out-Windows"));
}

// Each case has a single fault. The time is 11 hours short of 1980 in Poland, where the dates a
// zip entry can hold begin, and its name is plain ASCII; the Japanese name has no form in
// Windows-1250, unlike "Wzór umowy.txt", and its time is the ordinary July one. The labels become
// test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sources, RefusedOnBothSystems,
                         ::testing::Values(
                             // 1979-12-31 12:00:00 UTC, 13:00:00 in Poland's winter time.
                             Refusal{"ModifiedBefore1980", "Dane/stary.txt", 315489600},
                             Refusal{"NameWithoutAWindows1250Form", "Dane/日本.txt", kJuly}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace updater::e2e

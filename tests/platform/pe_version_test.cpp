/*
 * Checks how the version text is read from executables that the fixture builds byte by byte in a
 * temporary folder. Most tests make an image with makePe, optionally damage, cut or alter it, and
 * pass it through versionOf, which writes it to a new file and reads it back. Three outcomes are
 * kept apart: four numbers for a valid file, an empty text for a file without a readable version,
 * and a RunError for a path that cannot be read as a file.
 */
#include "pe_version.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "pe_fixture.h"
#include "run_error.h"
#include "temp_folder.h"

namespace updater {
namespace {

using test::FileVersion;
using test::PeDamage;
using test::PeFormat;
using test::PeSpec;
using ::testing::AnyOf;
using ::testing::Eq;
using ::testing::MatchesRegex;

// A fresh folder for each test's files, removed afterwards.
class PeFolder : public test::TempFolder {
public:
    PeFolder() : TempFolder("pe-version-test") {}

    std::string file(const std::string& name) const { return path(name); }

    // A name not used before in this folder.
    std::string newFile() { return file("klient" + std::to_string(++created_) + ".exe"); }

private:
    // Incremented before use, so the first name is klient1.exe.
    int created_ = 0;
};

// The version the reader finds in `bytes` written to a file. Each call writes
// a new file: rewriting one in place makes the file system flush it on close.
std::string versionOf(PeFolder& folder, const std::vector<unsigned char>& bytes)
{
    // The file is deleted as soon as it has been read, since some tests call this thousands of
    // times. If the reader throws, the file stays until the folder itself is removed.
    const std::string path = folder.newFile();
    test::writeFileBytes(path, bytes);
    std::string version = fileVersionText(path);
    std::filesystem::remove(path);
    return version;
}

// Becomes part of test names, which GoogleTest limits to letters, digits and underscores.
std::string formatName(PeFormat format)
{
    return format == PeFormat::Pe32 ? "Pe32" : "Pe32Plus";
}

// --- Valid files ---------------------------------------------------------

struct VersionCase {
    FileVersion version;
    PeFormat format;
    bool otherResources;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter; without it
// the structure would be printed as raw bytes.
void PrintTo(const VersionCase& c, std::ostream* out)
{
    *out << c.expected;
}

class ReadsFileVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(ReadsFileVersion, AsFourDecimalNumbers)
{
    const VersionCase& c = GetParam();
    PeFolder folder;
    const std::vector<unsigned char> bytes =
        test::makePe({c.version, c.format, PeDamage::None, c.otherResources, 0});
    EXPECT_EQ(versionOf(folder, bytes), c.expected);
}

// 65535 is the largest value a 16-bit half can hold. 40000 would turn into -25536 if a half were
// read as signed, and 256 would become 1 if its two bytes were swapped.
INSTANTIATE_TEST_SUITE_P(
    Versions, ReadsFileVersion,
    ::testing::Values(
        VersionCase{{6, 1, 0, 25}, PeFormat::Pe32, false, "6.1.0.25"},
        VersionCase{{6, 1, 0, 25}, PeFormat::Pe32Plus, false, "6.1.0.25"},
        VersionCase{{0, 0, 0, 0}, PeFormat::Pe32, false, "0.0.0.0"},
        VersionCase{{65535, 65535, 65535, 65535}, PeFormat::Pe32, false, "65535.65535.65535.65535"},
        VersionCase{{65535, 65535, 65535, 65535}, PeFormat::Pe32Plus, false, "65535.65535.65535.65535"},
        VersionCase{{1, 3, 0, 10}, PeFormat::Pe32, false, "1.3.0.10"},
        // Each number from its own half of the two 32-bit words.
        VersionCase{{1, 2, 3, 4}, PeFormat::Pe32, false, "1.2.3.4"},
        VersionCase{{40000, 7, 256, 1}, PeFormat::Pe32, false, "40000.7.256.1"},
        // RT_VERSION found among named and numbered types before and after it.
        VersionCase{{6, 1, 0, 25}, PeFormat::Pe32, true, "6.1.0.25"},
        VersionCase{{10, 12, 3, 4}, PeFormat::Pe32Plus, true, "10.12.3.4"}),
    [](const auto& info) {
        const VersionCase& c = info.param;
        return formatName(c.format) + (c.otherResources ? "Mixed" : "") + "_"
            + std::to_string(c.version[0]) + "_" + std::to_string(c.version[1]) + "_"
            + std::to_string(c.version[2]) + "_" + std::to_string(c.version[3]);
    });

TEST(PeVersion, OverlayAfterTheImageDoesNotMatter)
{
    PeFolder folder;
    const std::string path = folder.file("klient.exe");
    // The last value adds 3 MiB behind the image.
    test::writePeFile(path, {{6, 1, 0, 25}, PeFormat::Pe32, PeDamage::None, false, 3 << 20});
    EXPECT_EQ(fileVersionText(path), "6.1.0.25");
}

TEST(PeVersion, ReadsAFileLargerThanFourGigabytesWithoutLoadingIt)
{
    PeFolder folder;
    const std::string path = folder.file("klient.exe");
    // The valid image is written first and then extended by truncate, which leaves its bytes in
    // place. The size is computed in off_t because 5 shifted left by 30 does not fit in a 32-bit
    // int; the result also exceeds what a 32-bit offset can hold.
    test::writePeFile(path, {{6, 1, 0, 25}, PeFormat::Pe32, PeDamage::None, false, 0});
    // A sparse tail: loading the file whole would not fit this test's memory.
    if (::truncate(path.c_str(), (off_t{5} << 30)) != 0)
        GTEST_SKIP() << "no sparse 5 GiB file here";
    EXPECT_EQ(fileVersionText(path), "6.1.0.25");
}

// --- Files without a readable version ------------------------------------

struct DamageCase {
    PeDamage damage;
    PeFormat format;
};

void PrintTo(const DamageCase& c, std::ostream* out)
{
    *out << test::peDamageName(c.damage);
}

class DamagedFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFile, HasEmptyVersion)
{
    PeFolder folder;
    // The version itself is a valid one, so an empty result comes from the damage and not from the
    // numbers.
    const PeSpec spec{{6, 1, 0, 25}, GetParam().format, GetParam().damage, false, 0};
    EXPECT_EQ(versionOf(folder, test::makePe(spec)), "");
}

// Pairs each kind of damage with both formats, so a kind added to allPeDamages is tested without a
// change here.
std::vector<DamageCase> damageCases()
{
    std::vector<DamageCase> cases;
    for (PeFormat format : {PeFormat::Pe32, PeFormat::Pe32Plus}) {
        for (PeDamage damage : test::allPeDamages())
            cases.push_back({damage, format});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedFile, ::testing::ValuesIn(damageCases()), [](const auto& info) {
    return formatName(info.param.format) + "_" + test::peDamageName(info.param.damage);
});

TEST(PeVersion, EmptyFileHasEmptyVersion)
{
    PeFolder folder;
    EXPECT_EQ(versionOf(folder, {}), "");
}

// Every cut before the end of the version block loses the version (the data
// entry's whole range must be in the file); every cut after it keeps it.
TEST(PeVersion, TruncatedFileHasVersionOnlyWhenTheVersionBlockIsWhole)
{
    PeFolder folder;
    for (PeFormat format : {PeFormat::Pe32, PeFormat::Pe32Plus}) {
        const PeSpec spec{{6, 1, 0, 25}, format, PeDamage::None, true, 0};
        const std::vector<unsigned char> whole = test::makePe(spec);
        const std::size_t blockEnd = test::peLayout(spec).versionBlockEnd;
        // With a block end of 0 every cut would count as whole, and the test would no longer say
        // where the boundary lies.
        ASSERT_GT(blockEnd, 0u);
        // Runs up to and including the full length. A cut to blockEnd - 1 bytes must give an empty
        // text and a cut to blockEnd bytes the version.
        for (std::size_t length = 0; length <= whole.size(); ++length) {
            const std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<long>(length));
            EXPECT_EQ(versionOf(folder, cut), length >= blockEnd ? "6.1.0.25" : "")
                << formatName(format) << " cut to " << length << " bytes";
        }
    }
}

// Changed bytes anywhere in the image: the reader either finds a version or
// none, never reads outside the file (checked under AddressSanitizer) and
// never hangs. Deterministic: every position, then a seeded random walk.
TEST(PeVersion, ChangedBytesNeverBreakTheReader)
{
    PeFolder folder;
    // A changed byte may fall in the version, in a structure leading to it or in neither, so the
    // exact text is not predicted; its form is.
    const auto result = AnyOf(Eq(""), MatchesRegex("[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+"));
    for (PeFormat format : {PeFormat::Pe32, PeFormat::Pe32Plus}) {
        const std::vector<unsigned char> valid =
            test::makePe({{6, 1, 0, 25}, format, PeDamage::None, true, 0});
        for (std::size_t at = 0; at < valid.size(); ++at) {
            // Flips all bits, flips the lowest bit, then tries three fixed values. A byte of 0x4D
            // becomes 0xB2, 0x4C, 0x00, 0x80 and 0xFF. Where a fixed value equals the original the
            // image is unchanged, which the matcher accepts too.
            for (unsigned char value : {std::uint8_t(valid[at] ^ 0xFF), std::uint8_t(valid[at] ^ 0x01),
                                        std::uint8_t(0x00), std::uint8_t(0x80), std::uint8_t(0xFF)}) {
                std::vector<unsigned char> changed = valid;
                changed[at] = value;
                EXPECT_THAT(versionOf(folder, changed), result) << "byte " << at << " set to " << int(value);
            }
        }
        // Created anew for each format with the same seed, so a failing round number leads back to
        // the same changes on the next run.
        std::mt19937 random(20050307);
        for (int round = 0; round < 1500; ++round) {
            std::vector<unsigned char> changed = valid;
            const unsigned count = 1 + random() % 8;
            for (unsigned i = 0; i < count; ++i)
                changed[random() % changed.size()] = static_cast<unsigned char>(random());
            // Drops 0 to 63 bytes from the end, after 1 to 8 bytes were overwritten. The image
            // must be at least 63 bytes long, or the unsigned subtraction would wrap.
            changed.resize(changed.size() - random() % 64);
            EXPECT_THAT(versionOf(folder, changed), result) << "round " << round;
        }
    }
}

// --- Files that cannot be read -------------------------------------------

struct UnreadableCase {
    std::string name;
    std::string path;  // inside the test's folder, which holds "file" and "folder"
    ErrorNumber expected;
};

void PrintTo(const UnreadableCase& c, std::ostream* out)
{
    *out << c.path;
}

class UnreadablePath : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadablePath, RaisesRunError)
{
    PeFolder folder;
    // Both entries exist for every case, so that one path can go through a regular file and
    // another can name a folder.
    test::writePeFile(folder.file("file"), PeSpec{});
    std::filesystem::create_directory(folder.file("folder"));
    const std::string path = folder.file(GetParam().path);
    try {
        fileVersionText(path);
        FAIL() << "no error for " << path;
    } catch (const RunError& error) {
        EXPECT_EQ(error.number(), GetParam().expected) << error.what();
        EXPECT_THAT(error.what(), ::testing::HasSubstr(path));
    }
}

// A missing folder on the way gives the same number as a missing file, while a regular file
// standing where a folder is needed gives PathNotFound.
INSTANTIATE_TEST_SUITE_P(
    Paths, UnreadablePath,
    ::testing::Values(UnreadableCase{"MissingFile", "missing.exe", ErrorNumber::FileNotFound},
                      UnreadableCase{"MissingFolder", "missing/klient.exe", ErrorNumber::FileNotFound},
                      UnreadableCase{"FileAsFolder", "file/klient.exe", ErrorNumber::PathNotFound},
                      UnreadableCase{"Folder", "folder", ErrorNumber::PathFileAccess}),
    [](const auto& info) { return info.param.name; });

TEST(PeVersion, NamedPipeRaisesRunErrorWithoutWaiting)
{
    PeFolder folder;
    const std::string path = folder.file("pipe");
    // Opening a pipe for reading normally waits until something opens it for writing. Nothing does
    // so here, so a reader that waited would hang the test.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_THROW(fileVersionText(path), RunError);
}

}  // namespace
}  // namespace updater

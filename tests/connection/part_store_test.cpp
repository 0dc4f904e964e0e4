// The folder of kept parts: which part a later attempt may continue, and
// what the clean-up at the start of the downloads deletes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "part_store.h"
#include "temp_folder.h"

namespace updater {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

constexpr std::int64_t kNow = 1767225600;
const std::string kRemote = "ftp://127.0.0.1:21/qv_1/klient.exe.zip";
const std::string kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

class PartStoreTest : public ::testing::Test {
protected:
    PartRecord goodRecord(const std::string& remote = kRemote) const
    {
        PartRecord record;
        record.remote = remote;
        record.size = 1000;
        record.modified = kNow - 3600;
        record.length = 400;
        record.started = kNow - 60;
        return record;
    }

    // A part of `remote` with `bytes` of data and the record's text.
    void writePart(const std::string& remote, std::size_t bytes, const std::string& recordText) const
    {
        store_.makeFolder();
        std::ofstream(test::fsPath(store_.dataPath(remote)), std::ios::binary) << std::string(bytes, 'x');
        std::ofstream(test::fsPath(store_.recordPath(remote)), std::ios::binary) << recordText;
    }

    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(test::fsPath(store_.folder()), error))
            names.push_back(test::utf8Path(entry.path().filename()));
        return names;
    }

    test::TempFolder temp_{"part-store"};
    PartStore store_{temp_.root() + "/.partial"};
};

TEST_F(PartStoreTest, APartThatFitsIsContinuedAndStays)
{
    writePart(kRemote, 400, formatPartRecord(goodRecord()));
    EXPECT_EQ(store_.usable(kRemote, "", -1, kNow), goodRecord());
    EXPECT_EQ(entries().size(), 2u);
}

TEST_F(PartStoreTest, ASignedPartIsContinuedWhenItsDigestAndSizeAreTheStatements)
{
    PartRecord record = goodRecord();
    record.sha256 = kDigest;
    writePart(kRemote, 400, formatPartRecord(record));
    EXPECT_EQ(store_.usable(kRemote, kDigest, 1000, kNow), record);
}

// What makes a kept part one that must not be continued.
struct Unusable {
    const char* name;
    std::function<void(PartRecord&)> change;  // of the good record
    std::size_t dataBytes = 400;              // on disk
    std::string statedSha256;                 // the signed release's, "" unsigned
    std::int64_t statedSize = -1;
    std::string recordText;                   // instead of the record, when not empty
};

std::ostream& operator<<(std::ostream& out, const Unusable& c) { return out << c.name; }

class UnusablePart : public PartStoreTest, public ::testing::WithParamInterface<Unusable> {};

TEST_P(UnusablePart, IsDeletedAndNotContinued)
{
    const Unusable& c = GetParam();
    PartRecord record = goodRecord();
    if (c.change)
        c.change(record);
    writePart(kRemote, c.dataBytes, c.recordText.empty() ? formatPartRecord(record) : c.recordText);

    EXPECT_EQ(store_.usable(kRemote, c.statedSha256, c.statedSize, kNow), std::nullopt);
    EXPECT_THAT(entries(), ::testing::IsEmpty()) << "the part or its record stayed";
}

INSTANTIATE_TEST_SUITE_P(
    Parts, UnusablePart,
    ::testing::Values(
        Unusable{"OfAnotherServer", [](PartRecord& r) { r.remote = "ftp://127.0.0.2:21/qv_1/klient.exe.zip"; }, 400,
                 "", -1, ""},
        Unusable{"ShorterOnDiskThanRecorded", nullptr, 399, "", -1, ""},
        Unusable{"WithNothingKept", [](PartRecord& r) { r.length = 0; }, 400, "", -1, ""},
        Unusable{"AlreadyWhole", [](PartRecord& r) { r.length = r.size; }, 1000, "", -1, ""},
        Unusable{"BegunAWeekAgo", [](PartRecord& r) { r.started = kNow - PartStore::kMaxAgeSeconds; }, 400, "", -1,
                 ""},
        Unusable{"BegunTwoDaysAhead", [](PartRecord& r) { r.started = kNow + 2 * 24 * 3600; }, 400, "", -1, ""},
        Unusable{"WithoutAnyProofOfTheFile", [](PartRecord& r) { r.modified.reset(); }, 400, "", -1, ""},
        Unusable{"UnsignedWhenTheReleaseIsSigned", nullptr, 400, kDigest, 1000, ""},
        Unusable{"OfAnotherSignedFile", [](PartRecord& r) { r.sha256 = std::string(64, 'a'); }, 400, kDigest, 1000,
                 ""},
        Unusable{"OfAnotherSignedSize", [](PartRecord& r) { r.sha256 = kDigest; }, 400, kDigest, 1001, ""},
        Unusable{"WithADamagedRecord", nullptr, 400, "", -1, "updater-part 1\nremote "},
        Unusable{"WithAnEmptyRecord", nullptr, 400, "", -1, "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PartStoreTest, APartWithoutItsDataOrWithoutItsRecordIsDeleted)
{
    writePart(kRemote, 400, formatPartRecord(goodRecord()));
    fs::remove(test::fsPath(store_.dataPath(kRemote)));
    EXPECT_EQ(store_.usable(kRemote, "", -1, kNow), std::nullopt);
    EXPECT_THAT(entries(), ::testing::IsEmpty());

    writePart(kRemote, 400, formatPartRecord(goodRecord()));
    fs::remove(test::fsPath(store_.recordPath(kRemote)));
    EXPECT_EQ(store_.usable(kRemote, "", -1, kNow), std::nullopt);
    EXPECT_THAT(entries(), ::testing::IsEmpty());
}

TEST_F(PartStoreTest, PruneKeepsOnlyUsablePartsOfTheNamedFilesAndSubFolders)
{
    const std::string other = "ftp://127.0.0.1:21/qv_1/pomoc.txt.zip";
    const std::string old = "ftp://127.0.0.1:21/qv_1/stary.dll.zip";
    writePart(kRemote, 400, formatPartRecord(goodRecord()));
    writePart(other, 400, formatPartRecord(goodRecord(other)));
    PartRecord oldRecord = goodRecord(old);
    oldRecord.started = kNow - PartStore::kMaxAgeSeconds - 1;
    writePart(old, 400, formatPartRecord(oldRecord));
    std::ofstream(test::fsPath(store_.folder() + "/.record-abc")) << "left by a power cut";
    fs::create_directory(test::fsPath(store_.folder() + "/podfolder"));

    store_.prune({kRemote, old}, kNow);

    const std::string kept = fs::path(store_.dataPath(kRemote)).stem().string();
    EXPECT_THAT(entries(), UnorderedElementsAre(kept + ".part", kept + ".meta", "podfolder"));
}

TEST_F(PartStoreTest, TheFolderGoesWithItsLastPart)
{
    writePart(kRemote, 400, formatPartRecord(goodRecord()));
    store_.prune({}, kNow);
    EXPECT_FALSE(fs::exists(test::fsPath(store_.folder())));

    store_.prune({kRemote}, kNow);  // no folder: nothing to do
    EXPECT_FALSE(fs::exists(test::fsPath(store_.folder())));
}

TEST_F(PartStoreTest, PartsOfDifferentFilesHaveDifferentNamesOfOneLength)
{
    const std::string polish = "https://127.0.0.1:443/qv_1/dane/wz%c3%b3r.txt.zip";
    EXPECT_NE(store_.dataPath(kRemote), store_.dataPath(polish));
    EXPECT_EQ(store_.dataPath(kRemote).size(), store_.dataPath(polish).size());
    EXPECT_THAT(std::vector<std::string>{fs::path(store_.recordPath(kRemote)).extension().string()},
                ElementsAre(".meta"));
}

}  // namespace
}  // namespace updater

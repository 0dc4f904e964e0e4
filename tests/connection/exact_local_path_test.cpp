// The local path of a download request on a file system that tells names
// apart by case and lets a folder's name hold a quotation mark, as Linux
// does (Windows allows neither): the control stores at exactly that path.
#include <gtest/gtest.h>

#include <filesystem>

#include "transfer_fixture.h"

namespace updater::testing {
namespace {

// The update run names its local file as it stands on disk: the control
// takes it exactly, with no look-up of other spellings.
TEST_F(PlainServer, ADownloadRequestStoresAtTheExactLocalPath)
{
    // A quotation mark in a folder's name needs no quoting in a request.
    const std::string program = local_ + "/Prog \"1\"";
    std::filesystem::create_directory(program);
    control_.setProgramFolder(program);
    const auto download = [this](const std::string& localFile) {
        states_.clear();
        control_.download("qv_1/info.dat", localFile);
        EXPECT_TRUE(waitUntil([this] { return ended(); })) << "no end of the download into " << localFile;
        return states_.back();
    };
    EXPECT_EQ(download(program + "/info.dat"), 12);
    EXPECT_EQ(readFile(program + "/info.dat"), "KLIENT.EXE|6.1.0.25|2024-01-01|123\r\n");
    EXPECT_EQ(download(local_ + "/prog \"1\"/info.dat"), 11) << "a folder spelt otherwise was looked up";
    EXPECT_FALSE(std::filesystem::exists(local_ + "/prog \"1\""));
}


}  // namespace
}  // namespace updater::testing

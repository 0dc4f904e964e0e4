#include <gtest/gtest.h>

#include <filesystem>

#include "local_target.h"
#include "run_error.h"
#include "temp_folder.h"

namespace updater {
namespace {

namespace fs = std::filesystem;

// A program folder with capital letters in a fresh temporary folder.
class LocalTarget : public ::testing::Test {
protected:
    void SetUp() override
    {
        temp_.makeFolder("Mój Program/upd");
        temp_.makeFolder("Mój Program/Data");
        temp_.write("Mój Program/upd/INFO.DAT", "old");
    }

    std::string lowerRoot() const
    {
        // The temporary root has no capitals; only the program folder does.
        return root_;
    }

    test::TempFolder temp_{"local-target"};
    std::string root_ = temp_.root();
    std::string program_ = root_ + "/Mój Program";
};

TEST_F(LocalTarget, MapsALowerCasedProgramFolderOntoTheRealOne)
{
    EXPECT_EQ(mapLocalTarget(lowerRoot() + "/mój program/upd/klient.exe.zip", program_),
              program_ + "/upd/klient.exe.zip");
}

TEST_F(LocalTarget, KeepsTheNameOfAnExistingFile)
{
    EXPECT_EQ(mapLocalTarget(lowerRoot() + "/mój program/upd/info.dat", program_), program_ + "/upd/INFO.DAT");
}

TEST_F(LocalTarget, LooksSubFoldersUpWithoutRegardToCase)
{
    EXPECT_EQ(mapLocalTarget(lowerRoot() + "/MÓJ PROGRAM/data\\x.dat", program_), program_ + "/Data/x.dat");
}

TEST_F(LocalTarget, TakesAPathOutsideTheProgramFolderAsItStands)
{
    EXPECT_EQ(mapLocalTarget(root_ + "/a.zip", program_), root_ + "/a.zip");
}

TEST_F(LocalTarget, RefusesAMissingFolderAndCreatesNothing)
{
    EXPECT_THROW(mapLocalTarget(lowerRoot() + "/mój program/brak/a.zip", program_), RunError);
    EXPECT_FALSE(fs::exists(test::fsPath(program_ + "/brak")));
    EXPECT_THROW(mapLocalTarget(lowerRoot() + "/mój program/upd/info.dat/a.zip", program_), RunError);
}

TEST_F(LocalTarget, RefusesDotComponents)
{
    EXPECT_THROW(mapLocalTarget(program_ + "/upd/../../a.zip", program_), RunError);
    EXPECT_THROW(mapLocalTarget(program_ + "/upd/./a.zip", program_), RunError);
    EXPECT_THROW(mapLocalTarget(program_ + "/upd/..", program_), RunError);
}

}  // namespace
}  // namespace updater

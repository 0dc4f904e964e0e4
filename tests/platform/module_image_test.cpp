/*
 * Loads a small shared object from a byte array and calls a function in it to prove that its code
 * and its initialised data arrived. The same parameterised tests run over three ways of loading,
 * each wrapped as a function taking the image and a folder. Damaged images must be refused with an
 * exception that carries the reason.
 */
#include "module_image.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "file_content.h"
#include "temp_folder.h"

namespace updater {
namespace {

using ::testing::HasSubstr;

// Returns an owned copy, because the span only refers to `bytes`, which ends with this function.
std::vector<std::byte> sampleImage()
{
    const std::string bytes = test::readFile(MODULE_IMAGE_SAMPLE);
    const std::span<const std::byte> image = std::as_bytes(std::span(bytes));
    return {image.begin(), image.end()};
}

// The sample's greeting has 5 characters, so a working module answers 5 * 10 + 2 = 52. Had its
// start-up not run, the string would not have that length. A symbol that is not found gives -1.
int answerOf(void* module)
{
    auto* answer = reinterpret_cast<int (*)()>(::dlsym(module, "module_image_sample_answer"));
    return answer ? answer() : -1;
}

// One way of loading. A plain function pointer suffices because the lambdas below capture nothing.
struct Way {
    const char* name;
    void* (*load)(std::span<const std::byte> image, const std::string& folder);
};

class ModuleImageTest : public ::testing::TestWithParam<Way> {
protected:
    void SetUp() override
    {
        // Unnamed files need a file system that has them (not every overlay
        // of a container does).
        if (std::string(GetParam().name) != "InFolder")
            return;
        // O_TMPFILE asks for a file without a name in the given folder, so the probe leaves no
        // entry behind. Skipping from SetUp also skips the test body.
        const int probe = ::open(folder_.root().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0700);
        if (probe < 0)
            GTEST_SKIP() << "the temporary folder takes no unnamed files: " << std::strerror(errno);
        ::close(probe);
    }

    test::TempFolder folder_{"module-image"};
};

TEST_P(ModuleImageTest, TheModuleRunsWithItsData)
{
    const std::vector<std::byte> image = sampleImage();
    ASSERT_GT(image.size(), 1000u);
    EXPECT_EQ(answerOf(GetParam().load(image, folder_.root())), 52);
}

// A damaged image is refused with the loader's reason, not run.
TEST_P(ModuleImageTest, ADamagedImageIsRefusedWithTheReason)
{
    const std::vector<std::byte> image = sampleImage();
    // 64 bytes is the size of a 64-bit ELF header, so the first image looks like a module until
    // more of it is needed. The last is empty.
    const std::vector<std::vector<std::byte>> damaged{
        {image.begin(), image.begin() + 64},                            // cut after the header
        {std::byte{'P'}, std::byte{'K'}, std::byte{3}, std::byte{4}},  // not a shared object at all
        {},
    };
    for (const auto& bytes : damaged) {
        try {
            GetParam().load(bytes, folder_.root());
            ADD_FAILURE() << "a damaged image of " << bytes.size() << " bytes was loaded";
        } catch (const std::runtime_error& error) {
            EXPECT_THAT(error.what(), HasSubstr("cannot load the module: ")) << bytes.size() << " bytes";
        }
    }
}

// The loader knows a module by its name, /proc/self/fd/N: an image loaded
// after another must not be taken for it when it gets the same number.
TEST_P(ModuleImageTest, AnImageLoadedLaterIsReadForItself)
{
    EXPECT_EQ(answerOf(GetParam().load(sampleImage(), folder_.root())), 52);
    const std::vector<std::byte> notAModule{std::byte{'P'}, std::byte{'K'}, std::byte{3}, std::byte{4}};
    EXPECT_THROW(GetParam().load(notAModule, folder_.root()), std::runtime_error);
}

// SetUp compares the name "InFolder" to decide whether to probe, so renaming that entry would
// switch the probe off. The names also become part of the test names and must differ from one
// another.
INSTANTIATE_TEST_SUITE_P(
    Ways, ModuleImageTest,
    ::testing::Values(
        Way{"InMemory",
            [](std::span<const std::byte> image, const std::string&) { return loadModuleImageInMemory(image); }},
        Way{"InFolder", [](std::span<const std::byte> image, const std::string& folder) {
                return loadModuleImageInFolder(image, folder);
            }},
        Way{"EitherWay", loadModuleImage}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModuleImageInFolder, AFolderThatCannotHoldItIsNamed)
{
    try {
        loadModuleImageInFolder(sampleImage(), "/nonexistent-folder");
        ADD_FAILURE() << "loaded from a folder that does not exist";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("/nonexistent-folder"));
    }
}

}  // namespace
}  // namespace updater

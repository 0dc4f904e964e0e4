// The zip extractor on any archive: afterwards nothing may lie outside the
// target folder, no link may have been made, no temporary file may be left,
// and a failed extraction leaves no file. Half the inputs meet a target
// folder that already holds a symbolic link out of it.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "zip_extractor.h"

using namespace updater;
namespace fs = std::filesystem;

namespace {

// Every member may unpack to at most 1 MiB, so an archive that unpacks to
// gigabytes is refused instead of filling the disk of the fuzzing machine.
constexpr std::uint64_t kRoomPerInput = 1024 * 1024;

struct Layout {
    fs::path root;
    fs::path archive;
    fs::path target;
    fs::path outside;
    fs::path ownLink;  // target/data, made by the fuzzer, leading to outside
};

const Layout& layout()
{
    static const Layout paths = [] {
        Layout made;
        made.root = fuzz::scratchFolder() / "zip";
        made.archive = made.root / "archive.zip";
        made.target = made.root / "target";
        made.outside = made.root / "outside";
        made.ownLink = made.target / "data";
        fs::create_directories(made.outside);
        return made;
    }();
    return paths;
}

void checkTarget(const Layout& at, bool withLink, bool extracted)
{
    for (auto entry = fs::recursive_directory_iterator(at.target); entry != fs::recursive_directory_iterator();
         ++entry) {
        const fs::path& path = entry->path();
        struct stat facts {};
        fuzz::check(lstat(path.c_str(), &facts) == 0, "cannot examine " + path.string());
        if (S_ISLNK(facts.st_mode)) {
            fuzz::check(withLink && path == at.ownLink, "a symbolic link was made: " + path.string());
            entry.disable_recursion_pending();
            continue;
        }
        fuzz::check(S_ISREG(facts.st_mode) || S_ISDIR(facts.st_mode), "a special file was made: " + path.string());
        if (S_ISREG(facts.st_mode)) {
            fuzz::check(extracted, "a failed extraction left a file: " + path.string());
            fuzz::check(facts.st_nlink == 1, "a hard link was made: " + path.string());
            fuzz::check((facts.st_mode & (S_ISUID | S_ISGID)) == 0, "a set-id bit was kept: " + path.string());
            fuzz::check(path.filename().string().rfind(".unzip-", 0) != 0,
                        "a temporary file was left: " + path.string());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Layout& at = layout();
    fuzz::InputSplitter input(data, size);
    const bool withLink = (input.byte() & 1) != 0;

    std::error_code ignored;
    fs::remove_all(at.target, ignored);
    fs::create_directories(at.target);
    if (withLink)
        fs::create_directory_symlink(at.outside, at.ownLink);
    fuzz::writeFile(at.archive, input.rest());

    ZipExtractor unzip([](const std::string&) -> std::optional<std::uint64_t> { return kRoomPerInput; }, 0);
    const UnzipResult result = unzip.extract(at.archive.string(), at.target.string() + "/");

    const bool extracted = result.extracted();
    fuzz::check(extracted == result.message.empty(), "the error text does not match the result");
    fuzz::check(extracted != result.memberName.empty(), "the member's name does not match the result");
    checkTarget(at, withLink, extracted);
    fuzz::check(fs::is_empty(at.outside), "a file was written outside the target folder");
    for (const auto& entry : fs::directory_iterator(at.root)) {
        const fs::path name = entry.path().filename();
        fuzz::check(name == "archive.zip" || name == "target" || name == "outside",
                    "an entry was made beside the target folder: " + name.string());
    }
    return 0;
}

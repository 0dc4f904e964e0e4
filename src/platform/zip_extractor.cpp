/*
 * Unpacks an archive of exactly one member into a folder. extractOne checks the member's count,
 * name, type and declared size before a staged file is created, then copies the data in blocks
 * while holding it to that size. Only after the data and the archive have closed without error
 * does it enter the subfolders and commit the file. Problems travel as exceptions up to extract,
 * which turns them into an UnzipResult with a Polish message.
 */
#include "zip_extractor.h"

#include <zip.h>

#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "extraction_target.h"
#include "name_rules.h"
#include "path_names.h"
#include "zip_archive.h"

namespace updater {

namespace {

using ziplib::Archive;
using ziplib::checkedPermissions;
using ziplib::DiskFull;
using ziplib::ExtractionTarget;
using ziplib::Failure;
using ziplib::MemberReader;
using ziplib::modificationTime;

// Unpacked data is written in pieces of this size.
constexpr std::size_t kWriteBlockBytes = 64 * 1024;

// Refuses a member whose declared size would leave less than `floor` bytes
// free on the target folder's file system. The data read is held to the
// declared size, so this bounds what the extraction can write.
void checkFreeSpace(const FreeSpaceProbe& probe, std::uint64_t floor, const std::string& targetFolder,
                    const std::string& name, std::uint64_t declared)
{
    const SpaceForWrite space = spaceForWrite(probe, targetFolder, declared, floor);
    if (!space.keepsFloor)
        throw Failure{UnzipStatus::NoSpace, tooLittleSpaceText(name, declared, space.freeBytes, floor)};
}

Failure diskFullFailure(const std::string& name, std::uint64_t written, std::uint64_t declared, SystemError error)
{
    return {UnzipStatus::NoSpace, diskFullText(name, written, declared, error)};
}

// How many members an archive holds, in Polish: "0 plików w archiwum",
// "2 pliki w archiwum", "12 plików w archiwum", "22 pliki w archiwum".
std::string memberCountText(zip_int64_t count)
{
    const zip_int64_t lastDigit = count % 10;
    const zip_int64_t lastTwo = count % 100;
    std::string noun = "plików";
    if (count == 1)
        noun = "plik";
    else if (lastDigit >= 2 && lastDigit <= 4 && (lastTwo < 12 || lastTwo > 14))
        noun = "pliki";
    return std::to_string(count) + " " + noun + " w archiwum";
}

// Returns the member's name.
std::string extractOne(const std::string& archivePath, const std::string& targetFolder, const FreeSpaceProbe& probe,
                       std::uint64_t freeSpaceFloor)
{
    Archive archive(archivePath);
    const zip_int64_t members = zip_get_num_entries(archive.get(), 0);
    // The calls below all use index 0, which is enough only because other counts stop here.
    if (members != 1)
        throw Failure{UnzipStatus::NotOneMember, memberCountText(members)};
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.get(), 0, 0, &stat) != 0)
        throw Failure{UnzipStatus::CannotOpen, "odczyt opisu pliku w archiwum: " + archive.errorText()};
    // libzip marks in `valid` which fields it filled in; the name and the size are both relied on
    // from here on.
    if (!(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE))
        throw Failure{UnzipStatus::CannotOpen, "plik w archiwum nie ma nazwy albo rozmiaru"};
    // A copy, because stat.name points into memory of the archive, and the name is still needed
    // after archive.close().
    const std::string name = stat.name;
    // Has to come before checkedPermissions, which looks at the last character of the name.
    if (name.empty())
        throw Failure{UnzipStatus::UnsafeName, "pusta nazwa"};
    const std::optional<std::uint32_t> recordedPermissions = checkedPermissions(archive, name);
    if (!isSafeMemberName(name))
        throw Failure{UnzipStatus::UnsafeName, name};
    const std::optional<ziplib::MemberTime> modified = modificationTime(archive, stat);

    ExtractionTarget target(targetFolder);
    // Done before the staged file exists, so a refused member writes no data.
    checkFreeSpace(probe, freeSpaceFloor, targetFolder, name, stat.size);

    target.createStagedFile();
    // `total` counts bytes read, `written` those that target.write accepted. If the third full
    // block hits a full disk, total is 196608 but the message reports 131072.
    std::uint64_t total = 0;
    std::uint64_t written = 0;
    try {
        MemberReader reader(archive);
        const auto buffer = std::make_unique_for_overwrite<char[]>(kWriteBlockBytes);
        while (const std::size_t got = reader.read(buffer.get(), kWriteBlockBytes)) {
            total += got;
            // Checked before the write, so no byte beyond the declared size, for which the free
            // space was measured, reaches the disk.
            if (total > stat.size)
                throw Failure{UnzipStatus::BadData, name + ": więcej danych, niż podaje nagłówek"};
            target.write(buffer.get(), got);
            written = total;
        }
        reader.finish();
        // The other half of the size check: a member declared as 100 bytes that ends after 60 is
        // refused.
        if (total != stat.size)
            throw Failure{UnzipStatus::BadData, name + ": mniej danych, niż podaje nagłówek"};
    } catch (const DiskFull& full) {
        // The staged file goes as the target unwinds.
        throw diskFullFailure(name, written, stat.size, full.error);
    }
    // The reader is already gone with its block, as it must be before its archive closes. Closing
    // ahead of the commit lets an error reported here still stop the file from being committed.
    archive.close();

    const std::vector<std::string_view> parts = nameComponents(name);
    // Enters the folders and leaves the last part for commit: "docs/pl/a.txt" enters "docs", then
    // "pl", and commits "a.txt".
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        target.enterSubFolder(std::string(parts[i]));
    try {
        target.commit(std::string(parts.back()), recordedPermissions, modified);
    } catch (const DiskFull& full) {
        // By now `total` equals the declared size, so the whole member counts as written.
        throw diskFullFailure(name, total, stat.size, full.error);
    }
    return name;
}

}  // namespace

ZipExtractor::ZipExtractor() : ZipExtractor(freeBytesIn, kFreeSpaceFloor) {}

ZipExtractor::ZipExtractor(FreeSpaceProbe probe, std::uint64_t freeSpaceFloor)
    : freeSpace_(std::move(probe)), freeSpaceFloor_(freeSpaceFloor)
{
}

std::string ZipExtractor::statusText(UnzipStatus status)
{
    switch (status) {
    case UnzipStatus::CannotOpen: return "Nie można otworzyć archiwum albo jest ono uszkodzone";
    case UnzipStatus::NotOneMember: return "Archiwum nie zawiera dokładnie jednego pliku";
    case UnzipStatus::UnsafeName: return "Niedozwolona nazwa pliku w archiwum";
    case UnzipStatus::NotRegularFile: return "Archiwum zawiera coś innego niż zwykły plik";
    case UnzipStatus::BadData: return "Dane w archiwum są uszkodzone";
    case UnzipStatus::WriteFailed: return "Nie można zapisać rozpakowanego pliku";
    case UnzipStatus::NoSpace: return "Za mało miejsca na dysku";
    default: return "Błąd rozpakowywania";
    }
}

UnzipResult ZipExtractor::extract(const std::string& archivePath, const std::string& folder)
{
    try {
        return {UnzipStatus::Extracted, "",
                extractOne(resolveIgnoringCase(archivePath), resolveIgnoringCase(folder), freeSpace_, freeSpaceFloor_)};
    } catch (const Failure& failure) {
        // A NoSpace reason is already a full message; the other reasons are only a detail and
        // follow the status text in brackets.
        const std::string message = failure.status == UnzipStatus::NoSpace
                                        ? failure.reason
                                        : statusText(failure.status) + " (" + failure.reason + ")";
        return {failure.status, message, ""};
    } catch (const std::exception& error) {
        // Failure does not derive from std::exception, so it needs the handler above. Standard
        // exceptions, including those thrown while the two paths are resolved, are reported as
        // WriteFailed.
        return {UnzipStatus::WriteFailed, statusText(UnzipStatus::WriteFailed) + " (" + error.what() + ")", ""};
    }
}

}  // namespace updater

#include "zip_extractor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "case_lookup.h"
#include "file_descriptor.h"
#include "name_rules.h"
#include "zip_archive.h"

namespace updater {

namespace {

using ziplib::Archive;
using ziplib::checkedPermissions;
using ziplib::Failure;
using ziplib::MemberReader;
using ziplib::modificationTime;
using ziplib::systemFailure;

// A write that found the disk full; the reading loop adds the sizes.
struct DiskFull {
    int error;
};

// Unpacked data is written in pieces of this size.
constexpr std::size_t kWriteBlockBytes = 64 * 1024;

// A temporary file in the target folder, removed unless renamed into place.
class StagedFile {
public:
    explicit StagedFile(int folderFd) : folderFd_(folderFd)
    {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, ".unzip-%08x", static_cast<unsigned>(random()));
            fd_ = FileDescriptor(
                openat(folderFd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
            if (fd_.valid()) {
                name_ = name;
                return;
            }
            if (errno != EEXIST)
                break;
        }
        throw systemFailure(UnzipStatus::WriteFailed, "utworzenie pliku tymczasowego", errno);
    }
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile()
    {
        if (!name_.empty())
            unlinkat(folderFd_, name_.c_str(), 0);
    }

    int fd() const { return fd_.get(); }

    void write(const char* data, std::size_t size)
    {
        if (fd_.writeAll(data, size))
            return;
        if (isDiskFull(errno))
            throw DiskFull{errno};
        throw systemFailure(UnzipStatus::WriteFailed, "zapis", errno);
    }

    // Closes the file and renames it into place. Not flushed to disk first:
    // a flush per file would cost every file of an update a journal commit
    // and a wait for the disk.
    void commit(int destinationFolderFd, const std::string& name)
    {
        if (fd_.close() != 0) {
            if (isDiskFull(errno))
                throw DiskFull{errno};
            throw systemFailure(UnzipStatus::WriteFailed, "zapis", errno);
        }
        if (renameat(folderFd_, name_.c_str(), destinationFolderFd, name.c_str()) != 0)
            throw systemFailure(UnzipStatus::WriteFailed, "zmiana nazwy na " + name, errno);
        name_.clear();
    }

private:
    int folderFd_;
    FileDescriptor fd_;
    std::string name_;
};

// Opens (making it when missing) the sub-folder `name` of an open folder,
// found without regard to case. A symbolic link is never followed: it could
// lead out of the target folder.
FileDescriptor openSubFolder(int parentFd, const std::string& name)
{
    std::optional<std::string> existing = findEntryIgnoringCase(parentFd, name);
    if (!existing) {
        if (mkdirat(parentFd, name.c_str(), 0777) != 0 && errno != EEXIST)
            throw systemFailure(UnzipStatus::WriteFailed, "utworzenie folderu " + name, errno);
        existing = name;
    }
    struct stat info {};
    if (fstatat(parentFd, existing->c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        throw systemFailure(UnzipStatus::WriteFailed, *existing, errno);
    if (S_ISLNK(info.st_mode))
        throw Failure{UnzipStatus::UnsafeName, *existing + ": to dowiązanie symboliczne"};
    FileDescriptor fd(openat(parentFd, existing->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        const UnzipStatus status = errno == ELOOP ? UnzipStatus::UnsafeName : UnzipStatus::WriteFailed;
        throw systemFailure(status, *existing, errno);
    }
    return fd;
}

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

Failure diskFullFailure(const std::string& name, std::uint64_t written, std::uint64_t declared, int error)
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
    if (members != 1)
        throw Failure{UnzipStatus::NotOneMember, memberCountText(members)};
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.get(), 0, 0, &stat) != 0)
        throw Failure{UnzipStatus::CannotOpen, "odczyt opisu pliku w archiwum: " + archive.errorText()};
    if (!(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE))
        throw Failure{UnzipStatus::CannotOpen, "plik w archiwum nie ma nazwy albo rozmiaru"};
    const std::string name = stat.name;
    if (name.empty())
        throw Failure{UnzipStatus::UnsafeName, "pusta nazwa"};
    const std::optional<mode_t> recordedPermissions = checkedPermissions(archive, name);
    if (!isSafeMemberName(name))
        throw Failure{UnzipStatus::UnsafeName, name};
    const std::optional<std::time_t> modified = modificationTime(archive, stat);

    FileDescriptor target(open(targetFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!target.valid())
        throw systemFailure(UnzipStatus::WriteFailed, targetFolder, errno);
    checkFreeSpace(probe, freeSpaceFloor, targetFolder, name, stat.size);

    StagedFile staged(target.get());
    std::uint64_t total = 0;
    std::uint64_t written = 0;
    try {
        MemberReader reader(archive);
        const auto buffer = std::make_unique_for_overwrite<char[]>(kWriteBlockBytes);
        while (const std::size_t got = reader.read(buffer.get(), kWriteBlockBytes)) {
            total += got;
            if (total > stat.size)
                throw Failure{UnzipStatus::BadData, name + ": więcej danych, niż podaje nagłówek"};
            staged.write(buffer.get(), got);
            written = total;
        }
        reader.finish();
        if (total != stat.size)
            throw Failure{UnzipStatus::BadData, name + ": mniej danych, niż podaje nagłówek"};
    } catch (const DiskFull& full) {
        // The staged file goes as this unwinds.
        throw diskFullFailure(name, written, stat.size, full.error);
    }
    archive.close();

    const std::vector<std::string_view> parts = nameComponents(name);
    FileDescriptor folder;
    int folderFd = target.get();
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        folder = openSubFolder(folderFd, std::string(parts[i]));
        folderFd = folder.get();
    }
    // An existing file keeps its own name, whatever the case of the member's.
    const std::string lastPart(parts.back());
    const std::string finalName = findEntryIgnoringCase(folderFd, lastPart).value_or(lastPart);

    mode_t permissions = 0644;
    struct stat existing {};
    if (recordedPermissions)
        permissions = *recordedPermissions;
    else if (fstatat(folderFd, finalName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(existing.st_mode))
        permissions = existing.st_mode & 0777;
    if (fchmod(staged.fd(), permissions) != 0)
        throw systemFailure(UnzipStatus::WriteFailed, "ustawienie uprawnień", errno);
    if (modified) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {*modified, 0}};
        if (futimens(staged.fd(), times) != 0)
            throw systemFailure(UnzipStatus::WriteFailed, "ustawienie czasu modyfikacji", errno);
    }
    try {
        staged.commit(folderFd, finalName);
    } catch (const DiskFull& full) {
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
        const std::string message = failure.status == UnzipStatus::NoSpace
                                        ? failure.reason
                                        : statusText(failure.status) + " (" + failure.reason + ")";
        return {failure.status, message, ""};
    } catch (const std::exception& error) {
        return {UnzipStatus::WriteFailed, statusText(UnzipStatus::WriteFailed) + " (" + error.what() + ")", ""};
    }
}

}  // namespace updater

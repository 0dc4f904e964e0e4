/*
 * Keeps broken downloads in one folder, as a data file and a record that share a base name derived
 * from the remote URL. writeRecord() replaces a record whole; usable() later weighs it against the
 * data on disk before a download may go on from it, and clears the pair away when it fails.
 * prune() puts the wanted URLs through the same test and sweeps out other files. The object holds
 * just the folder's path: the state is on disk, and the folder must exist before a record is
 * written.
 */
#include "part_store.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "native_file.h"
#include "sha256.h"

namespace updater {

namespace {

constexpr const char* kDataSuffix = ".part";
constexpr const char* kRecordSuffix = ".meta";
constexpr std::size_t kLargestRecord = 16 * 1024;

// A name of fixed length whatever the URL holds: the start of its SHA-256.
std::string fileName(const std::string& remote)
{
    try {
        // 32 hex digits carry 128 bits of the digest, so two URLs sharing a name is not a
        // practical concern; usable() still compares the full URL in the record.
        return toHex(sha256Of(remote)).substr(0, 32);
    } catch (const std::exception&) {
        // Without the library nothing is kept under this name: "-" never
        // comes out of the digest.
        return "-";
    }
}

// The whole small file, or nothing when it cannot be read or is too large.
std::optional<std::string> readSmallFile(const std::string& path)
{
    try {
        NativeFile file = NativeFile::openForReading(path);
        if (file.kind() != NativeFile::Kind::RegularFile)
            return std::nullopt;
        // The buffer is one byte larger than the limit, so an oversized file shows itself: 16385
        // bytes read means more than the 16384 allowed.
        std::string text(kLargestRecord + 1, '\0');
        text.resize(file.read(text.data(), text.size()));
        if (text.size() > kLargestRecord)
            return std::nullopt;
        return text;
    } catch (const FileSystemError&) {
        return std::nullopt;
    }
}

std::filesystem::path fsPath(const std::string& utf8)
{
    // Going through char8_t makes the path read the bytes as UTF-8; a plain char string would be
    // taken in the system's narrow encoding on Windows.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Name(const std::filesystem::path& path)
{
    const std::u8string name = path.filename().u8string();
    return std::string(name.begin(), name.end());
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::string PartStore::dataPath(const std::string& remote) const
{
    return folder_ + "/" + fileName(remote) + kDataSuffix;
}

std::string PartStore::recordPath(const std::string& remote) const
{
    return folder_ + "/" + fileName(remote) + kRecordSuffix;
}

std::optional<PartRecord> PartStore::usable(const std::string& remote, const std::string& statedSha256,
                                            std::int64_t statedSize, std::int64_t now) const
{
    const std::optional<std::string> text = readSmallFile(recordPath(remote));
    const std::optional<PartRecord> record = text ? parsePartRecord(*text) : std::nullopt;
    const std::optional<std::uint64_t> onDisk = regularFileSize(dataPath(remote));
    // Data may be longer than the record says, as bytes can arrive after the last record was
    // written: length 4194304 with 5000000 bytes on disk fits. A length of 0 leaves nothing to
    // continue, and one equal to the size leaves nothing to fetch. A start up to 86400 seconds
    // ahead of the clock passes; an age of 604800 seconds does not.
    const bool fits = record && record->remote == remote && onDisk &&
                      *onDisk >= static_cast<std::uint64_t>(record->length) && record->length > 0 &&
                      record->length < record->size && record->started <= now + 24 * 3600 &&
                      now - record->started < kMaxAgeSeconds &&
                      (record->modified || !record->etag.empty() || !record->lastModified.empty()) &&
                      (statedSha256.empty() || (record->sha256 == statedSha256 && record->size == statedSize));
    if (fits)
        return record;
    if (text || onDisk)
        remove(remote);
    return std::nullopt;
}

void PartStore::makeFolder() const
{
    // The qualifier is needed: inside the class the bare name finds this method, not the free
    // function.
    if (const std::optional<SystemError> error = updater::makeFolder(folder_))
        throw FileSystemError(*error, folder_);
}

void PartStore::removeFolderIfEmpty() const
{
    removeEmptyFolder(folder_);
}

void PartStore::writeRecord(const PartRecord& record) const
{
    const std::string path = recordPath(record.remote);
    // The temporary file lies in the same folder, so the rename stays within one file system and a
    // reader meets the old record or the new one, not half of one.
    NativeFile file = NativeFile::createUnique(folder_, ".record-", NativeFile::Access::Ordinary);
    const std::string temporary = file.path();
    try {
        const std::string text = formatPartRecord(record);
        file.write(text.data(), text.size());
        file.close();
    } catch (const FileSystemError&) {
        removeFile(temporary);
        throw;
    }
    if (const std::optional<SystemError> error = renameReplacing(temporary, path)) {
        removeFile(temporary);
        throw FileSystemError(*error, path);
    }
}

void PartStore::remove(const std::string& remote) const
{
    // The record goes first: if the run stops between the two calls, data without a record is
    // left, which usable() refuses.
    removeFile(recordPath(remote));
    removeFile(dataPath(remote));
}

void PartStore::prune(const std::set<std::string>& keep, std::int64_t now) const
{
    std::set<std::string> kept;
    // No digest is stated here, so the size of 0 is not compared; age, length and URL still are.
    for (const std::string& remote : keep)
        if (usable(remote, {}, 0, now))
            kept.insert(fileName(remote));
    std::error_code error;
    // With the error code given, a missing folder yields an empty loop instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(fsPath(folder_), error)) {
        const std::string name = utf8Name(entry.path());
        std::string base = name;
        if (endsWith(name, kDataSuffix))
            base = name.substr(0, name.size() - std::string(kDataSuffix).size());
        else if (endsWith(name, kRecordSuffix))
            base = name.substr(0, name.size() - std::string(kRecordSuffix).size());
        // A name with neither suffix is looked up whole, so a leftover ".record-" file matches no
        // kept name and goes.
        if (kept.count(base) == 0 && !entry.is_directory(error))
            removeFile(folder_ + "/" + name);
    }
    removeFolderIfEmpty();
}

std::int64_t unixNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace updater

/*
 * Wraps libzip so that its handles are released on every path and its errors leave as Failure. A
 * MemberReader must not outlive the Archive it reads from. Both have a closing call that reports
 * errors, while their destructors drop the handle silently. Members are addressed by index 0, so
 * the caller checks first that the archive holds exactly one.
 */
#include "zip_archive.h"

#include <utility>

#include "name_rules.h"

namespace updater::ziplib {

namespace {

// Pairs zip_error_init with zip_error_fini. Copying is barred because two copies would free the
// same text.
class ZipError {
public:
    ZipError() { zip_error_init(&error_); }
    ~ZipError() { zip_error_fini(&error_); }
    ZipError(const ZipError&) = delete;
    ZipError& operator=(const ZipError&) = delete;
    zip_error_t* get() { return &error_; }
    std::string text() { return zip_error_strerror(&error_); }

private:
    zip_error_t error_;
};

}  // namespace

Failure systemFailure(UnzipStatus status, const std::string& what, SystemError error)
{
    return {status, what + ": " + systemErrorText(error)};
}

Archive::Archive(const std::string& path)
{
    zip_source_t* source = openArchiveSource(path, buffer_);
    ZipError error;
    // Consistency checks catch a truncated or patched central directory
    // before any data is read.
    zip_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, error.get());
    // libzip takes over the source only on success, so a failed open leaves it to be freed here.
    // The destructor does not run when the constructor throws.
    if (zip_ == nullptr) {
        zip_source_free(source);
        throw Failure{UnzipStatus::CannotOpen, path + ": " + error.text()};
    }
}

Archive::~Archive()
{
    if (zip_ != nullptr)
        zip_discard(zip_);
}

void Archive::close()
{
    if (zip_close(zip_) != 0)
        throw Failure{UnzipStatus::CannotOpen, "zamknięcie archiwum: " + errorText()};
    // Cleared only after success: when zip_close fails the archive is still allocated, and the
    // destructor discards it.
    zip_ = nullptr;
}

MemberReader::MemberReader(const Archive& archive)
{
    file_ = zip_fopen_index(archive.get(), 0, 0);
    if (file_ == nullptr)
        throw Failure{UnzipStatus::BadData, "otwarcie pliku w archiwum: " + archive.errorText()};
}

MemberReader::~MemberReader()
{
    if (file_ != nullptr)
        zip_fclose(file_);
}

std::size_t MemberReader::read(char* buffer, std::size_t size)
{
    const zip_int64_t got = zip_fread(file_, buffer, size);
    if (got < 0)
        throw Failure{UnzipStatus::BadData, std::string("odczyt pliku z archiwum: ") + zip_file_strerror(file_)};
    return static_cast<std::size_t>(got);
}

void MemberReader::finish()
{
    // zip_fclose frees the handle even when it returns an error, so file_ is emptied first and the
    // destructor cannot close it again.
    const int error = zip_fclose(std::exchange(file_, nullptr));
    if (error != 0) {
        // zip_fclose returns a bare code; it is put into an error object to get libzip's text for
        // it.
        ZipError text;
        zip_error_set(text.get(), error, 0);
        throw Failure{UnzipStatus::BadData, "zamknięcie pliku w archiwum: " + text.text()};
    }
}

std::optional<std::uint32_t> checkedPermissions(const Archive& archive, const std::string& name)
{
    // `name` must not be empty, since back() is undefined on an empty string.
    if (isSeparator(name.back()))
        throw Failure{UnzipStatus::NotRegularFile, name + ": to folder"};
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive.get(), 0, 0, &system, &attributes) != 0)
        throw Failure{UnzipStatus::CannotOpen, "odczyt atrybutów pliku w archiwum: " + archive.errorText()};
    // The low byte holds the MS-DOS attributes whatever the system.
    constexpr zip_uint32_t dosDirectory = 0x10;
    if (attributes & dosDirectory)
        throw Failure{UnzipStatus::NotRegularFile, name + ": to folder"};
    if (system != ZIP_OPSYS_UNIX)
        return std::nullopt;
    // The Unix file type and mode, as <sys/stat.h> numbers them on every
    // Unix (S_IFMT, S_IFREG), whatever system reads the archive.
    constexpr std::uint32_t typeBits = 0170000;
    constexpr std::uint32_t regularFile = 0100000;
    // The mode sits in the upper 16 bits: attributes 0x81A40000 give mode 0100644, that is type
    // 0100000 and permissions 0644.
    const std::uint32_t mode = attributes >> 16;
    const std::uint32_t type = mode & typeBits;
    // A type of 0 means that none was recorded and passes as a plain file; a symbolic link
    // (0120000) is refused.
    if (type != 0 && type != regularFile)
        throw Failure{UnzipStatus::NotRegularFile, name + ": to nie jest zwykły plik"};
    if ((mode & 0777) == 0)
        return std::nullopt;
    return mode & 0777;
}

std::optional<MemberTime> modificationTime(const Archive& archive, const zip_stat_t& stat)
{
    constexpr zip_uint16_t extendedTimestamp = 0x5455;
    for (const zip_flags_t where : {ZIP_FL_LOCAL, ZIP_FL_CENTRAL}) {
        zip_uint16_t length = 0;
        const zip_uint8_t* field =
            zip_file_extra_field_get_by_id(archive.get(), 0, extendedTimestamp, 0, &length, where);
        // Byte 0 holds flags, whose lowest bit says that a modification time follows in four
        // bytes, lowest first; hence the length of at least 5. The bytes 80 51 01 00 (hex) make
        // 86400, one day after the start of 1970.
        if (field != nullptr && length >= 5 && (field[0] & 1) != 0) {
            const std::uint32_t seconds = std::uint32_t(field[1]) | std::uint32_t(field[2]) << 8 |
                                          std::uint32_t(field[3]) << 16 | std::uint32_t(field[4]) << 24;
            return MemberTime{static_cast<std::time_t>(seconds), false};
        }
    }
    if (stat.valid & ZIP_STAT_MTIME)
        return MemberTime{stat.mtime, true};
    return std::nullopt;
}

}  // namespace updater::ziplib

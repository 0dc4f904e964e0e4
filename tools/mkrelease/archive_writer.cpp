#include "archive_writer.h"

#include <zip.h>

#include <array>
#include <cstdint>

#include "archive_files.h"
#include "publish_error.h"

namespace updater {
namespace {

constexpr zip_uint16_t kExtendedTimestampId = 0x5455;
// A regular file's type in Unix attributes (S_IFREG), whatever the system
// that writes the archive.
constexpr zip_uint32_t kUnixRegularFile = 0100000;
constexpr zip_uint8_t kModificationTimePresent = 0x01;

std::string libzipText(zip_t* archive)
{
    return zip_strerror(archive);
}

// The extended-timestamp field's data: its flags, then the modification time
// as 32 bits, little-endian. The central header carries the same, as only
// the modification time is recorded.
std::array<zip_uint8_t, 5> extendedTimestamp(std::time_t modified)
{
    const auto seconds = static_cast<std::uint32_t>(static_cast<std::int32_t>(modified));
    return {kModificationTimePresent, static_cast<zip_uint8_t>(seconds), static_cast<zip_uint8_t>(seconds >> 8),
            static_cast<zip_uint8_t>(seconds >> 16), static_cast<zip_uint8_t>(seconds >> 24)};
}

// Adds the member and its attributes; false with the archive's error set.
bool addMember(zip_t* archive, const ArchiveMember& member)
{
    zip_source_t* data = fileSource(archive, member.source);
    if (data == nullptr)
        return false;
    const zip_int64_t index = zip_file_add(archive, member.name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(data);
        return false;
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    const auto attributes = (kUnixRegularFile | (member.permissions & 07777u)) << 16;
    const auto timestamp = extendedTimestamp(member.modified);
    return zip_set_file_compression(archive, entry, ZIP_CM_DEFLATE, 0) == 0 &&
           zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX, attributes) == 0 &&
           zip_file_set_mtime(archive, entry, libzipModificationTime(member.modified), 0) == 0 &&
           zip_file_extra_field_set(archive, entry, kExtendedTimestampId, ZIP_EXTRA_FIELD_NEW, timestamp.data(),
                                    static_cast<zip_uint16_t>(timestamp.size()),
                                    ZIP_FL_LOCAL | ZIP_FL_CENTRAL) == 0;
}

}  // namespace

void writeArchive(const std::string& archivePath, const ArchiveMember& member)
{
    zip_t* archive = createArchive(archivePath);
    if (!addMember(archive, member)) {
        const std::string text = libzipText(archive);
        zip_discard(archive);
        throw PublishError(text);
    }
    // The data is read and the file written only now.
    if (zip_close(archive) != 0) {
        const std::string text = libzipText(archive);
        zip_discard(archive);
        throw PublishError(text);
    }
}

}  // namespace updater

#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace updater::test {

// One member of an archive to write.
struct ZipMember {
    ZipMember(std::string memberName, std::string memberData, std::optional<std::uint32_t> mode = std::nullopt)
        : name(std::move(memberName)), data(std::move(memberData)), unixMode(mode)
    {
    }
    // A folder entry named `memberName` (ending with "/").
    static ZipMember folderEntry(std::string memberName)
    {
        ZipMember member(std::move(memberName), "");
        member.folder = true;
        return member;
    }

    std::string name;
    std::string data;
    // The whole st_mode (type and permission bits) recorded by a Unix
    // archiver; without it the member is recorded as from MS-DOS, with no
    // permission bits.
    std::optional<std::uint32_t> unixMode;
    // The DOS date and time (local time, even seconds); libzip's current time
    // when absent.
    std::optional<std::time_t> dosTime;
    // An extended-timestamp extra field (0x5455) with this modification time.
    std::optional<std::uint32_t> extendedTime;
    // A folder entry (the name ends with "/") instead of a file.
    bool folder = false;
};

// Writes an archive of these members, deflated, replacing any file at `path`.
// At least one member (libzip writes no file for an empty archive). Throws
// std::runtime_error.
void writeZip(const std::string& path, const std::vector<ZipMember>& members);

// An archive of one stored member that carries `data` (and its CRC) while its
// local and central headers declare `declaredSize` uncompressed bytes.
std::string storedZipBytes(const std::string& name, const std::string& data, std::uint32_t declaredSize);

// An archive without members: the end-of-central-directory record alone.
std::string emptyZipBytes();

// Rewrites the uncompressed size declared for the first member of an
// archive written by writeZip, in its local and its central header. Throws
// std::runtime_error when the headers are not where expected.
void patchDeclaredSize(const std::string& path, std::uint32_t declaredSize);

// The byte offset of the first member's data in an archive written by
// writeZip (after its local header, name and extra fields).
std::size_t firstMemberDataOffset(const std::string& path);

// Reads and writes whole files as bytes. Throw std::runtime_error.
std::string readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);

}  // namespace updater::test

/*
 * Makes the zip archives that tests work on, by two routes. writeZip() leaves the format to libzip
 * and sets modes and times per member, while storedZipBytes() and emptyZipBytes() put the records
 * together field by field, which lets a header declare a size its data does not have.
 * patchDeclaredSize() and firstMemberDataOffset() go by fixed offsets in a finished archive and
 * need its first local header at byte 0. Numbers are stored low byte first throughout, as the zip
 * format requires.
 */
#include "zip_fixture.h"

#include <zip.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace updater::test {

namespace {

// The CRC-32 that zip uses, worked out bit by bit without a table. Empty data gives 0, since the
// start value is all ones and the result is inverted.
std::uint32_t crc32Of(const std::string& data)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : data) {
        crc ^= byte;
        // The subtraction gives all ones when the low bit is set and 0 otherwise, so the
        // polynomial is mixed in only for a set bit: 2 becomes 1, while 3 becomes 1 ^ 0xEDB88320 =
        // 0xEDB88321.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put16(std::string& out, std::uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// Low half first: 0x04034b50 comes out as the bytes 50 4b 03 04, which is "PK" followed by 3 and
// 4.
void put32(std::string& out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Starts at the highest byte and shifts it up as the lower ones join. at() throws
// std::out_of_range when the bytes end too soon.
std::uint32_t get32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    return value;
}

std::uint32_t get16(const std::string& bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes.at(at)) | static_cast<unsigned char>(bytes.at(at + 1)) << 8;
}

// Overwrites in place, so the length and every offset recorded in the archive stay valid.
void set32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(at + static_cast<std::size_t>(i)) = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void endOfCentralDirectory(std::string& out, std::uint32_t entries, std::uint32_t size, std::uint32_t offset)
{
    put32(out, 0x06054b50);
    put16(out, 0);  // this disk
    put16(out, 0);  // disk of the central directory
    // The count is written twice: entries on this disk, then entries in total.
    put16(out, entries);
    put16(out, entries);
    put32(out, size);
    put32(out, offset);
    put16(out, 0);  // comment length
}

[[noreturn]] void fail(zip_t* archive, const std::string& what)
{
    // The text must be copied before zip_discard(), which frees the archive along with its error
    // message.
    const std::string text = what + ": " + zip_strerror(archive);
    zip_discard(archive);
    throw std::runtime_error(text);
}

}  // namespace

void writeZip(const std::string& path, const std::vector<ZipMember>& members)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr)
        throw std::runtime_error("cannot create " + path);
    for (const ZipMember& member : members) {
        zip_int64_t index = -1;
        if (member.folder) {
            index = zip_dir_add(archive, member.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // The last argument 0 means that libzip does not free the buffer. It reads the bytes
            // only in zip_close(), so the members must live until then.
            zip_source_t* source = zip_source_buffer(archive, member.data.data(), member.data.size(), 0);
            if (source == nullptr)
                fail(archive, member.name);
            // On success the archive owns the source; only after a failure is it still ours to
            // free.
            index = zip_file_add(archive, member.name.c_str(), source, ZIP_FL_ENC_UTF_8);
            if (index < 0)
                zip_source_free(source);
        }
        if (index < 0)
            fail(archive, member.name);
        const auto entry = static_cast<zip_uint64_t>(index);
        // A Unix mode sits in the upper 16 bits: 0100644 is 0x81A4 and gives 0x81A40000. For a DOS
        // entry 0x10 is the folder attribute.
        const bool attributesSet =
            member.unixMode
                ? zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX, *member.unixMode << 16) == 0
                : zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_DOS, member.folder ? 0x10 : 0) == 0;
        if (!attributesSet)
            fail(archive, member.name + " attributes");
        if (member.dosTime && zip_file_set_mtime(archive, entry, *member.dosTime, 0) != 0)
            fail(archive, member.name + " time");
        if (member.extendedTime) {
            // The flag byte 1 says that only a modification time follows, so the field is five
            // bytes long. libzip adds the id and the length in front.
            std::string field(1, '\x01');
            put32(field, *member.extendedTime);
            const auto* bytes = reinterpret_cast<const zip_uint8_t*>(field.data());
            if (zip_file_extra_field_set(archive, entry, 0x5455, ZIP_EXTRA_FIELD_NEW, bytes,
                                         static_cast<zip_uint16_t>(field.size()), ZIP_FL_LOCAL | ZIP_FL_CENTRAL) != 0)
                fail(archive, member.name + " extended timestamp");
        }
    }
    // Compression and writing happen here, so errors in them show only now. A failed close leaves
    // the archive open, and fail() can still discard it.
    if (zip_close(archive) != 0)
        fail(archive, "closing " + path);
}

std::string storedZipBytes(const std::string& name, const std::string& data, std::uint32_t declaredSize)
{
    const std::uint32_t crc = crc32Of(data);
    const auto size = static_cast<std::uint32_t>(data.size());
    // A DOS date counts years from 1980 above bit 9, then the month above bit 5, then the day: 41,
    // 1 and 1 give 0x5221.
    const std::uint32_t dosTime = 0, dosDate = (41u << 9) | (1u << 5) | 1u;  // 2021-01-01 00:00

    std::string out;
    put32(out, 0x04034b50);
    put16(out, 20);  // version needed
    put16(out, 0);   // flags
    put16(out, 0);   // stored
    put16(out, dosTime);
    put16(out, dosDate);
    put32(out, crc);
    // The size as packed stays true, and so does the CRC; only the uncompressed size after it
    // takes the caller's number.
    put32(out, size);
    put32(out, declaredSize);
    put16(out, static_cast<std::uint32_t>(name.size()));
    put16(out, 0);
    out += name;
    out += data;

    // The central directory begins where the data ends: for the name "a" and the data "abc" at 30
    // + 1 + 3 = 34.
    const auto centralOffset = static_cast<std::uint32_t>(out.size());
    put32(out, 0x02014b50);
    put16(out, (3u << 8) | 20u);  // made by Unix
    put16(out, 20);
    put16(out, 0);
    put16(out, 0);
    put16(out, dosTime);
    put16(out, dosDate);
    put32(out, crc);
    put32(out, size);
    put32(out, declaredSize);
    put16(out, static_cast<std::uint32_t>(name.size()));
    put16(out, 0);  // extra
    put16(out, 0);  // comment
    put16(out, 0);  // disk
    put16(out, 0);  // internal attributes
    put32(out, 0100644u << 16);
    put32(out, 0);  // local header offset
    out += name;
    const auto centralSize = static_cast<std::uint32_t>(out.size()) - centralOffset;
    endOfCentralDirectory(out, 1, centralSize, centralOffset);
    return out;
}

std::string emptyZipBytes()
{
    std::string out;
    endOfCentralDirectory(out, 0, 0, 0);
    return out;
}

void patchDeclaredSize(const std::string& path, std::uint32_t declaredSize)
{
    std::string bytes = readBytes(path);
    // Finds the first central header by its signature.
    const std::size_t central = bytes.find("PK\x01\x02");
    if (get32(bytes, 0) != 0x04034b50 || central == std::string::npos)
        throw std::runtime_error(path + ": not an archive written by writeZip");
    // The uncompressed size is at byte 22 of a local header. A central header has a two-byte "made
    // by" field in front, which moves it to 24.
    set32(bytes, 22, declaredSize);
    set32(bytes, central + 24, declaredSize);
    writeBytes(path, bytes);
}

std::size_t firstMemberDataOffset(const std::string& path)
{
    const std::string bytes = readBytes(path);
    if (get32(bytes, 0) != 0x04034b50)
        throw std::runtime_error(path + ": not an archive written by writeZip");
    // A local header has 30 fixed bytes, with the lengths of the name and the extra field at 26
    // and 28. For "x.txt" without an extra field the data begins at 35.
    return 30 + get16(bytes, 26) + get16(bytes, 28);
}

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

}  // namespace updater::test

#include "pe_version.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "pe_reader.h"

namespace updater {
namespace {

using pe::le16;
using pe::le32;

constexpr std::size_t kDosHeaderSize = 64;
constexpr std::size_t kPeOffsetField = 0x3C;
constexpr std::size_t kCoffHeaderSize = 20;            // after the 4-byte "PE\0\0"
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::size_t kResourceTableIndex = 2;          // in the data directories
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kDirectoryHeaderSize = 16;
constexpr std::size_t kDirectoryEntrySize = 8;
constexpr std::size_t kDataEntrySize = 16;
constexpr std::uint32_t kSubdirectoryFlag = 0x80000000;
constexpr std::uint32_t kRtVersion = 16;

// VS_VERSIONINFO: wLength, wValueLength, wType, L"VS_VERSION_INFO", padded
// to 32 bits, then VS_FIXEDFILEINFO.
constexpr std::size_t kVersionKeyAt = 6;
constexpr std::array<char, 16> kVersionKey{"VS_VERSION_INFO"};
constexpr std::size_t kFixedInfoAt = 40;
constexpr std::size_t kFixedInfoSize = 52;
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;

// Where the bytes of one section lie: `span` bytes from `rva` in the image
// are the bytes from `fileOffset` in the file, cut short where the file ends.
struct Section {
    std::uint64_t rva = 0;
    std::uint64_t span = 0;
    std::uint64_t fileOffset = 0;
};

// What the version lookup needs of the headers.
struct Image {
    std::uint32_t resourceRva = 0;
    std::vector<Section> sections;

    // The file offset of the `size` bytes at `rva`, when one section holds all
    // of them inside the file.
    std::optional<std::uint64_t> fileOffset(std::uint64_t rva, std::uint64_t size) const
    {
        for (const Section& section : sections) {
            if (rva < section.rva)
                continue;
            const std::uint64_t into = rva - section.rva;
            if (into <= section.span && size <= section.span - into)
                return section.fileOffset + into;
        }
        return std::nullopt;
    }
};

std::vector<Section> readSectionTable(const PeReader& file, const unsigned char* table,
                                      std::size_t count)
{
    std::vector<Section> sections;
    sections.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* header = table + i * kSectionHeaderSize;
        const std::uint32_t virtualSize = le32(header + 8);
        const std::uint32_t rawSize = le32(header + 16);
        Section section;
        section.rva = le32(header + 12);
        section.fileOffset = le32(header + 20);
        // The raw data past the virtual size is alignment padding, not content.
        section.span = virtualSize != 0 ? std::min(virtualSize, rawSize) : rawSize;
        if (section.fileOffset >= file.size())
            continue;
        section.span = std::min(section.span, file.size() - section.fileOffset);
        sections.push_back(section);
    }
    return sections;
}

// The resource table's place and the sections, or nothing when the file is
// not a PE image or has no resource table.
std::optional<Image> readHeaders(const PeReader& file)
{
    unsigned char dos[kDosHeaderSize];
    if (!file.read(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
        return std::nullopt;
    const std::uint64_t peOffset = le32(dos + kPeOffsetField);
    unsigned char pe[4 + kCoffHeaderSize];
    if (!file.read(peOffset, pe, sizeof pe) || std::memcmp(pe, "PE\0\0", 4) != 0)
        return std::nullopt;
    const std::size_t sectionCount = le16(pe + 4 + 2);
    const std::size_t optionalSize = le16(pe + 4 + 16);
    const std::uint64_t optionalOffset = peOffset + sizeof pe;

    std::vector<unsigned char> optional(optionalSize);
    if (optionalSize < 2 || !file.read(optionalOffset, optional.data(), optionalSize))
        return std::nullopt;
    std::size_t directoryCountAt = 0;
    switch (le16(optional.data())) {
    case kPe32Magic: directoryCountAt = 92; break;
    case kPe32PlusMagic: directoryCountAt = 108; break;
    default: return std::nullopt;
    }
    const std::size_t resourceEntryAt = directoryCountAt + 4 + kResourceTableIndex * 8;
    if (optionalSize < resourceEntryAt + 8
        || le32(optional.data() + directoryCountAt) <= kResourceTableIndex)
        return std::nullopt;
    Image image;
    image.resourceRva = le32(optional.data() + resourceEntryAt);
    if (image.resourceRva == 0)
        return std::nullopt;

    std::vector<unsigned char> table(sectionCount * kSectionHeaderSize);
    if (!file.read(optionalOffset + optionalSize, table.data(), table.size()))
        return std::nullopt;
    image.sections = readSectionTable(file, table.data(), sectionCount);
    return image;
}

struct DirectoryEntry {
    std::uint32_t name = 0;
    std::uint32_t target = 0;
};

// The entries (named ones first) of the resource directory `offset` bytes
// into the resource table; nothing when it does not lie wholly in a section.
std::optional<std::vector<DirectoryEntry>> readDirectory(const PeReader& file, const Image& image,
                                                         std::uint32_t offset)
{
    const std::uint64_t rva = std::uint64_t{image.resourceRva} + offset;
    const auto headerAt = image.fileOffset(rva, kDirectoryHeaderSize);
    unsigned char header[kDirectoryHeaderSize];
    if (!headerAt || !file.read(*headerAt, header, sizeof header))
        return std::nullopt;
    const std::size_t count = std::size_t{le16(header + 12)} + le16(header + 14);
    const std::uint64_t entriesSize = count * kDirectoryEntrySize;
    const auto entriesAt = image.fileOffset(rva + kDirectoryHeaderSize, entriesSize);
    if (!entriesAt)
        return std::nullopt;
    std::vector<unsigned char> raw(count * kDirectoryEntrySize);
    if (!file.read(*entriesAt, raw.data(), raw.size()))
        return std::nullopt;
    std::vector<DirectoryEntry> entries(count);
    for (std::size_t i = 0; i < count; ++i) {
        entries[i].name = le32(raw.data() + i * kDirectoryEntrySize);
        entries[i].target = le32(raw.data() + i * kDirectoryEntrySize + 4);
    }
    return entries;
}

// The subdirectory the first entry of the directory at `offset` leads to.
std::optional<std::uint32_t> firstSubdirectory(const PeReader& file, const Image& image,
                                               std::uint32_t offset)
{
    const auto entries = readDirectory(file, image, offset);
    if (!entries || entries->empty() || !(entries->front().target & kSubdirectoryFlag))
        return std::nullopt;
    return entries->front().target & ~kSubdirectoryFlag;
}

struct ResourceData {
    std::uint32_t rva = 0;
    std::uint32_t size = 0;
};

// The data of the first version resource in its first language. A resource
// lies exactly three levels down (type, name, language), and the walk never
// goes deeper: an entry that points back at a directory above it ends at the
// language level, where a data entry must stand, so no offset can make it loop.
std::optional<ResourceData> findVersionResource(const PeReader& file, const Image& image)
{
    const auto types = readDirectory(file, image, 0);
    if (!types)
        return std::nullopt;
    const auto version = std::find_if(types->begin(), types->end(), [](const DirectoryEntry& e) {
        return e.name == kRtVersion && (e.target & kSubdirectoryFlag);
    });
    if (version == types->end())
        return std::nullopt;
    const auto names = firstSubdirectory(file, image, version->target & ~kSubdirectoryFlag);
    if (!names)
        return std::nullopt;
    const auto languages = readDirectory(file, image, *names);
    if (!languages || languages->empty() || (languages->front().target & kSubdirectoryFlag))
        return std::nullopt;
    const auto entryAt = image.fileOffset(
        std::uint64_t{image.resourceRva} + languages->front().target, kDataEntrySize);
    unsigned char entry[kDataEntrySize];
    if (!entryAt || !file.read(*entryAt, entry, sizeof entry))
        return std::nullopt;
    return ResourceData{le32(entry), le32(entry + 4)};
}

// The file version of the VS_VERSIONINFO block, or "" when the block is
// damaged or holds no fixed file information.
std::string fixedFileVersion(const PeReader& file, const Image& image, const ResourceData& data)
{
    constexpr std::size_t kNeeded = kFixedInfoAt + kFixedInfoSize;
    // The whole block must be in the file, though only its head is read.
    const auto blockAt = image.fileOffset(data.rva, data.size);
    unsigned char block[kNeeded];
    if (!blockAt || data.size < kNeeded || !file.read(*blockAt, block, sizeof block))
        return {};
    const std::size_t length = le16(block);
    const std::size_t valueLength = le16(block + 2);
    if (length > data.size || valueLength < kFixedInfoSize || kFixedInfoAt + valueLength > length)
        return {};
    for (std::size_t i = 0; i < kVersionKey.size(); ++i) {
        if (le16(block + kVersionKeyAt + 2 * i) != static_cast<unsigned char>(kVersionKey[i]))
            return {};
    }
    const unsigned char* fixed = block + kFixedInfoAt;
    if (le32(fixed) != kFixedInfoSignature)
        return {};
    const std::uint32_t high = le32(fixed + 8);
    const std::uint32_t low = le32(fixed + 12);
    return std::to_string(high >> 16) + '.' + std::to_string(high & 0xFFFF) + '.'
        + std::to_string(low >> 16) + '.' + std::to_string(low & 0xFFFF);
}

}  // namespace

std::string fileVersionText(const std::string& path)
{
    const PeReader file(path);
    const auto image = readHeaders(file);
    if (!image)
        return {};
    const auto data = findVersionResource(file, *image);
    if (!data)
        return {};
    return fixedFileVersion(file, *image, *data);
}

}  // namespace updater

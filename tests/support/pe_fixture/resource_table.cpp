/*
 * Works out every offset first and then writes the section in that same order: root, name
 * directories, language directories, data entries, type names, data. The sums must come first
 * because the root points forward to names and directories not yet written. The offsets given for
 * the traced item use the same sums, so a change to the order of writing must be made to both.
 */
#include "resource_table.h"

#include "byte_buffer.h"

namespace updater::test {
namespace {

constexpr std::size_t kDirectorySize = 16;
constexpr std::size_t kEntrySize = 8;
constexpr std::size_t kDataEntrySize = 16;
// The same top bit has two uses: in an entry's second field it marks a subdirectory, in the first
// field the offset of a name instead of a number.
constexpr std::uint32_t kSubdirectory = 0x80000000;
constexpr std::uint32_t kNamed = 0x80000000;

void directoryHeader(ByteBuffer& out, std::uint16_t named, std::uint16_t numbered)
{
    out.u32(0);  // Characteristics
    out.u32(0);  // TimeDateStamp
    out.u16(4);  // MajorVersion
    out.u16(0);  // MinorVersion
    out.u16(named);
    out.u16(numbered);
}

}  // namespace

ResourceTable buildResourceTable(const std::vector<ResourceItem>& items, std::uint32_t sectionRva,
                                 std::size_t traced)
{
    const std::size_t count = items.size();
    // Directories first, then data entries, type names and data, as rc does.
    const std::size_t rootSize = kDirectorySize + count * kEntrySize;
    // A name or language directory has one entry, so it takes 24 bytes. With one item, name
    // directories start at 24, language directories at 48, data entries at 72 and type names at
    // 88.
    const std::size_t leafDirectorySize = kDirectorySize + kEntrySize;
    const std::size_t nameDirectoriesAt = rootSize;
    const std::size_t languageDirectoriesAt = nameDirectoriesAt + count * leafDirectorySize;
    const std::size_t dataEntriesAt = languageDirectoriesAt + count * leafDirectorySize;
    const std::size_t stringsAt = dataEntriesAt + count * kDataEntrySize;

    ByteBuffer strings;
    std::vector<std::size_t> nameOffsets(count, 0);
    std::uint16_t namedCount = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (items[i].typeName.empty())
            continue;
        ++namedCount;
        nameOffsets[i] = stringsAt + strings.size();
        strings.u16(static_cast<std::uint16_t>(items[i].typeName.size()));
        strings.utf16(items[i].typeName, false);
    }
    const std::size_t dataAt = alignUp(stringsAt + strings.size(), 8);
    std::vector<std::size_t> dataOffsets(count, 0);
    std::size_t cursor = dataAt;
    for (std::size_t i = 0; i < count; ++i) {
        dataOffsets[i] = cursor;
        // Keeps each item on an 8-byte boundary: 5 bytes of data at 88 move the cursor from 93 to
        // 96.
        cursor = alignUp(cursor + items[i].data.size(), 8);
    }

    ByteBuffer out;
    directoryHeader(out, namedCount, static_cast<std::uint16_t>(count - namedCount));
    for (std::size_t i = 0; i < count; ++i) {
        out.u32(items[i].typeName.empty() ? items[i].typeId
                                          : kNamed | static_cast<std::uint32_t>(nameOffsets[i]));
        out.u32(kSubdirectory | static_cast<std::uint32_t>(nameDirectoriesAt + i * leafDirectorySize));
    }
    for (std::size_t i = 0; i < count; ++i) {
        directoryHeader(out, 0, 1);
        out.u32(items[i].nameId);
        out.u32(kSubdirectory | static_cast<std::uint32_t>(languageDirectoriesAt + i * leafDirectorySize));
    }
    for (std::size_t i = 0; i < count; ++i) {
        directoryHeader(out, 0, 1);
        out.u32(items[i].language);
        // Without the top bit the offset leads to a data entry, which ends the tree.
        out.u32(static_cast<std::uint32_t>(dataEntriesAt + i * kDataEntrySize));
    }
    for (std::size_t i = 0; i < count; ++i) {
        out.u32(sectionRva + static_cast<std::uint32_t>(dataOffsets[i]));  // an RVA, not an offset
        out.u32(static_cast<std::uint32_t>(items[i].data.size()));
        out.u32(0);  // CodePage
        out.u32(0);  // Reserved
    }
    out.append(strings.bytes());
    for (std::size_t i = 0; i < count; ++i) {
        // Pads up to the offset already written in the data entry. The subtraction is unsigned, so
        // the output must not have passed that offset.
        out.zeros(dataOffsets[i] - out.size());
        out.append(items[i].data);
    }

    // `traced` must be below the item count, as it indexes dataOffsets directly; an empty list has
    // no valid value for it.
    ResourceTable table;
    table.typeEntry = kDirectorySize + traced * kEntrySize;
    table.nameDirectory = nameDirectoriesAt + traced * leafDirectorySize;
    table.languageDirectory = languageDirectoriesAt + traced * leafDirectorySize;
    table.dataEntry = dataEntriesAt + traced * kDataEntrySize;
    table.data = dataOffsets[traced];
    table.bytes = out.take();
    return table;
}

}  // namespace updater::test

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace updater::test {

// One resource: its type (by name when `typeName` is set, else by number),
// its number and language, and its data.
struct ResourceItem {
    std::string typeName;
    std::uint16_t typeId = 0;
    std::uint16_t nameId = 1;
    std::uint16_t language = 0x0415;
    std::vector<unsigned char> data;
};

// A .rsrc section's contents and where the parts of one traced resource lie
// in it (offsets from the section's start).
struct ResourceTable {
    std::vector<unsigned char> bytes;
    std::size_t typeEntry = 0;          // the traced type's entry in the root directory
    std::size_t nameDirectory = 0;
    std::size_t languageDirectory = 0;
    std::size_t dataEntry = 0;
    std::size_t data = 0;
};

// The three-level resource tree (type, name, language) and data of `items`,
// one name and one language per type, for a section loaded at `sectionRva`.
// `items` come in the order the root directory requires: named types first,
// then by ascending number. The item at index `traced` is the one located.
ResourceTable buildResourceTable(const std::vector<ResourceItem>& items, std::uint32_t sectionRva,
                                 std::size_t traced);

}  // namespace updater::test

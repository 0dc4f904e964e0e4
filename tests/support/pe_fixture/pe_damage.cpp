/*
 * Overwrites chosen header, resource and version fields of a finished PE image so that it carries
 * one specific fault. applyDamage first derives the offsets that PeLayout lacks from those it
 * holds, then changes the bytes in place; one case also shortens the image. Writes use at(), so an
 * offset beyond the vector throws std::out_of_range instead of touching other memory. The
 * remaining two functions list the damages and name them.
 */
#include "pe_damage.h"

#include "version_block.h"

namespace updater::test {
namespace {

constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kDirectoryHeaderSize = 16;
constexpr std::uint32_t kSubdirectory = 0x80000000;

void put16(std::vector<unsigned char>& bytes, std::size_t at, std::uint16_t value)
{
    bytes.at(at) = static_cast<unsigned char>(value);
    bytes.at(at + 1) = static_cast<unsigned char>(value >> 8);
}

// Low half first, as PE fields are little-endian: 0xFEEF04BE is stored as BE 04 EF FE.
void put32(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value)
{
    put16(bytes, at, static_cast<std::uint16_t>(value));
    put16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace

void applyDamage(std::vector<unsigned char>& bytes, const PeLayout& at, const PeSpec& spec)
{
    const std::size_t coffHeader = at.peSignature + 4;
    // NumberOfRvaAndSizes lies 16 bytes later in PE32+, because the four stack and heap sizes are
    // 8 bytes wide there instead of 4.
    const std::size_t directoryCount = at.optionalHeader + (spec.format == PeFormat::Pe32Plus ? 108 : 92);
    // Skips the 4-byte count and two 8-byte directories to reach index 2, the resource table.
    const std::size_t resourceTableEntry = directoryCount + 4 + 2 * 8;
    // Relies on .rsrc being the second section header, after .text.
    const std::size_t resourceSectionHeader = at.sectionTable + kSectionHeaderSize;
    // Entries of the one-entry name and language directories.
    const std::size_t nameEntry = at.nameDirectory + kDirectoryHeaderSize;
    const std::size_t languageEntry = at.languageDirectory + kDirectoryHeaderSize;
    const std::size_t blockLength = at.versionBlockEnd - at.versionBlock;

    switch (spec.damage) {
    // Nothing to patch: these are either undamaged or already settled while the image was built.
    case PeDamage::None:
    case PeDamage::NotPe:
    case PeDamage::NoResourceSection:
    case PeDamage::NoVersionResource:
        break;
    // 64 bytes are just the DOS header, whose last field, at 0x3C, holds the PE offset. Zero makes
    // it point back at "MZ".
    case PeDamage::MzOnly:
        bytes.resize(64);
        put32(bytes, 0x3C, 0);
        break;
    case PeDamage::BadPeSignature:
        bytes.at(at.peSignature) = 'N';
        bytes.at(at.peSignature + 1) = 'E';
        break;
    // Near the 32-bit limit, so a sum kept in 32 bits wraps: 0xFFFFFFF0 + 24 gives 8.
    case PeDamage::PeOffsetOutOfRange:
        put32(bytes, 0x3C, 0xFFFFFFF0);
        break;
    case PeDamage::UnknownOptionalHeaderMagic:
        put16(bytes, at.optionalHeader, 0x107);
        break;
    // SizeOfOptionalHeader becomes 96 for PE32 or 112 for PE32+, instead of 224 or 240.
    case PeDamage::OptionalHeaderTooSmall:
        // Ends where the data directories would start.
        put16(bytes, coffHeader + 16, static_cast<std::uint16_t>(directoryCount + 4 - at.optionalHeader));
        break;
    // A count of 2 covers indexes 0 and 1 only, so the resource entry at index 2 no longer counts,
    // though its bytes remain.
    case PeDamage::TooFewDataDirectories:
        put32(bytes, directoryCount, 2);
        break;
    case PeDamage::ResourceRvaOutsideSections:
        put32(bytes, resourceTableEntry, 0x00F00000);
        break;
    // PointerToRawData is 20 bytes into the section header. The value is still a multiple of
    // 0x200, so only its range is wrong.
    case PeDamage::SectionDataOutsideFile:
        put32(bytes, resourceSectionHeader + 20, 0xFFFFFE00);
        break;
    // 65535 headers of 40 bytes would need 2,621,400 bytes.
    case PeDamage::SectionCountPastEnd:
        put16(bytes, coffHeader + 2, 0xFFFF);
        break;
    // Offset 14 of the root directory is its number of id entries; 65535 entries of 8 bytes would
    // take 524,280 bytes.
    case PeDamage::EntryCountPastSection:
        put16(bytes, at.resourceSection + 14, 0xFFFF);
        break;
    // Directory offsets count from the start of the resource section, so the subdirectory flag
    // with offset 0 means the root itself.
    case PeDamage::TypeEntryLoopsToRoot:
        put32(bytes, at.versionTypeEntry + 4, kSubdirectory);
        break;
    case PeDamage::NameEntryLoopsToItself:
        put32(bytes, nameEntry + 4,
              kSubdirectory | static_cast<std::uint32_t>(at.nameDirectory - at.resourceSection));
        break;
    // A language entry normally leads to a data entry; the flag turns it into a further directory
    // level.
    case PeDamage::LanguageEntryLoopsToRoot:
        put32(bytes, languageEntry + 4, kSubdirectory);
        break;
    case PeDamage::DirectoryOffsetOutOfRange:
        put32(bytes, at.versionTypeEntry + 4, kSubdirectory | 0x7FFFFFF0);
        break;
    case PeDamage::DataEntryRvaOutOfRange:
        put32(bytes, at.dataEntry, 0xFFFFFFF0);
        break;
    case PeDamage::DataEntrySizeOutOfRange:
        put32(bytes, at.dataEntry + 4, 0xFFFFFFF0);
        break;
    // Cuts the declared length 2 bytes before the end of the 52-byte fixed file info, while the
    // data itself stays whole.
    case PeDamage::VersionLengthTooShort:
        put16(bytes, at.versionBlock, static_cast<std::uint16_t>(kFixedFileInfoOffset + 50));
        break;
    case PeDamage::VersionLengthBeyondData:
        put16(bytes, at.versionBlock, static_cast<std::uint16_t>(blockLength + 4));
        break;
    // The second 16-bit field of the block is its value length; 0 declares that no fixed info
    // follows.
    case PeDamage::NoFixedFileInfo:
        put16(bytes, at.versionBlock + 2, 0);
        break;
    case PeDamage::WrongVersionKey:
        // The last letter of "VS_VERSION_INFO".
        bytes.at(at.versionBlock + kVersionKeyOffset + 2 * 14) = 'P';
        break;
    // One more than the valid signature, 0xFEEF04BD.
    case PeDamage::WrongFixedInfoSignature:
        put32(bytes, at.fixedFileInfo, 0xFEEF04BE);
        break;
    }
}

// Walks the numeric values, so a damage numbered outside this range would be left out, and a gap
// between them would yield a value that peDamageName calls "Unknown".
std::vector<PeDamage> allPeDamages()
{
    std::vector<PeDamage> damages;
    for (int d = static_cast<int>(PeDamage::NotPe); d <= static_cast<int>(PeDamage::WrongFixedInfoSignature); ++d)
        damages.push_back(static_cast<PeDamage>(d));
    return damages;
}

std::string peDamageName(PeDamage damage)
{
    // Without a default label, compilers can warn when an enumerator has no case here.
    switch (damage) {
    case PeDamage::None: return "None";
    case PeDamage::NotPe: return "NotPe";
    case PeDamage::MzOnly: return "MzOnly";
    case PeDamage::BadPeSignature: return "BadPeSignature";
    case PeDamage::PeOffsetOutOfRange: return "PeOffsetOutOfRange";
    case PeDamage::UnknownOptionalHeaderMagic: return "UnknownOptionalHeaderMagic";
    case PeDamage::OptionalHeaderTooSmall: return "OptionalHeaderTooSmall";
    case PeDamage::TooFewDataDirectories: return "TooFewDataDirectories";
    case PeDamage::NoResourceSection: return "NoResourceSection";
    case PeDamage::NoVersionResource: return "NoVersionResource";
    case PeDamage::ResourceRvaOutsideSections: return "ResourceRvaOutsideSections";
    case PeDamage::SectionDataOutsideFile: return "SectionDataOutsideFile";
    case PeDamage::SectionCountPastEnd: return "SectionCountPastEnd";
    case PeDamage::EntryCountPastSection: return "EntryCountPastSection";
    case PeDamage::TypeEntryLoopsToRoot: return "TypeEntryLoopsToRoot";
    case PeDamage::NameEntryLoopsToItself: return "NameEntryLoopsToItself";
    case PeDamage::LanguageEntryLoopsToRoot: return "LanguageEntryLoopsToRoot";
    case PeDamage::DirectoryOffsetOutOfRange: return "DirectoryOffsetOutOfRange";
    case PeDamage::DataEntryRvaOutOfRange: return "DataEntryRvaOutOfRange";
    case PeDamage::DataEntrySizeOutOfRange: return "DataEntrySizeOutOfRange";
    case PeDamage::VersionLengthTooShort: return "VersionLengthTooShort";
    case PeDamage::VersionLengthBeyondData: return "VersionLengthBeyondData";
    case PeDamage::NoFixedFileInfo: return "NoFixedFileInfo";
    case PeDamage::WrongVersionKey: return "WrongVersionKey";
    case PeDamage::WrongFixedInfoSignature: return "WrongFixedInfoSignature";
    }
    return "Unknown";
}

}  // namespace updater::test

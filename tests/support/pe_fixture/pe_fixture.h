#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace updater::test {

// The four numbers of a file version, most significant first (6.1.0.25).
using FileVersion = std::array<std::uint16_t, 4>;

enum class PeFormat {
    Pe32,       // i386, 32-bit optional header
    Pe32Plus,   // x64, 64-bit optional header
};

// What is wrong with a generated file. Every variant but None is a file from
// which no version can be read.
enum class PeDamage {
    None,
    NotPe,                        // plain text
    MzOnly,                       // a DOS header alone, its PE offset pointing at itself
    BadPeSignature,               // "NE" where "PE\0\0" belongs
    PeOffsetOutOfRange,           // e_lfanew far past the end
    UnknownOptionalHeaderMagic,   // neither PE32 nor PE32+
    OptionalHeaderTooSmall,       // SizeOfOptionalHeader ends before the data directories
    TooFewDataDirectories,        // NumberOfRvaAndSizes 2: no resource table entry
    NoResourceSection,            // no .rsrc, resource table entry empty
    NoVersionResource,            // resources, but only a manifest
    ResourceRvaOutsideSections,   // resource table RVA that no section holds
    SectionDataOutsideFile,       // .rsrc PointerToRawData past the end
    SectionCountPastEnd,          // NumberOfSections 65535: table runs off the file
    EntryCountPastSection,        // root directory claims 65535 entries
    TypeEntryLoopsToRoot,         // RT_VERSION entry leads back to the root directory
    NameEntryLoopsToItself,       // name-level entry leads to its own directory
    LanguageEntryLoopsToRoot,     // language entry is a subdirectory: the root
    DirectoryOffsetOutOfRange,    // RT_VERSION subdirectory offset far past the section
    DataEntryRvaOutOfRange,       // version data RVA that no section holds
    DataEntrySizeOutOfRange,      // version data size far past the section
    VersionLengthTooShort,        // wLength too short for VS_FIXEDFILEINFO
    VersionLengthBeyondData,      // wLength larger than the resource data
    NoFixedFileInfo,              // wValueLength 0
    WrongVersionKey,              // "VS_VERSION_INFP"
    WrongFixedInfoSignature,      // dwSignature 0xFEEF04BE
};

// Every PeDamage but None, for tables of cases.
std::vector<PeDamage> allPeDamages();

// The enumerator's name ("TypeEntryLoopsToRoot"), for test names.
std::string peDamageName(PeDamage damage);

// A PE file to generate.
struct PeSpec {
    FileVersion version{6, 1, 0, 25};
    PeFormat format = PeFormat::Pe32;
    PeDamage damage = PeDamage::None;
    // Adds two named resource types and an RT_RCDATA before the version and an
    // RT_MANIFEST after it, as real programs have.
    bool otherResources = false;
    // Bytes appended after the last section (an overlay, which Windows ignores),
    // deterministic pseudo-random data derived from the version.
    std::uint64_t padding = 0;
};

// File offsets of the structures in the file makePe gives for a spec; 0 for a
// structure the variant does not have.
struct PeLayout {
    std::size_t peSignature = 0;      // "PE\0\0"
    std::size_t optionalHeader = 0;
    std::size_t sectionTable = 0;
    std::size_t resourceSection = 0;  // the root resource directory
    std::size_t versionTypeEntry = 0; // the root's RT_VERSION entry
    std::size_t nameDirectory = 0;    // directory of the version resource's names
    std::size_t languageDirectory = 0;
    std::size_t dataEntry = 0;        // IMAGE_RESOURCE_DATA_ENTRY of the version
    std::size_t versionBlock = 0;     // VS_VERSIONINFO
    std::size_t fixedFileInfo = 0;    // VS_FIXEDFILEINFO
    std::size_t versionBlockEnd = 0;  // first byte after VS_VERSIONINFO
    std::size_t imageEnd = 0;         // end of the last section, where padding starts
};

// A structurally valid Windows executable (a code section and a .rsrc section
// with correct alignments, sizes and a complete VS_VERSIONINFO with string and
// translation tables), or the damaged variant the PeSpec names. Includes the
// padding, so keep it small here; writePeFile streams it instead.
std::vector<unsigned char> makePe(const PeSpec& spec);

// Where the structures lie in makePe(spec).
PeLayout peLayout(const PeSpec& spec);

// Writes makePe(spec) to `path`, replacing any file there. Throws RunError.
void writePeFile(const std::string& path, const PeSpec& spec);

// Writes `bytes` to `path`, replacing any file there. Throws RunError.
void writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);

// Reads "6.1.0.25": exactly four decimal numbers of 0 to 65535 joined by
// periods; nothing for any other text.
std::optional<FileVersion> parseFileVersion(const std::string& text);

}  // namespace updater::test

/*
 * Builds small PE32 and PE32+ executables byte by byte, with a version resource, optional damage
 * and filler behind the image. buildFile is the common source: it takes the image and its layout
 * from buildImage, then has applyDamage spoil the bytes at the recorded offsets. makePe and
 * writePeFile add the same filler to that result, one in memory and the other straight to disk,
 * while peLayout returns just the offsets. Since nothing depends on time or chance, equal specs
 * give equal bytes and offsets. File output goes through small descriptor helpers that report
 * failures as exceptions.
 */
#include "pe_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "byte_buffer.h"
#include "pe_damage.h"
#include "resource_table.h"
#include "run_error.h"
#include "version_block.h"

namespace updater::test {
namespace {

constexpr std::uint32_t kPeOffset = 0x80;
constexpr std::uint32_t kFileAlignment = 0x200;
constexpr std::uint32_t kSectionAlignment = 0x1000;
// Must hold all headers: for PE32+ with two sections, 128 + 4 + 20 + 240 + 2 * 40 = 472 of 512
// bytes.
constexpr std::uint32_t kHeadersSize = 0x200;
constexpr std::uint32_t kCodeRva = 0x1000;
// One section alignment after the code, whose 3 bytes occupy a single 0x1000 step in memory.
constexpr std::uint32_t kResourceRva = 0x2000;
constexpr std::uint16_t kRtRcdata = 10;
constexpr std::uint16_t kRtVersion = 16;
constexpr std::uint16_t kRtManifest = 24;

// xor eax, eax; ret: a valid entry point on both machines.
const std::vector<unsigned char> kCode{0x31, 0xC0, 0xC3};

const std::string kManifest =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\"/>\r\n";

// The resources of the PeSpec and the index of the one to trace (the version,
// or the manifest when there is none).
std::vector<ResourceItem> resourceItems(const PeSpec& spec, std::size_t& traced)
{
    const bool version = spec.damage != PeDamage::NoVersionResource;
    std::vector<ResourceItem> items;
    // Items are listed in the order resource directories use: named types first, then ids
    // ascending (10, 16, 24).
    if (spec.otherResources) {
        items.push_back({"DANE", 0, 1, 0x0415, {'d', 'a', 'n', 'e'}});
        items.push_back({"OBRAZ", 0, 1, 0x0415, {'o', 'b', 'r', 'a', 'z'}});
        items.push_back({"", kRtRcdata, 101, 0x0415, {1, 2, 3, 4, 5}});
    }
    // Taken before the push, so it is the index of the next item: 3 with the other resources, 0
    // without.
    traced = items.size();
    if (version)
        items.push_back({"", kRtVersion, 1, 0x0415, versionInfoBlock(spec.version)});
    // The manifest is also added when there is no version, so the list is never empty and `traced`
    // always names an item.
    if (spec.otherResources || !version)
        items.push_back({"", kRtManifest, 1, 0x0409, {kManifest.begin(), kManifest.end()}});
    return items;
}

// Expects an empty buffer, because the zero runs are computed from out.size() as absolute file
// offsets.
void dosHeader(ByteBuffer& out)
{
    out.text("MZ");
    out.u16(0x90);  // bytes on the last page
    out.u16(3);     // pages
    out.u16(0);     // relocations
    out.u16(4);     // header paragraphs
    out.u16(0);     // minimum extra paragraphs
    out.u16(0xFFFF);
    out.u16(0);     // ss
    out.u16(0xB8);  // sp
    out.zeros(0x18 - out.size());
    out.u16(0x40);  // relocation table
    out.zeros(0x3C - out.size());
    out.u32(kPeOffset);
    // The usual stub: prints the message and exits when run under DOS.
    out.append({0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09, 0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21});
    out.text("This program cannot be run in DOS mode.\r\r\n$");
    // The count is unsigned, so what precedes must fit below kPeOffset: 64 + 14 + 43 = 121 bytes,
    // leaving 7 zeros.
    out.zeros(kPeOffset - out.size());
}

struct SectionHeader {
    const char* name;
    std::uint32_t virtualSize;
    std::uint32_t rva;
    std::uint32_t rawSize;
    std::uint32_t rawOffset;
    std::uint32_t characteristics;
};

// Emits exactly 40 bytes, the step applyDamage uses to find the second header.
void sectionHeader(ByteBuffer& out, const SectionHeader& section)
{
    std::string name(section.name);
    // The name field is always 8 bytes: shorter names are padded with zeros, longer ones would be
    // cut.
    name.resize(8, '\0');
    out.text(name);
    out.u32(section.virtualSize);
    out.u32(section.rva);
    out.u32(section.rawSize);
    out.u32(section.rawOffset);
    out.zeros(12);  // relocations, line numbers and their counts
    out.u32(section.characteristics);
}

struct Built {
    std::vector<unsigned char> bytes;
    PeLayout layout;
};

// The undamaged image for the PeSpec's format and resources (no padding).
Built buildImage(const PeSpec& spec)
{
    const bool plus = spec.format == PeFormat::Pe32Plus;
    const bool withResources = spec.damage != PeDamage::NoResourceSection;
    // Stays empty without a resource section, which makes the sizes derived from it below 0.
    ResourceTable resources;
    if (withResources) {
        std::size_t traced = 0;
        const std::vector<ResourceItem> items = resourceItems(spec, traced);
        resources = buildResourceTable(items, kResourceRva, traced);
    }
    const auto resourceSize = static_cast<std::uint32_t>(resources.bytes.size());
    // The size in the file and the size in memory round differently: 0x250 bytes of resources take
    // 0x400 in the file, while the image size grows by 0x1000, to 0x3000.
    const auto resourceRawSize = static_cast<std::uint32_t>(alignUp(resourceSize, kFileAlignment));
    const std::uint32_t imageSize = withResources
        ? kResourceRva + static_cast<std::uint32_t>(alignUp(resourceSize, kSectionAlignment))
        : kResourceRva;

    Built built;
    PeLayout& layout = built.layout;
    ByteBuffer out;
    dosHeader(out);
    layout.peSignature = out.size();
    // The explicit length keeps the two zero bytes; without it the string would end after "PE".
    out.text(std::string("PE\0\0", 4));
    out.u16(plus ? 0x8664 : 0x014C);             // Machine
    out.u16(withResources ? 2 : 1);              // NumberOfSections
    // A constant, so that the same spec gives the same file at any time.
    out.u32(1110204309);                         // TimeDateStamp
    out.u32(0);                                  // PointerToSymbolTable
    out.u32(0);                                  // NumberOfSymbols
    // The fixed part plus 16 directories of 8 bytes: 112 + 128 or 96 + 128. It must match what is
    // written below, since the section table is located through it.
    out.u16(plus ? 240 : 224);                   // SizeOfOptionalHeader
    out.u16(plus ? 0x0023 : 0x0103);             // executable, relocations stripped, 32-bit or large-address

    layout.optionalHeader = out.size();
    out.u16(plus ? 0x20B : 0x10B);
    out.u8(14);                                  // linker version
    out.u8(0);
    out.u32(kFileAlignment);                     // SizeOfCode
    out.u32(resourceRawSize);                    // SizeOfInitializedData
    out.u32(0);                                  // SizeOfUninitializedData
    out.u32(kCodeRva);                           // AddressOfEntryPoint
    out.u32(kCodeRva);                           // BaseOfCode
    // PE32+ drops BaseOfData and widens ImageBase, so both branches write 8 bytes and the fields
    // after them keep the same offsets.
    if (plus) {
        out.u64(0x140000000);                    // ImageBase
    } else {
        out.u32(kResourceRva);                   // BaseOfData
        out.u32(0x400000);                       // ImageBase
    }
    out.u32(kSectionAlignment);
    out.u32(kFileAlignment);
    out.u16(6);                                  // operating system version
    out.u16(0);
    out.u16(spec.version[0]);                    // image version
    out.u16(spec.version[1]);
    out.u16(6);                                  // subsystem version
    out.u16(0);
    out.u32(0);                                  // Win32VersionValue
    out.u32(imageSize);
    out.u32(kHeadersSize);
    out.u32(0);                                  // CheckSum
    out.u16(2);                                  // Subsystem: Windows GUI
    out.u16(0x8500);                             // NX compatible, no SEH, terminal-server aware
    // Stack reserve and commit, then heap reserve and commit; their width is what moves the
    // directories by 16 bytes between the formats.
    for (std::uint64_t size : {0x100000, 0x1000, 0x100000, 0x1000}) {
        if (plus)
            out.u64(size);
        else
            out.u32(static_cast<std::uint32_t>(size));
    }
    out.u32(0);                                  // LoaderFlags
    out.u32(16);                                 // NumberOfRvaAndSizes
    for (int directory = 0; directory < 16; ++directory) {
        // Index 2 is the resource table; the other directories stay zero, meaning absent.
        const bool resourceTable = directory == 2 && withResources;
        out.u32(resourceTable ? kResourceRva : 0);
        out.u32(resourceTable ? resourceSize : 0);
    }

    layout.sectionTable = out.size();
    // .text has to come first, as applyDamage takes the second header for .rsrc.
    sectionHeader(out, {".text", static_cast<std::uint32_t>(kCode.size()), kCodeRva, kFileAlignment,
                        kHeadersSize, 0x60000020});
    if (withResources)
        sectionHeader(out, {".rsrc", resourceSize, kResourceRva, resourceRawSize,
                            kHeadersSize + kFileAlignment, 0x40000040});
    out.zeros(kHeadersSize - out.size());
    out.append(kCode);
    // Fills the code's block up to 0x400, the file offset the .rsrc header declares.
    out.zeros(kHeadersSize + kFileAlignment - out.size());

    if (withResources) {
        // The table's own offsets are relative to its start; adding this turns them into file
        // offsets.
        const std::size_t section = out.size();
        layout.resourceSection = section;
        layout.versionTypeEntry = section + resources.typeEntry;
        layout.nameDirectory = section + resources.nameDirectory;
        layout.languageDirectory = section + resources.languageDirectory;
        layout.dataEntry = section + resources.dataEntry;
        // Without a version, the entries recorded above belong to the manifest, and the version
        // block offsets keep their defaults.
        if (spec.damage != PeDamage::NoVersionResource) {
            layout.versionBlock = section + resources.data;
            layout.fixedFileInfo = layout.versionBlock + kFixedFileInfoOffset;
            // The block is built again just to learn its length.
            layout.versionBlockEnd = layout.versionBlock + versionInfoBlock(spec.version).size();
        }
        out.append(resources.bytes);
        out.zeros(section + resourceRawSize - out.size());
    }
    layout.imageEnd = out.size();
    built.bytes = out.take();
    return built;
}

// The image without padding, damaged as the PeSpec says.
Built buildFile(const PeSpec& spec)
{
    if (spec.damage == PeDamage::NotPe) {
        const std::string text = "To jest zwykły plik tekstowy, a nie program.\nWersja 6.1.0.25\n";
        return {{text.begin(), text.end()}, PeLayout{}};
    }
    Built built = buildImage(spec);
    applyDamage(built.bytes, built.layout, spec);
    // Cleared only after applyDamage, which needs the offsets; in the 64 bytes left they would
    // point past the end.
    if (spec.damage == PeDamage::MzOnly)
        built.layout = PeLayout{};
    // Set last, because the damage may have shortened the image and the reset above clears this
    // field. Filler is not counted.
    built.layout.imageEnd = built.bytes.size();
    return built;
}

// Deterministic filler, different for every version.
class PaddingBytes {
public:
    explicit PaddingBytes(const FileVersion& version)
        : state_(0x9E3779B97F4A7C15ULL ^ (std::uint64_t{version[0]} << 48 | std::uint64_t{version[1]} << 32
                                          | std::uint64_t{version[2]} << 16 | version[3]))
    {
    }

    void fill(unsigned char* out, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            // xorshift64
            state_ ^= state_ << 13;
            state_ ^= state_ >> 7;
            state_ ^= state_ << 17;
            out[i] = static_cast<unsigned char>(state_ >> 24);
        }
    }

private:
    std::uint64_t state_;
};

}  // namespace

std::vector<unsigned char> makePe(const PeSpec& spec)
{
    std::vector<unsigned char> bytes = buildFile(spec).bytes;
    const std::size_t imageEnd = bytes.size();
    bytes.resize(imageEnd + spec.padding);
    // The pointer is taken after the resize, which may have moved the buffer.
    PaddingBytes(spec.version).fill(bytes.data() + imageEnd, spec.padding);
    return bytes;
}

// Builds the whole image again for its offsets; they hold for the output of makePe and writePeFile
// with the same spec, as filler comes after everything described.
PeLayout peLayout(const PeSpec& spec)
{
    return buildFile(spec).layout;
}

namespace {

// Writes bytes to an open file, throwing RunError for `path` on failure.
void writeAll(int fd, const std::string& path, const unsigned char* data, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(fd, data, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0) {
            // Saved first, since close may overwrite errno.
            const int error = errno;
            ::close(fd);
            throw fileError(error, path);
        }
        data += written;
        count -= static_cast<std::size_t>(written);
    }
}

// Windows' C runtime (the Windows build of the tests) has no O_CLOEXEC, and
// opens a file in text mode unless O_BINARY says otherwise; POSIX has no
// O_BINARY.
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_BINARY
#define O_BINARY 0
#endif

// An existing file is emptied. The caller owns the descriptor and hands it to closeFile, unless
// writeAll has failed and closed it.
int createFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_BINARY, 0644);
    if (fd < 0)
        throw fileError(errno, path);
    return fd;
}

void closeFile(int fd, const std::string& path)
{
    // Some file systems report a failed write only on close, so the result counts as part of
    // writing.
    if (::close(fd) != 0)
        throw fileError(errno, path);
}

}  // namespace

void writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    const int fd = createFile(path);
    writeAll(fd, path, bytes.data(), bytes.size());
    closeFile(fd, path);
}

void writePeFile(const std::string& path, const PeSpec& spec)
{
    // Built before the file is opened, so an exception while building leaves an existing file
    // untouched.
    const std::vector<unsigned char> image = buildFile(spec).bytes;
    const int fd = createFile(path);
    writeAll(fd, path, image.data(), image.size());
    PaddingBytes padding(spec.version);
    // Filler passes through one 64 KiB buffer, so a large padding costs no more memory: 70,000
    // bytes go out as 65,536 and then 4,464.
    std::vector<unsigned char> chunk(1 << 16);
    for (std::uint64_t left = spec.padding; left > 0;) {
        // Compared before the cast, so a 64-bit remainder is not truncated where size_t has 32
        // bits.
        const std::size_t count = left < chunk.size() ? static_cast<std::size_t>(left) : chunk.size();
        padding.fill(chunk.data(), count);
        writeAll(fd, path, chunk.data(), count);
        left -= count;
    }
    closeFile(fd, path);
}

// Accepts only complete input: "6.1.0" fails at the missing period, "6.1.0.25.1" at the leftover
// ".1". Spaces and signs are refused because from_chars does not skip them for an unsigned value;
// leading zeros pass.
std::optional<FileVersion> parseFileVersion(const std::string& text)
{
    FileVersion version{};
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    for (std::size_t i = 0; i < version.size(); ++i) {
        if (i > 0) {
            if (at == end || *at != '.')
                return std::nullopt;
            ++at;
        }
        unsigned value = 0;
        const auto [next, error] = std::from_chars(at, end, value);
        // `unsigned` is wider than a version part, so 65536 is read whole and refused here instead
        // of wrapping to 0; numbers too large for it set `error`.
        if (error != std::errc{} || value > 0xFFFF)
            return std::nullopt;
        version[i] = static_cast<std::uint16_t>(value);
        at = next;
    }
    if (at != end)
        return std::nullopt;
    return version;
}

}  // namespace updater::test

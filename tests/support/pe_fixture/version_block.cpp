/*
 * Builds the version resource as a tree of nodes in memory, then flattens it recursively. Each
 * node is encoded into a buffer of its own, which its parent appends after padding, so a node
 * settles its length and inner alignment by itself. The version goes in both as packed binary
 * numbers and as text.
 */
#include "version_block.h"

#include <string>

#include "byte_buffer.h"

namespace updater::test {
namespace {

constexpr std::uint16_t kBinary = 0;
constexpr std::uint16_t kText = 1;
constexpr std::uint16_t kPolish = 0x0415;
constexpr std::uint16_t kWindows1250 = 1250;

// One node of the version tree: wLength, wValueLength, wType, the key, then
// the value and the children, each started on a 32-bit boundary.
struct VersionNode {
    std::string key;
    std::vector<unsigned char> value;
    std::uint16_t valueLength = 0;  // bytes for binary values, characters for text
    std::uint16_t type = kBinary;
    std::vector<VersionNode> children;
};

// Padding is counted from the node's own start, which agrees with the whole block because a parent
// appends each child at a multiple of 4. In the root, 6 header bytes and a 32-byte key end at 38,
// so the value starts at 40.
std::vector<unsigned char> encode(const VersionNode& node)
{
    ByteBuffer out;
    out.u16(0);  // wLength, known at the end
    out.u16(node.valueLength);
    out.u16(node.type);
    out.utf16(node.key, true);
    out.alignTo(4);
    out.append(node.value);
    for (const VersionNode& child : node.children) {
        out.alignTo(4);
        out.append(encode(child));
    }
    // Filled in last because the length covers the children. Padding that a parent adds after this
    // node is not counted.
    out.put16(0, static_cast<std::uint16_t>(out.size()));
    return out.take();
}

// The value length includes the terminator and counts characters: "Klient" gives 7, though it
// takes 14 bytes.
VersionNode textNode(const std::string& key, const std::string& value)
{
    ByteBuffer text;
    text.utf16(value, true);
    return {key, text.take(), static_cast<std::uint16_t>(value.size() + 1), kText, {}};
}

std::vector<unsigned char> fixedFileInfo(const FileVersion& version)
{
    const std::uint32_t high = std::uint32_t{version[0]} << 16 | version[1];
    const std::uint32_t low = std::uint32_t{version[2]} << 16 | version[3];
    ByteBuffer out;
    out.u32(0xFEEF04BD);  // dwSignature
    out.u32(0x00010000);  // dwStrucVersion
    out.u32(high);        // dwFileVersionMS
    out.u32(low);         // dwFileVersionLS
    out.u32(high);        // dwProductVersionMS
    out.u32(low);         // dwProductVersionLS
    out.u32(0x3F);        // dwFileFlagsMask
    out.u32(0);           // dwFileFlags
    out.u32(0x00040004);  // dwFileOS: VOS_NT_WINDOWS32
    out.u32(1);           // dwFileType: VFT_APP
    out.u32(0);           // dwFileSubtype
    out.u32(0);           // dwFileDateMS
    out.u32(0);           // dwFileDateLS
    return out.take();
}

}  // namespace

std::vector<unsigned char> versionInfoBlock(const FileVersion& version)
{
    const std::string text = std::to_string(version[0]) + '.' + std::to_string(version[1]) + '.'
        + std::to_string(version[2]) + '.' + std::to_string(version[3]);
    // The inner table's key spells language and code page in hexadecimal, 0415 and then 04E2 for
    // 1250, so it must change together with the translation pair below.
    const VersionNode strings{
        "StringFileInfo", {}, 0, kText,
        {{"041504E2", {}, 0, kText,
          {textNode("FileDescription", "Klient"), textNode("FileVersion", text),
           textNode("OriginalFilename", "klient.exe"), textNode("ProductName", "Klient"),
           textNode("ProductVersion", text)}}}};
    ByteBuffer translation;
    translation.u16(kPolish);
    translation.u16(kWindows1250);
    const VersionNode translations{
        "VarFileInfo", {}, 0, kText, {{"Translation", translation.take(), 4, kBinary, {}}}};
    const std::vector<unsigned char> fixed = fixedFileInfo(version);
    const VersionNode root{"VS_VERSION_INFO", fixed, static_cast<std::uint16_t>(fixed.size()),
                           kBinary, {strings, translations}};
    return encode(root);
}

}  // namespace updater::test

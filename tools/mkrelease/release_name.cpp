/*
 * Turns a path's components into the spellings a release uses, decides whether such a path may be
 * published, and shows one in messages. One joining helper builds both the manifest and the member
 * spelling, and the archive path is derived from the latter. The refusal check goes through single
 * components first and only then builds whole names, so its later tests can count on non-empty,
 * valid UTF-8 parts.
 */
#include "release_name.h"

#include <cstdio>

#include "cp1250.h"
#include "name_rules.h"
#include "release_layout.h"
#include "text_case.h"
#include "utf8.h"

namespace updater {
namespace {

// The longest name one folder entry may have on the servers we publish to.
constexpr std::size_t kMaxEntryBytes = 255;

std::string joined(const RelativePath& path, char separator)
{
    std::string out;
    for (const auto& component : path) {
        // Tests the output, not the position, so it relies on non-empty components: {"", "a"}
        // would come out as "a".
        if (!out.empty())
            out += separator;
        out += component;
    }
    return out;
}

// The first reason a single folder or file name cannot be published.
std::optional<std::string> componentRefusal(const std::string& component)
{
    if (component.empty())
        return "has an empty folder or file name";
    std::size_t offset = 0;
    while (offset < component.size()) {
        char32_t c = 0;
        if (!utf8::decode(component, offset, c))
            return "is not valid UTF-8";
        // Comes before the general control character test, which would give a less telling reason.
        if (c == '\r' || c == '\n')
            return "holds a line break, which would split its manifest line";
        if (isControlCharacter(c))
            return "holds a control character";
        if (c == '|')
            return "holds \"|\", the separator of the manifest's fields";
        if (c == '"')
            return "holds a double quotation mark, which the updater refuses in names";
        if (c == '\\')
            return "holds \"\\\", which the updater reads as a folder separator";
        if (c == '*' || c == '?')
            return "holds \"*\" or \"?\", which no Windows file name may hold and the updater skips";
    }
    if (!encodeCp1250(component))
        return "holds a character that Windows-1250, the manifest's code page, cannot encode";
    return std::nullopt;
}

}  // namespace

std::string manifestName(const RelativePath& path)
{
    return joined(path, '\\');
}

std::string memberName(const RelativePath& path)
{
    return joined(path, '/');
}

std::string archivePath(const RelativePath& path)
{
    return archiveName(toLower(toUpper(memberName(path))));
}

std::optional<std::string> nameRefusal(const RelativePath& path)
{
    for (const auto& component : path) {
        if (auto reason = componentRefusal(component))
            return reason;
    }
    const std::string name = manifestName(path);
    // No component is empty by now, so front and back exist. Only the outer ends count: a space
    // before an inner "\" passes here.
    if (name.front() == ' ' || name.back() == ' ')
        return "begins or ends with a space, which the updater trims away";
    if (!isSafeManifestName(toUpper(name)))
        return "is a name the updater skips as unsafe (a drive, a root or a parent folder)";
    const std::string archive = archivePath(path);
    std::size_t start = 0;
    // Measures each part between slashes with case changed and ".zip" added: a 251-byte ASCII file
    // name gives 255 and passes, 252 is refused. At the last part, start moves one past the size
    // and the loop ends.
    while (start <= archive.size()) {
        std::size_t end = archive.find('/', start);
        if (end == std::string::npos)
            end = archive.size();
        if (end - start > kMaxEntryBytes)
            return "is too long: its archive's name would exceed " + std::to_string(kMaxEntryBytes) +
                   " bytes";
        start = end + 1;
    }
    return std::nullopt;
}

std::string printableName(const RelativePath& path)
{
    const std::string name = manifestName(path);
    std::string out = "\"";
    std::size_t offset = 0;
    while (offset < name.size()) {
        const std::size_t start = offset;
        char32_t c = 0;
        if (utf8::decode(name, offset, c) && !isControlCharacter(c)) {
            out.append(name, start, offset - start);
            continue;
        }
        // A bad byte advances by one; a control character may be two bytes.
        for (std::size_t i = start; i < offset; ++i) {
            char hex[8];
            // The unsigned cast keeps a byte such as 0xFF from widening to a negative number,
            // which would print as eight digits.
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(name[i]));
            out += hex;
        }
    }
    return out + "\"";
}

}  // namespace updater

// The manifest: its reader (lines, the end at the first empty line) compared
// with a plain splitter, and each line as the selection reads it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cp1250.h"
#include "fuzz_support.h"
#include "manifest_line.h"
#include "manifest_reader.h"
#include "name_rules.h"
#include "run_error.h"
#include "text_case.h"

using namespace updater;

namespace {

// The lines a manifest yields, read the plain way: a line ends at LF, one CR
// before it is dropped (and one at the very end of the file), and reading stops
// where a line would begin with CR or LF, or at the end.
std::vector<std::string> referenceLines(std::string_view data)
{
    std::vector<std::string> lines;
    while (!data.empty() && data.front() != '\r' && data.front() != '\n') {
        const std::size_t end = data.find('\n');
        std::string line(data.substr(0, end));
        data.remove_prefix(end == std::string_view::npos ? data.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

void checkLine(const std::string& upper)
{
    std::optional<ManifestLine> line;
    try {
        line = readManifestLine(upper);
    } catch (const RunError& error) {
        fuzz::check(error.number() == ErrorNumber::Overflow, "only an overflow may stop a line");
        return;
    }
    if (!line)
        return;
    fuzz::check(!line->name.empty(), "an empty name was taken");
    fuzz::check(isSafeManifestName(line->name), "an unsafe name was taken: " + line->name);
    // Independently of that test: nothing a file name on Windows cannot hold
    // as a plain name, no control character of C0 or DEL, no parent folder.
    for (const char c : line->name) {
        const auto byte = static_cast<unsigned char>(c);
        fuzz::check(byte >= 0x20 && byte != 0x7F && c != '"' && c != '*' && c != '?',
                    "a name holds a control character, a wildcard or a quotation mark");
    }
    fuzz::check(line->name != ".." && line->name.rfind("..\\", 0) != 0 && line->name.rfind("../", 0) != 0,
                "a name leads to the parent folder");
    fuzz::check(line->name.front() != '\\' && line->name.front() != '/', "a name from the root");
    fuzz::check(line->name.find('|') == std::string::npos, "a name holds the separator");
    fuzz::check(line->name.front() != ' ' && line->name.back() != ' ', "a name keeps its blanks");
    fuzz::check(upper.compare(0, line->lineKey.size(), line->lineKey) == 0, "the line key is no prefix");
    fuzz::check(upper.size() > line->lineKey.size() && upper[line->lineKey.size()] == '|',
                "the line key does not end at a separator");
    fuzz::check(line->checksum == line->checksum, "the checksum is NaN");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InputSplitter input(data, size);
    std::string steps;
    for (int count = input.byte() % 8; count > 0; --count)
        steps += static_cast<char>(input.byte());
    const std::string_view manifest = input.rest();

    const std::vector<std::string> expected = referenceLines(manifest);
    ManifestReader reader(std::make_unique<fuzz::PiecewiseStream>(manifest, steps));
    std::size_t index = 0;
    while (!reader.atEndOfLine()) {
        const std::string line = reader.readLine();
        fuzz::check(index < expected.size(), "the reader gave more lines than the manifest has");
        fuzz::check(line == expected[index], "line " + std::to_string(index) + " differs from the plain reading");
        ++index;
        checkLine(toUpper(decodeCp1250(line)));
    }
    fuzz::check(index == expected.size(), "the reader stopped early");
    reader.close();
    return 0;
}

// The file version of a Windows executable, read from a file holding the
// input: empty, or four numbers from 0 to 65535 joined by periods.

#include <string>

#include "fuzz_support.h"
#include "pe_version.h"
#include "run_error.h"

using namespace updater;

namespace {

// Cuts the text at each period and tests every piece between. The bound is "at <= size" so that
// the piece after a last period is looked at too: "1.2.3." ends in an empty piece and is refused,
// and so is an empty text.
bool isVersionText(const std::string& text)
{
    int numbers = 0;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('.', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(at, end - at);
        if (part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos)
            return false;
        // The piece has one to five digits here, so stoul cannot throw. "0" passes, "00" and "07"
        // do not: each number has one spelling.
        if (std::stoul(part) > 65535 || (part.size() > 1 && part.front() == '0'))
            return false;
        ++numbers;
        at = end + 1;
    }
    return numbers == 4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = (fuzz::scratchFolder() / "image.exe").string();
    fuzz::writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
    std::string version;
    try {
        // The file has just been written, so whatever its bytes are, an error counts as a failure.
        version = fileVersionText(path);
    } catch (const RunError& error) {
        fuzz::fail(std::string("a readable file raised an error: ") + error.what());
    }
    fuzz::check(version.empty() || isVersionText(version), "not a version text: " + version);
    return 0;
}

// An FTP folder listing, as the server sends it: every size taken from it is
// a size, and every name one name of the listing's own text.

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "listed_sizes.h"

using namespace updater;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& [name, fileSize] : listedFileSizes(text)) {
        fuzz::check(fileSize > 0, "a size of 0 or less");
        fuzz::check(!name.empty() && name.find('/') == std::string::npos, "an empty name or a path");
        fuzz::check(name.find('\n') == std::string::npos, "a name across lines");
        fuzz::check(text.find(name) != std::string_view::npos, "a name the listing does not hold");
    }
    return 0;
}

// The password mask on any text and password: no occurrence of the password
// may survive, and what no occurrence covers stays as it was.

#include <string>

#include "fuzz_support.h"
#include "transfer_failure.h"

using namespace updater;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InputSplitter input(data, size);
    // The password, up to its first NUL; the rest is the text.
    const std::string secret(input.upTo('\0'));
    const std::string text(input.rest());

    const std::string masked = withoutSecret(text, secret);
    if (secret.empty()) {
        fuzz::check(masked == text, "an empty password changed the text");
        return 0;
    }
    fuzz::check(masked.find(secret) == std::string::npos, "the password survives in " + masked);
    if (text.find(secret) == std::string::npos)
        fuzz::check(masked == text, "a text without the password was changed");
    fuzz::check(masked.size() <= text.size() + 3 * (text.size() / secret.size() + 1), "the text grew beyond masks");
    return 0;
}

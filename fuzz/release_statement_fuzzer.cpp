// The signed release statement's reader: whatever it accepts has one
// spelling only, so writing the statement it read gives back the very bytes.

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "release_statement.h"
#include "run_error.h"

using namespace updater;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    SignedStatement read;
    try {
        read = parseReleaseStatement(bytes);
    } catch (const RunError&) {
        return 0;
    }
    fuzz::check(!read.statement.files.empty(), "a statement without files was accepted");
    fuzz::check(bytes.substr(0, read.signedPart.size()) == read.signedPart, "the signed part is no prefix");
    for (const auto& [path, fingerprint] : read.statement.files)
        fuzz::check(isStatementPath(path), "an unsafe path was accepted: " + path);
    const std::string written = statementBody(read.statement) + signatureLine(read.signature);
    fuzz::check(written == bytes, "the statement has a second spelling");
    fuzz::check(statementBody(read.statement) == read.signedPart, "the signature covers other bytes");
    return 0;
}

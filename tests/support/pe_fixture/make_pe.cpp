// make-pe OUT_PATH VERSION [PADDING_BYTES]
//
// Writes a small, structurally valid Windows executable whose version
// resource gives VERSION ("6.1.0.25") as its file version, followed by
// PADDING_BYTES of deterministic filler (default 0). Exit status: 0 when
// written, 1 when the file cannot be written, 2 for a bad command line.

#include <charconv>
#include <cstdio>
#include <string>

#include "pe_fixture.h"
#include "run_error.h"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: make-pe OUT_PATH VERSION [PADDING_BYTES]\n"
                         "  VERSION: four numbers 0-65535 joined by periods, e.g. 6.1.0.25\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace updater::test;
    if (argc < 3 || argc > 4)
        return usage();
    PeSpec spec;
    const auto version = parseFileVersion(argv[2]);
    if (!version) {
        std::fprintf(stderr, "make-pe: bad version: %s\n", argv[2]);
        return usage();
    }
    spec.version = *version;
    if (argc == 4) {
        const std::string text = argv[3];
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), spec.padding);
        if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
            std::fprintf(stderr, "make-pe: bad padding: %s\n", argv[3]);
            return usage();
        }
    }
    try {
        writePeFile(argv[1], spec);
    } catch (const updater::RunError& error) {
        std::fprintf(stderr, "make-pe: %s\n", error.what());
        return 1;
    }
    return 0;
}

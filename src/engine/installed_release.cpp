#include "installed_release.h"

#include "release_statement.h"

namespace updater {
namespace {

constexpr std::string_view kField = "release-sequence ";

}  // namespace

std::string installedReleaseText(std::uint64_t sequence)
{
    return std::string(kField) + std::to_string(sequence) + "\n";
}

std::optional<std::uint64_t> parseInstalledReleaseText(std::string_view text)
{
    if (text.substr(0, kField.size()) != kField || text.back() != '\n')
        return std::nullopt;
    return canonicalDecimal(text.substr(kField.size(), text.size() - kField.size() - 1), kMaxReleaseSequence);
}

}  // namespace updater

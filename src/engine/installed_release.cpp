/*
 * Keeps the highest installed release sequence as one line of text in the program folder. Writing
 * formats the number and hands it to the durable files; reading reverses that and accepts only the
 * exact form written. An absent file means nothing is recorded, whereas a file with other content
 * is refused, so damage is never mistaken for a first installation.
 */
#include "installed_release.h"

#include "release_refusal.h"
#include "release_statement.h"

namespace updater {
namespace {

constexpr std::string_view kField = "release-sequence ";

// More than any record holds: a larger file is not read.
constexpr std::size_t kMaxRecordSize = 64;

}  // namespace

std::string installedReleaseText(std::uint64_t sequence)
{
    return std::string(kField) + std::to_string(sequence) + "\n";
}

std::optional<std::uint64_t> parseInstalledReleaseText(std::string_view text)
{
    // Empty text already fails the prefix test, so back() is not reached on it. Passing both tests
    // also means the text is longer than the prefix, since that ends in a space and not a line
    // feed, so the length computed below cannot wrap round.
    if (text.substr(0, kField.size()) != kField || text.back() != '\n')
        return std::nullopt;
    return canonicalDecimal(text.substr(kField.size(), text.size() - kField.size() - 1), kMaxReleaseSequence);
}

InstalledReleaseRecord::InstalledReleaseRecord(DurableFiles& files, const std::string& programFolder)
    : files_(files), path_(programFolder + "/" + std::string(kInstalledReleaseFileName))
{
}

std::optional<std::uint64_t> InstalledReleaseRecord::highestInstalled() const
{
    const std::optional<std::string> text = files_.read(path_, kMaxRecordSize);
    if (!text)
        return std::nullopt;
    const auto sequence = parseInstalledReleaseText(*text);
    if (!sequence)
        throw ReleaseRefusal::stateUnreadable(path_, "nieprawidłowa zawartość");
    return sequence;
}

void InstalledReleaseRecord::recordInstalled(std::uint64_t sequence)
{
    files_.write(path_, installedReleaseText(sequence));
}

}  // namespace updater

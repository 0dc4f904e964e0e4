/*
 * Reads and writes the text of a release statement, with the same field prefixes, limits and path
 * rule on both sides. Reading splits the bytes into line views, then walks them once with a single
 * index in the fixed order format, sequence, optional expiry, files, signature; the first
 * departure throws. Writing checks each value before adding it, and leaves the signature line
 * apart because the body must be complete before it can be signed.
 */
#include "release_statement.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "base64.h"
#include "name_rules.h"
#include "release_refusal.h"
#include "utf8.h"

namespace updater {
namespace {

constexpr std::string_view kSequenceField = "sequence ";
constexpr std::string_view kExpiresField = "expires ";
constexpr std::string_view kFileField = "file ";
constexpr std::string_view kSignatureField = "signature ";

// Marked noreturn because callers go on to dereference an optional right after refusing an empty
// one.
[[noreturn]] void refuse(const std::string& detail)
{
    throw ReleaseRefusal::malformedStatement(detail);
}

[[noreturn]] void refuseLine(std::size_t number, const std::string& detail)
{
    refuse("wiersz " + std::to_string(number) + ": " + detail);
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    // substr stops at the end of a shorter text, which then simply compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

bool isComponent(std::string_view component)
{
    // The empty test must stay first: front() and back() are undefined on an empty view.
    return !component.empty() && component != "." && component != ".." && component.front() != ' ' &&
           component.back() != ' ';
}

// The statement's lines, each without its LF; refuses a line over the bound
// and a last line without LF.
std::vector<std::string_view> splitLines(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // Each round takes one line and moves past its LF: "ab\nc\n" gives "ab" from offset 0 and "c"
    // from offset 3, and ends at 5. A text that ends with LF therefore yields no extra empty line.
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        const std::size_t length = (end == std::string_view::npos ? bytes.size() : end) - start;
        if (length > kMaxStatementLine)
            refuse("wiersz " + std::to_string(lines.size() + 1) + " jest dłuższy niż " +
                   std::to_string(kMaxStatementLine) + " bajtów");
        if (end == std::string_view::npos)
            refuse("wiersz " + std::to_string(lines.size() + 1) +
                   " nie kończy się znakiem nowego wiersza (plik jest niepełny)");
        lines.push_back(bytes.substr(start, length));
        start = end + 1;
    }
    return lines;
}

// Reads "file SIZE SHA256 PATH" into `files`, after `previous` in byte order.
void readFileLine(std::string_view line, std::size_t number, std::map<std::string, FileFingerprint>& files)
{
    // The caller has already matched the "file " prefix, so cutting it off cannot run past the
    // line.
    std::string_view rest = line.substr(kFileField.size());
    const std::size_t sizeEnd = rest.find(' ');
    if (sizeEnd == std::string_view::npos)
        refuseLine(number, "niepełny wiersz pliku");
    const auto size = canonicalDecimal(rest.substr(0, sizeEnd), kMaxStatedFileSize);
    if (!size)
        refuseLine(number, "nieprawidłowy rozmiar pliku (dozwolona liczba od 0 do " +
                               std::to_string(kMaxStatedFileSize) + ")");
    rest.remove_prefix(sizeEnd + 1);
    const std::size_t digestEnd = rest.find(' ');
    if (digestEnd == std::string_view::npos)
        refuseLine(number, "niepełny wiersz pliku");
    const auto digest = sha256FromHex(rest.substr(0, digestEnd));
    if (!digest)
        refuseLine(number, "nieprawidłowa suma SHA-256 (oczekiwano 64 cyfr szesnastkowych, małymi literami)");
    // The path is all that remains after the digest, so blanks inside it need no quoting.
    const std::string_view path = rest.substr(digestEnd + 1);
    if (!isStatementPath(path))
        refuseLine(number, "niedozwolona ścieżka pliku");
    // Comparing with the last key alone is enough: the map sorts by the same byte order, and each
    // accepted path was greater than those before it. This finds both repeats and disorder, and
    // makes the end of the map the right insertion hint.
    if (!files.empty()) {
        const std::string& previous = files.rbegin()->first;
        if (path == previous)
            refuseLine(number, "ścieżka pliku powtórzona");
        if (path < previous)
            refuseLine(number, "ścieżki plików nie są uporządkowane");
    }
    files.emplace_hint(files.end(), std::string(path), FileFingerprint{*size, *digest});
}

}  // namespace

std::optional<std::uint64_t> canonicalDecimal(std::string_view text, std::uint64_t highest)
{
    // "0" passes, while "" and "07" do not, so a number has just one accepted spelling.
    if (text.empty() || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests the bound before multiplying, so the value cannot overflow on the way. With a
        // highest of 25 and 2 read so far, the digit 5 gives (25 - 5) / 10 = 2 and passes; the
        // digit 6 gives (25 - 6) / 10 = 1, and 2 is above it, so 26 is refused.
        if (value > (highest - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

bool isStatementPath(std::string_view path)
{
    if (path.empty() || path.size() > kMaxStatedPath)
        return false;
    // The loop has no step of its own: decode moves the offset past each character it reads.
    for (std::size_t offset = 0; offset < path.size();) {
        char32_t c = 0;
        if (!utf8::decode(path, offset, c) || isControlCharacter(c) || c == '\\')
            return false;
    }
    // Checks the components between slashes, the last one included. A leading, trailing or doubled
    // slash leaves an empty component, as "data/" does after its slash, and is refused that way.
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        if (!isComponent(path.substr(start, slash == std::string_view::npos ? slash : slash - start)))
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

SignedStatement parseReleaseStatement(std::string_view bytes)
{
    if (bytes.empty())
        refuse("plik jest pusty");
    if (bytes.size() > kMaxStatementSize)
        refuse("plik jest większy niż " + std::to_string(kMaxStatementSize / (1024 * 1024)) + " MiB");
    // Non-empty input either throws here or gives at least one line, which is what allows lines[0]
    // to be read below without a test.
    const std::vector<std::string_view> lines = splitLines(bytes);

    SignedStatement result;
    ReleaseStatement& statement = result.statement;
    std::size_t index = 0;
    // Captures the index by reference, so messages follow the walk, counting lines from 1. When
    // the text ends too early it names the line that should have come next.
    const auto number = [&] { return index + 1; };

    if (lines[0] != kStatementFormatLine)
        refuseLine(1, "nieznany format (oczekiwano \"" + std::string(kStatementFormatLine) + "\")");
    ++index;

    // The end of the list must be tested before the line is read; the later steps keep the same
    // order.
    if (index == lines.size() || !startsWith(lines[index], kSequenceField))
        refuseLine(number(), "oczekiwano numeru wydania (\"sequence\")");
    const auto sequence = canonicalDecimal(lines[index].substr(kSequenceField.size()), kMaxReleaseSequence);
    if (!sequence)
        refuseLine(number(), "nieprawidłowy numer wydania (dozwolona liczba od 0 do " +
                                 std::to_string(kMaxReleaseSequence) + ")");
    statement.sequence = *sequence;
    ++index;

    // A line without the expiry prefix is left for the file loop, and the statement then has no
    // expiry time.
    if (index < lines.size() && startsWith(lines[index], kExpiresField)) {
        statement.expires = parseIsoUtcText(lines[index].substr(kExpiresField.size()));
        if (!statement.expires)
            refuseLine(number(), "nieprawidłowy czas wygaśnięcia (oczekiwano rrrr-mm-ddTgg:mm:ssZ)");
        ++index;
    }

    // Stops at the first line that is not a file line. A repeated or late "sequence" or "expires"
    // line thus ends up at the signature test below and is refused as unexpected.
    for (; index < lines.size() && startsWith(lines[index], kFileField); ++index)
        readFileLine(lines[index], number(), statement.files);

    if (index == lines.size())
        refuse("brak wiersza podpisu (plik jest niepełny)");
    if (!startsWith(lines[index], kSignatureField))
        refuseLine(number(), "nieoczekiwany wiersz");
    if (statement.files.empty())
        refuseLine(number(), "brak listy plików");
    // The size must be checked before the copy below, which writes into a signature of fixed size.
    const auto signature = decodeBase64(lines[index].substr(kSignatureField.size()));
    if (!signature || signature->size() != kSignatureSize)
        refuseLine(number(), "nieprawidłowy podpis (oczekiwano " + std::to_string(kSignatureSize) +
                                 " bajtów w zapisie base64)");
    std::copy(signature->begin(), signature->end(), result.signature.begin());
    // The lines are views into the input, so the pointer difference is the offset of the signature
    // line. If that line starts at byte 300, bytes 0 to 299 are signed, including the LF of the
    // last file line.
    const std::size_t signedSize = static_cast<std::size_t>(lines[index].data() - bytes.data());
    if (index + 1 != lines.size())
        refuseLine(number() + 1, "dane po wierszu podpisu");

    // Copied out, so the result does not depend on the caller's buffer.
    result.signedPart = std::string(bytes.substr(0, signedSize));
    return result;
}

// Paths need no order check here, because the map already yields them once each and in the byte
// order the reader demands.
std::string statementBody(const ReleaseStatement& statement)
{
    if (statement.sequence > kMaxReleaseSequence)
        throw std::invalid_argument("the release sequence " + std::to_string(statement.sequence) +
                                    " is above the highest a client reads, " + std::to_string(kMaxReleaseSequence));
    if (statement.files.empty())
        throw std::invalid_argument("a release statement lists at least one file");
    std::string body(kStatementFormatLine);
    body += "\n";
    body += std::string(kSequenceField) + std::to_string(statement.sequence) + "\n";
    if (statement.expires) {
        const UtcSeconds expires = *statement.expires;
        // Writing the time and reading it back proves that clients will get the same moment from
        // the text.
        if (expires < UtcSeconds{} || parseIsoUtcText(isoUtcText(expires)) != expires)
            throw std::invalid_argument("the expiry time lies outside the years 1970 to 9999");
        body += std::string(kExpiresField) + isoUtcText(expires) + "\n";
    }
    for (const auto& [path, fingerprint] : statement.files) {
        if (!isStatementPath(path))
            throw std::invalid_argument("the path \"" + path + "\" cannot stand in a release statement");
        if (fingerprint.size > kMaxStatedFileSize)
            throw std::invalid_argument(path + " is larger than a release statement can state");
        const std::string line = std::string(kFileField) + std::to_string(fingerprint.size) + " " +
                                 toHex(fingerprint.sha256) + " " + path;
        // A path within its own limit leaves room for the other fields, but the finished line is
        // still held to the reader's limit, without its LF.
        if (line.size() > kMaxStatementLine)
            throw std::invalid_argument("the path \"" + path + "\" is too long for a release statement");
        body += line + "\n";
    }
    // The signature line takes 99 bytes.
    if (body.size() + 99 > kMaxStatementSize)
        throw std::invalid_argument("the release lists too many files for one statement");
    return body;
}

// For a 64-byte signature the line is 10 bytes of prefix, 88 of base64 (22 groups of 4) and the
// LF, the 99 bytes that statementBody sets aside.
std::string signatureLine(const Signature& signature)
{
    return std::string(kSignatureField) + encodeBase64(std::vector<std::uint8_t>(signature.begin(), signature.end())) +
           "\n";
}

}  // namespace updater

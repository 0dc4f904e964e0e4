/*
 * Pins down the text format of a release statement in both directions: parseReleaseStatement reads
 * it and statementBody with signatureLine writes it. The reading tests take one well-formed text,
 * replace or cut lines of it, and compare the refusal with the expected line number and cause. The
 * writing tests build a statement, turn it into text and parse it back, and check that values the
 * reader would refuse are not written at all. Parsing does not verify the signature, so a
 * placeholder of the right length is enough. The UTC time helpers used for expiry and sequence are
 * tested at the end.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "release_refusal.h"
#include "release_statement.h"

namespace updater {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono;

// SHA-256 of "" and of "foo".
const std::string kEmptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const std::string kFooHash = "2c26b46b68ffc68ff99b453c1d30413413422d706483bfa0f98a5e886266e7ae";
// The base64 of 64 zero bytes.
const std::string kZeroSignature = std::string(86, 'A') + "==";

// A statement's text from its lines, each ended with LF.
std::string linesText(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

// The lines of a well-formed statement; cases change one or two of them.
std::vector<std::string> goodLines()
{
    // The table refers to these lines by index from 0, while refusal texts count from 1, so a
    // fault put at index 4 is reported as "wiersz 5". The paths must stay in ascending byte order,
    // or cases that change another line would be refused for their order.
    return {"quenvia-release-statement 1",
            "sequence 20261201120000",
            "expires 2027-01-31T12:00:00Z",
            "file 0 " + kEmptyHash + " dane/cennik 2026.csv.zip",
            "file 3 " + kFooHash + " info.dat",
            "file 1234 " + kEmptyHash + " klient.exe.zip",
            "signature " + kZeroSignature};
}

std::string goodText()
{
    return linesText(goodLines());
}

// Returns the refusal's text, or "accepted" if the bytes were parsed. It also checks reason and
// number, so each caller tests them as well. An exception of another type passes through and fails
// the test.
std::string refusalOf(const std::string& bytes)
{
    try {
        parseReleaseStatement(bytes);
    } catch (const ReleaseRefusal& refusal) {
        EXPECT_EQ(refusal.reason(), RefusalReason::MalformedStatement);
        EXPECT_EQ(refusal.number(), ErrorNumber::ReleaseRefused);
        return refusal.description();
    }
    return "accepted";
}

TEST(ReleaseStatement, ReadsEveryField)
{
    const SignedStatement read = parseReleaseStatement(goodText());
    const ReleaseStatement& s = read.statement;
    EXPECT_EQ(s.sequence, 20261201120000u);
    // Must be an ASSERT, because the next check dereferences the optional.
    ASSERT_TRUE(s.expires.has_value());
    EXPECT_EQ(*s.expires, sys_days(2027y / January / 31) + 12h);
    ASSERT_EQ(s.files.size(), 3u);
    EXPECT_EQ(s.files.at("info.dat").size, 3u);
    EXPECT_EQ(toHex(s.files.at("info.dat").sha256), kFooHash);
    EXPECT_EQ(s.files.at("dane/cennik 2026.csv.zip").size, 0u);
    EXPECT_EQ(s.files.at("klient.exe.zip").size, 1234u);
    EXPECT_EQ(read.signature, Signature{});

    // Without its last line the good text is exactly what the signature covers, including the LF
    // that ends the last file line.
    std::vector<std::string> unsignedLines = goodLines();
    unsignedLines.pop_back();
    EXPECT_EQ(read.signedPart, linesText(unsignedLines)) << "the signature covers every byte before its line";
}

TEST(ReleaseStatement, TakesTheExtremesOfEachField)
{
    // The sequence is eighteen nines, the largest accepted, and the size 1099511627776 is 2 to the
    // power of 40, the largest stated size. The expiry line is left out, which is allowed. The
    // last path starts with byte C5, which sorts after the "z" (7A) before it only when bytes are
    // compared as unsigned.
    const SignedStatement read = parseReleaseStatement(linesText(
        {"quenvia-release-statement 1", "sequence 999999999999999999",
         "file 1099511627776 " + kEmptyHash + " info.dat", "file 0 " + kEmptyHash + " z.zip",
         "file 0 " + kEmptyHash + " \xC5\xBC\xC3\xB3\xC5\x82w/a b.zip", "signature " + kZeroSignature}));
    EXPECT_EQ(read.statement.sequence, kMaxReleaseSequence);
    EXPECT_FALSE(read.statement.expires.has_value());
    EXPECT_EQ(read.statement.files.at("info.dat").size, kMaxStatedFileSize);
    EXPECT_EQ(read.statement.files.count("\xC5\xBC\xC3\xB3\xC5\x82w/a b.zip"), 1u);

    // Zero is a valid sequence, although a leading zero before other digits is refused.
    EXPECT_EQ(parseReleaseStatement(linesText({"quenvia-release-statement 1", "sequence 0",
                                               "file 0 " + kEmptyHash + " info.dat", "signature " + kZeroSignature}))
                  .statement.sequence,
              0u);
}

// One faulty text and a part of the message it must cause. The bytes are a std::string and not a C
// string, because one path contains a NUL that would otherwise end the text early.
struct Malformed {
    const char* name;
    std::string bytes;
    const char* says;
};

std::ostream& operator<<(std::ostream& out, const Malformed& c)
{
    return out << c.name;
}

// The good statement with line `index` (0-based) replaced by `lines`.
std::string replaced(std::size_t index, const std::vector<std::string>& lines)
{
    std::vector<std::string> all = goodLines();
    all.erase(all.begin() + static_cast<std::ptrdiff_t>(index));
    all.insert(all.begin() + static_cast<std::ptrdiff_t>(index), lines.begin(), lines.end());
    return linesText(all);
}

// Joins the fields without checking them, so that cases can pass a bad size, hash or path.
std::string fileLine(const std::string& size, const std::string& hash, const std::string& path)
{
    return "file " + size + " " + hash + " " + path;
}

class MalformedStatement : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedStatement, IsRefusedWithAClearText)
{
    const std::string text = refusalOf(GetParam().bytes);
    EXPECT_THAT(text, HasSubstr("Podpis wydania jest uszkodzony: "));
    EXPECT_THAT(text, HasSubstr(GetParam().says));
}

INSTANTIATE_TEST_SUITE_P(
    Statements, MalformedStatement,
    ::testing::Values(
        Malformed{"Empty", "", "plik jest pusty"},
        Malformed{"LineOverTheLimit", replaced(4, {fileLine("3", kFooHash, std::string(8200, 'a'))}),
                  "wiersz 5 jest dłuższy niż 8192 bajtów"},
        Malformed{"NoFinalLineEnd", goodText().substr(0, goodText().size() - 1), "wiersz 7 nie kończy się"},
        Malformed{"CutAfterAFileLine", goodText().substr(0, goodText().find("signature ")),
                  "brak wiersza podpisu"},
        Malformed{"UnknownFormat", replaced(0, {"quenvia-release-statement 2"}), "wiersz 1: nieznany format"},
        Malformed{"WindowsLineEnds", replaced(0, {"quenvia-release-statement 1\r"}), "wiersz 1: nieznany format"},
        Malformed{"NoSequence", replaced(1, {}), "wiersz 2: oczekiwano numeru wydania"},
        Malformed{"SequenceWithLeadingZero", replaced(1, {"sequence 020261201120000"}), "wiersz 2: nieprawidłowy numer"},
        Malformed{"SequenceNegative", replaced(1, {"sequence -1"}), "wiersz 2: nieprawidłowy numer"},
        Malformed{"SequenceWithTwoBlanks", replaced(1, {"sequence  1"}), "wiersz 2: nieprawidłowy numer"},
        Malformed{"SequenceEmpty", replaced(1, {"sequence "}), "wiersz 2: nieprawidłowy numer"},
        Malformed{"SequenceBeyondItsBound", replaced(1, {"sequence 1000000000000000000"}),
                  "wiersz 2: nieprawidłowy numer"},
        Malformed{"SequenceBeyondSixtyFourBits", replaced(1, {"sequence 99999999999999999999999"}),
                  "wiersz 2: nieprawidłowy numer"},
        Malformed{"SequenceTwice", replaced(1, {"sequence 1", "sequence 2"}), "wiersz 3: nieoczekiwany wiersz"},
        Malformed{"ExpiryNoDate", replaced(2, {"expires 2027-02-30T12:00:00Z"}), "wiersz 3: nieprawidłowy czas"},
        Malformed{"ExpiryLowerCase", replaced(2, {"expires 2027-01-31t12:00:00z"}), "wiersz 3: nieprawidłowy czas"},
        Malformed{"ExpiryLeapSecond", replaced(2, {"expires 2027-01-31T23:59:60Z"}), "wiersz 3: nieprawidłowy czas"},
        Malformed{"ExpiryAfterTheFiles", replaced(5, {goodLines()[5], goodLines()[2]}),
                  "wiersz 7: nieoczekiwany wiersz"},
        Malformed{"NoFiles", linesText({goodLines()[0], goodLines()[1], goodLines()[6]}),
                  "wiersz 3: brak listy plików"},
        Malformed{"SizeAboveTheBound", replaced(4, {fileLine("1099511627777", kFooHash, "info.dat")}),
                  "wiersz 5: nieprawidłowy rozmiar"},
        Malformed{"SizeBeyondSixtyFourBits", replaced(4, {fileLine("18446744073709551616", kFooHash, "info.dat")}),
                  "wiersz 5: nieprawidłowy rozmiar"},
        Malformed{"SizeWithLeadingZero", replaced(4, {fileLine("03", kFooHash, "info.dat")}),
                  "wiersz 5: nieprawidłowy rozmiar"},
        Malformed{"SizeNegative", replaced(4, {fileLine("-3", kFooHash, "info.dat")}),
                  "wiersz 5: nieprawidłowy rozmiar"},
        Malformed{"SizeMissing", replaced(4, {"file"}), "wiersz 5: nieoczekiwany wiersz"},
        Malformed{"OnlyASize", replaced(4, {"file 3"}), "wiersz 5: niepełny wiersz"},
        Malformed{"NoPath", replaced(4, {"file 3 " + kFooHash}), "wiersz 5: niepełny wiersz"},
        Malformed{"HashInUpperCase", replaced(4, {fileLine("3", "2C26B46B68FFC68FF99B453C1D30413413422D706483BFA0F98A5E886266E7AE", "info.dat")}),
                  "wiersz 5: nieprawidłowa suma SHA-256"},
        Malformed{"HashShort", replaced(4, {fileLine("3", kFooHash.substr(1), "info.dat")}),
                  "wiersz 5: nieprawidłowa suma SHA-256"},
        Malformed{"HashNotHex", replaced(4, {fileLine("3", "g" + kFooHash.substr(1), "info.dat")}),
                  "wiersz 5: nieprawidłowa suma SHA-256"},
        Malformed{"PathEmpty", replaced(4, {fileLine("3", kFooHash, "")}), "wiersz 5: niedozwolona ścieżka"},
        Malformed{"PathWithParent", replaced(4, {fileLine("3", kFooHash, "../info.dat")}), "wiersz 5: niedozwolona"},
        Malformed{"PathWithInnerParent", replaced(4, {fileLine("3", kFooHash, "info/../dat")}), "wiersz 5: niedozwolona"},
        Malformed{"PathAbsolute", replaced(4, {fileLine("3", kFooHash, "/info.dat")}), "wiersz 5: niedozwolona"},
        Malformed{"PathWithBackslash", replaced(4, {fileLine("3", kFooHash, "info\\dat")}), "wiersz 5: niedozwolona"},
        Malformed{"PathWithEmptyFolder", replaced(4, {fileLine("3", kFooHash, "info//dat")}), "wiersz 5: niedozwolona"},
        Malformed{"PathEndsInSlash", replaced(4, {fileLine("3", kFooHash, "info.dat/")}), "wiersz 5: niedozwolona"},
        Malformed{"PathWithDotFolder", replaced(4, {fileLine("3", kFooHash, "./info.dat")}), "wiersz 5: niedozwolona"},
        Malformed{"PathWithLeadingBlank", replaced(4, {fileLine("3", kFooHash, " info.dat")}), "wiersz 5: niedozwolona"},
        Malformed{"PathWithTrailingBlank", replaced(4, {fileLine("3", kFooHash, "info.dat ")}), "wiersz 5: niedozwolona"},
        Malformed{"FolderWithTrailingBlank", replaced(4, {fileLine("3", kFooHash, "info /dat")}), "wiersz 5: niedozwolona"},
        Malformed{"PathWithTab", replaced(4, {fileLine("3", kFooHash, "info\tdat")}), "wiersz 5: niedozwolona"},
        Malformed{"PathWithNul", replaced(4, {fileLine("3", kFooHash, std::string("info\0dat", 8))}),
                  "wiersz 5: niedozwolona"},
        Malformed{"PathWithDelete", replaced(4, {fileLine("3", kFooHash, "info\x7F" "dat")}), "wiersz 5: niedozwolona"},
        Malformed{"PathWithNextLine", replaced(4, {fileLine("3", kFooHash, "info\xC2\x85" "dat")}),
                  "wiersz 5: niedozwolona"},
        Malformed{"PathNotUtf8", replaced(4, {fileLine("3", kFooHash, "info\xFF" "dat")}), "wiersz 5: niedozwolona"},
        Malformed{"PathOverlongUtf8", replaced(4, {fileLine("3", kFooHash, "info\xC0\xAF" "dat")}),
                  "wiersz 5: niedozwolona"},
        Malformed{"PathRepeated", replaced(4, {goodLines()[4], goodLines()[4]}), "wiersz 6: ścieżka pliku powtórzona"},
        Malformed{"PathsOutOfOrder", replaced(3, {goodLines()[4], goodLines()[3]}),
                  "wiersz 5: ścieżki plików nie są uporządkowane"},
        Malformed{"PathsOutOfByteOrder", replaced(5, {goodLines()[5], fileLine("0", kEmptyHash, "\xC5\xBC.zip"),
                                                      fileLine("0", kEmptyHash, "z.zip")}),
                  "wiersz 8: ścieżki plików nie są uporządkowane"},
        Malformed{"BlankLineAmongFiles", replaced(4, {"", goodLines()[4]}), "wiersz 5: nieoczekiwany wiersz"},
        Malformed{"Comment", replaced(4, {"# info", goodLines()[4]}), "wiersz 5: nieoczekiwany wiersz"},
        Malformed{"SignatureNotBase64", replaced(6, {"signature " + std::string(87, 'A') + "!"}),
                  "wiersz 7: nieprawidłowy podpis"},
        Malformed{"SignatureShort", replaced(6, {"signature " + std::string(84, 'A')}), "wiersz 7: nieprawidłowy podpis"},
        Malformed{"SignatureLong", replaced(6, {"signature " + std::string(88, 'A')}), "wiersz 7: nieprawidłowy podpis"},
        Malformed{"SignatureMisspelt", replaced(6, {"signatur " + kZeroSignature}), "wiersz 7: nieoczekiwany wiersz"},
        Malformed{"EmptyLineAfterTheSignature", goodText() + "\n", "wiersz 8: dane po wierszu podpisu"},
        Malformed{"SecondSignature", goodText() + "signature " + kZeroSignature + "\n", "wiersz 8: dane po wierszu"}),
    [](const ::testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

// Outside the table, which every test of it builds anew.
TEST(ReleaseStatement, ASizeBeyondTheBoundsIsRefusedBeforeItIsRead)
{
    // One byte too many. The text consists of empty lines, yet the refusal names the total size,
    // so that is checked before any line.
    EXPECT_THAT(refusalOf(std::string(kMaxStatementSize + 1, '\n')), HasSubstr("plik jest większy niż 4 MiB"));
    // Exactly the largest size passes the size check, so the bound is inclusive. The text is then
    // refused because its single line is too long.
    EXPECT_THAT(refusalOf(std::string(kMaxStatementSize, 'q')), HasSubstr("wiersz 1 jest dłuższy niż 8192 bajtów"));
}

TEST(ReleaseStatement, EveryTruncationIsRefused)
{
    const std::string text = goodText();
    // The longest prefix lacks only the final LF, and even that is refused, so a download cut off
    // at any point cannot pass as complete.
    for (std::size_t length = 0; length < text.size(); ++length)
        EXPECT_NE(refusalOf(text.substr(0, length)), "accepted") << length;
}

TEST(ReleaseStatement, AnyChangedByteIsReadOrRefusedNeverMore)
{
    const std::string text = goodText();
    for (std::size_t at = 0; at < text.size(); ++at) {
        for (const char byte : {'\0', '\n', ' ', '0', 'z', '/', '\xFF'}) {
            std::string changed = text;
            changed[at] = byte;
            // Both outcomes are fine here, since some changes still give a valid statement, such
            // as another digit in a size. What fails the test is an exception of any other type,
            // which this catch lets through.
            try {
                parseReleaseStatement(changed);
            } catch (const ReleaseRefusal&) {
            }
        }
    }
}

TEST(ReleaseStatementBody, IsReadBackExactly)
{
    ReleaseStatement statement;
    statement.sequence = 20261201120000;
    statement.expires = sys_days(2027y / January / 31) + 12h;
    // The files are added out of order on purpose. The text still has to match goodText(), whose
    // paths are sorted, so the order of insertion must not reach the body.
    statement.files["klient.exe.zip"] = FileFingerprint{1234, *sha256FromHex(kEmptyHash)};
    statement.files["info.dat"] = FileFingerprint{3, *sha256FromHex(kFooHash)};
    statement.files["dane/cennik 2026.csv.zip"] = FileFingerprint{0, *sha256FromHex(kEmptyHash)};

    const std::string body = statementBody(statement);
    EXPECT_EQ(body + signatureLine(Signature{}), goodText());

    Signature signature{};
    // Non-zero bytes at both ends show that the whole signature survives. FB starts with the bits
    // 111110, which is 62 or "+" in standard base64, and the last byte 01 is the one encoded next
    // to the "==" padding.
    signature[0] = 0xFB;
    signature[63] = 0x01;
    const SignedStatement read = parseReleaseStatement(body + signatureLine(signature));
    EXPECT_EQ(read.signedPart, body);
    EXPECT_EQ(read.signature, signature);
    EXPECT_EQ(read.statement.sequence, statement.sequence);
    EXPECT_EQ(read.statement.expires, statement.expires);
    EXPECT_EQ(read.statement.files, statement.files);

    // Without an expiry the line is left out, and reading gives an empty optional instead of a
    // default time. The old signature can stay, because parsing does not compare it with the body.
    statement.expires.reset();
    EXPECT_EQ(parseReleaseStatement(statementBody(statement) + signatureLine(signature)).statement.expires,
              std::nullopt);
}

TEST(ReleaseStatementBody, RefusesWhatNoClientCouldRead)
{
    const auto refused = [](const ReleaseStatement& statement) {
        EXPECT_THROW(statementBody(statement), std::invalid_argument);
    };
    // This base has to be accepted first. Otherwise the refusals below could come from the base
    // itself and not from the one value each case changes.
    ReleaseStatement good;
    good.files["info.dat"] = FileFingerprint{};
    EXPECT_NO_THROW(statementBody(good));

    refused(ReleaseStatement{});  // no file

    // Each bad path is added beside the valid "info.dat", so the list is not empty and only the
    // path can be the cause. A line feed inside a path would split its line in two.
    for (const char* path : {"../x.zip", "a\\b.zip", "/x.zip", " x.zip", "x\n.zip"}) {
        ReleaseStatement statement = good;
        statement.files[path] = FileFingerprint{};
        refused(statement);
    }
    ReleaseStatement huge = good;
    huge.files["info.dat"].size = kMaxStatedFileSize + 1;
    refused(huge);
    ReleaseStatement late = good;
    late.sequence = kMaxReleaseSequence + 1;
    refused(late);
    // The year 10000 needs five digits, which does not fit the four-digit year of the expiry text.
    ReleaseStatement farFuture = good;
    farFuture.expires = sys_days(year{10000} / January / 1);
    refused(farFuture);
}

TEST(UtcTime, WritesAndReadsIsoTexts)
{
    const UtcSeconds moment = sys_days(2024y / February / 29) + 23h + 59min + 59s;
    EXPECT_EQ(isoUtcText(moment), "2024-02-29T23:59:59Z");
    EXPECT_EQ(parseIsoUtcText("2024-02-29T23:59:59Z"), moment);
    EXPECT_EQ(parseIsoUtcText("1970-01-01T00:00:00Z"), UtcSeconds{});
    // The sequence is the UTC time written as digits, year first, so a later moment gives a larger
    // number: 2024-02-29 23:59:59 becomes 20240229235959.
    EXPECT_EQ(sequenceOfMoment(moment), 20240229235959u);
    EXPECT_EQ(sequenceOfMoment(UtcSeconds{}), 19700101000000u);

    // Only the exact form with "T" and "Z" and a real date from 1970 on is read. 2023 has no 29
    // February, hour 24 and minute 60 are out of range, and "+024" has the right length but a sign
    // where a digit belongs.
    for (const char* text : {"2023-02-29T00:00:00Z", "1969-12-31T23:59:59Z", "2024-13-01T00:00:00Z",
                             "2024-00-01T00:00:00Z", "2024-01-00T00:00:00Z", "2024-01-01T24:00:00Z",
                             "2024-01-01T00:60:00Z", "2024-01-01 00:00:00Z", "2024-01-01T00:00:00",
                             "2024-01-01T00:00:00+00:00", "2024-1-01T00:00:00Z", "+024-01-01T00:00:00Z", ""})
        EXPECT_EQ(parseIsoUtcText(text), std::nullopt) << text;
}

}  // namespace
}  // namespace updater

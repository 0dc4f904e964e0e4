// The record kept beside a part of a download: written and read back, and
// refused whole whenever it is in the least doubt (a record is outside input
// on the next run).
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "part_record.h"

namespace updater {
namespace {

const std::string kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

PartRecord ftpRecord()
{
    PartRecord record;
    record.remote = "ftp://127.0.0.1:2121/qv_1/klient.exe.zip";
    record.size = 90000;
    record.modified = 1767225600;
    record.length = 4194;
    record.started = 1767229200;
    return record;
}

PartRecord httpsRecord()
{
    PartRecord record;
    record.remote = "https://aktualizacje.example.pl:443/pub/qv_1/dane/wz%c3%b3r.txt.zip";
    record.size = 1;
    record.etag = "\"5d8-61ab\"";
    record.lastModified = "Thu, 01 Jan 2026 00:00:00 GMT";
    record.sha256 = kDigest;
    record.length = 0;
    record.started = 0;
    return record;
}

TEST(PartRecord, ReadsBackWhatItWrote)
{
    for (const PartRecord& record : {ftpRecord(), httpsRecord()}) {
        const std::string text = formatPartRecord(record);
        EXPECT_EQ(parsePartRecord(text), record) << text;
    }
}

TEST(PartRecord, IsWrittenAsDocumented)
{
    EXPECT_EQ(formatPartRecord(ftpRecord()),
              "updater-part 1\n"
              "remote ftp://127.0.0.1:2121/qv_1/klient.exe.zip\n"
              "size 90000\n"
              "modified 1767225600\n"
              "etag -\n"
              "last-modified -\n"
              "sha256 -\n"
              "length 4194\n"
              "started 1767229200\n");
}

// A change of one line of a good record (or of the text around it).
struct Damage {
    const char* name;
    const char* from;  // a piece of the good record's text ("" : the end)
    const char* to;    // what stands there instead
};

std::ostream& operator<<(std::ostream& out, const Damage& d) { return out << d.name; }

class DamagedRecord : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedRecord, IsRefused)
{
    std::string text = formatPartRecord(ftpRecord());
    const Damage& d = GetParam();
    if (std::string(d.from).empty()) {
        text += d.to;
    } else {
        const std::size_t at = text.find(d.from);
        ASSERT_NE(at, std::string::npos) << d.from;
        text.replace(at, std::string(d.from).size(), d.to);
    }
    EXPECT_EQ(parsePartRecord(text), std::nullopt) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Records, DamagedRecord,
    ::testing::Values(
        Damage{"AnotherFormat", "updater-part 1", "updater-part 2"},
        Damage{"CutOffInALine", "\nstarted 1767229200\n", "\nstarted 17672"},
        Damage{"ALineMissing", "etag -\n", ""},
        Damage{"LinesSwapped", "etag -\nlast-modified -\n", "last-modified -\netag -\n"},
        Damage{"ALineMore", "", "extra 1\n"},
        Damage{"AnEmptyLineMore", "", "\n"},
        Damage{"WindowsLineEnds", "\nsize 90000\n", "\r\nsize 90000\r\n"},
        Damage{"AKeyInCapitals", "size 90000", "Size 90000"},
        Damage{"TwoBlanks", "size 90000", "size  90000"},
        Damage{"AnEmptyValue", "sha256 -", "sha256 "},
        Damage{"ALeadingZero", "length 4194", "length 04194"},
        Damage{"ASign", "length 4194", "length +4194"},
        Damage{"ANegativeLength", "length 4194", "length -4194"},
        Damage{"ANegativeZero", "length 4194", "length -0"},
        Damage{"LongerThanTheFile", "length 4194", "length 90001"},
        Damage{"AHexNumber", "size 90000", "size 0x15f90"},
        Damage{"ANumberBeyondSixtyFourBits", "started 1767229200", "started 99999999999999999999"},
        Damage{"AFileBeyondOneTebibyte", "size 90000", "size 1099511627777"},
        Damage{"AModificationTimeThatIsNoNumber", "modified 1767225600", "modified wczoraj"},
        Damage{"AnEtagWithoutQuotes", "etag -", "etag 5d8-61ab"},
        Damage{"AWeakEtag", "etag -", "etag W/\"5d8-61ab\""},
        Damage{"AnEtagWithAQuoteInside", "etag -", "etag \"5d8\"61ab\""},
        Damage{"ADigestInCapitals", "sha256 -", "sha256 9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08"},
        Damage{"ADigestTooShort", "sha256 -", "sha256 9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a0"},
        Damage{"AControlCharacterInTheUrl", "qv_1/klient", "qv_1/\x01klient"},
        Damage{"ATabInTheUrl", "qv_1/klient", "qv_1/\tklient"},
        Damage{"ABlankAfterTheUrl", "klient.exe.zip\n", "klient.exe.zip \n"},
        Damage{"ADeleteCharacterInTheUrl", "qv_1/klient", "qv_1/\x7Fklient"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PartRecord, RefusesAnEmptyTextAndOneTooLargeToBeARecord)
{
    EXPECT_EQ(parsePartRecord(""), std::nullopt);
    PartRecord record = ftpRecord();
    record.remote += std::string(20 * 1024, 'a');
    EXPECT_EQ(parsePartRecord(formatPartRecord(record)), std::nullopt);
}

}  // namespace
}  // namespace updater

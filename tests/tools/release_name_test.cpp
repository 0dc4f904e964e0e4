/*
 * Checks, without touching the disk, how the path of a release file turns into its manifest name,
 * its zip member name and its archive path, which paths are refused and why, and which sets of
 * paths cannot be published together. The three tables feed parameterised tests, and one plain
 * test covers how a name is shown in messages. Paths are lists of components, so a separator
 * inside a component is part of the name. Messages are matched by a part only, which leaves their
 * wording free around it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "name_clash.h"
#include "release_name.h"

namespace updater {
namespace {

struct NameForms {
    const char* what;
    RelativePath path;
    std::string manifest;
    std::string member;
    std::string archive;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of the type.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const NameForms& forms, std::ostream* os) { *os << forms.what; }

// Only the archive path is lower-cased, Polish letters included, and only it gains ".zip"; the
// manifest joins components with "\" and the other two with "/". A colon in second place is
// accepted outside the first component. The longest name has 251 bytes, because 251 + 4 for ".zip"
// makes 255.
const NameForms kAccepted[] = {
    {"upper_case", {"KLIENT.EXE"}, "KLIENT.EXE", "KLIENT.EXE", "klient.exe.zip"},
    {"lower_case", {"klient.exe"}, "klient.exe", "klient.exe", "klient.exe.zip"},
    {"sub_folder", {"Data", "X.dat"}, "Data\\X.dat", "Data/X.dat", "data/x.dat.zip"},
    {"two_folders", {"a", "b", "C.TXT"}, "a\\b\\C.TXT", "a/b/C.TXT", "a/b/c.txt.zip"},
    {"polish_letters", {"ŻÓŁW.TXT"}, "ŻÓŁW.TXT", "ŻÓŁW.TXT", "żółw.txt.zip"},
    {"every_polish_letter", {"Zażółć gęślą jaźń.txt"}, "Zażółć gęślą jaźń.txt", "Zażółć gęślą jaźń.txt",
     "zażółć gęślą jaźń.txt.zip"},
    {"euro_sign", {"cena €.txt"}, "cena €.txt", "cena €.txt", "cena €.txt.zip"},
    {"drive_letter_not_first", {"x", "d:y"}, "x\\d:y", "x/d:y", "x/d:y.zip"},
    {"dots_not_a_parent", {"...", "..x"}, "...\\..x", ".../..x", ".../..x.zip"},
    {"hidden", {".hidden"}, ".hidden", ".hidden", ".hidden.zip"},
    {"inner_spaces", {"a b", "c"}, "a b\\c", "a b/c", "a b/c.zip"},
    {"longest", {std::string(251, 'n')}, std::string(251, 'n'), std::string(251, 'n'),
     std::string(251, 'n') + ".zip"},
};

class AcceptedName : public testing::TestWithParam<NameForms> {};

TEST_P(AcceptedName, IsPublishedUnderItsThreeForms)
{
    const NameForms& forms = GetParam();
    // No value means the name is accepted; a refusal carries its reason as text.
    EXPECT_EQ(nameRefusal(forms.path), std::nullopt);
    EXPECT_EQ(manifestName(forms.path), forms.manifest);
    EXPECT_EQ(memberName(forms.path), forms.member);
    EXPECT_EQ(archivePath(forms.path), forms.archive);
}

INSTANTIATE_TEST_SUITE_P(Names, AcceptedName, testing::ValuesIn(kAccepted),
                         [](const auto& info) { return std::string(info.param.what); });

struct Refused {
    const char* what;
    RelativePath path;
    std::string reasonPart;
};

void PrintTo(const Refused& refused, std::ostream* os) { *os << refused.what; }

// Each row breaks one rule, in a file name or in a folder. 252 bytes plus ".zip" make 256, one too
// many, while the 300-byte folder is too long by itself. The bytes C0 AF are an overlong form of
// "/", and C2 85 is valid UTF-8 but encodes a control character. The euro sign is accepted above
// because Windows-1250 has it, unlike the Japanese and Cyrillic letters here.
const Refused kRefused[] = {
    {"bar", {"a|b.txt"}, "\"|\""},
    {"bar_in_folder", {"a|b", "c.txt"}, "\"|\""},
    {"quotation_mark", {"say\"hi\".txt"}, "double quotation mark"},
    {"line_feed", {"two\nlines.txt"}, "line break"},
    {"carriage_return", {"two\rlines.txt"}, "line break"},
    {"tab", {"tab\there.txt"}, "control character"},
    {"delete", {"del\x7f.txt"}, "control character"},
    {"c1_control", {"next\xC2\x85line.txt"}, "control character"},
    {"backslash", {"back\\slash.txt"}, "folder separator"},
    {"asterisk", {"a*.txt"}, "\"*\" or \"?\""},
    {"question_mark", {"what?.txt"}, "\"*\" or \"?\""},
    {"wildcard_folder", {"d*", "x.txt"}, "\"*\" or \"?\""},
    {"not_utf8", {"caf\xE9.txt"}, "not valid UTF-8"},
    {"overlong_utf8", {"\xC0\xAF.txt"}, "not valid UTF-8"},
    {"no_cp1250_form", {"日本.txt"}, "Windows-1250"},
    {"no_cp1250_form_cyrillic", {"Жук.txt"}, "Windows-1250"},
    {"leading_space", {" lead.txt"}, "space"},
    {"trailing_space", {"trail.txt "}, "space"},
    {"folder_leading_space", {" dir", "x.txt"}, "space"},
    {"only_spaces", {"   "}, "space"},
    {"drive", {"c:x.txt"}, "skips"},
    {"drive_folder", {"C:", "x.txt"}, "skips"},
    {"empty_component", {"dir", ""}, "empty"},
    {"too_long_for_archive", {std::string(252, 'n')}, "too long"},
    {"too_long_folder_after_case", {"dir", std::string(300, 'n'), "x"}, "too long"},
};

class RefusedName : public testing::TestWithParam<Refused> {};

TEST_P(RefusedName, IsRefusedWithItsReason)
{
    const auto reason = nameRefusal(GetParam().path);
    // Has to stop the test, because the next line dereferences the reason.
    ASSERT_TRUE(reason.has_value()) << manifestName(GetParam().path);
    EXPECT_NE(reason->find(GetParam().reasonPart), std::string::npos) << *reason;
}

INSTANTIATE_TEST_SUITE_P(Names, RefusedName, testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(PrintableName, ShowsControlCharactersAndBadBytesAsHex)
{
    EXPECT_EQ(printableName({"Data", "ŻÓŁW.TXT"}), "\"Data\\ŻÓŁW.TXT\"");
    // Only the escape byte itself becomes \x1B; the "[2J" after it is printable and stays. This
    // keeps a file name from sending control sequences to a terminal.
    EXPECT_EQ(printableName({"a\x1b[2Jb\nc"}), "\"a\\x1B[2Jb\\x0Ac\"");
    EXPECT_EQ(printableName({"caf\xE9"}), "\"caf\\xE9\"");
    // Both bytes of the character are written out, although together they are valid UTF-8.
    EXPECT_EQ(printableName({"\xC2\x85"}), "\"\\xC2\\x85\"");
}

struct Clash {
    const char* what;
    std::vector<RelativePath> paths;
    std::vector<std::string> messageParts;  // one per expected message
};

void PrintTo(const Clash& clash, std::ostream* os) { *os << clash.what; }

// Folders that differ only in case are merged without a clash while their files differ, as in the
// first row. In "three_of_a_kind", a and A are one name, and a\y needs a folder where the file A
// already is, which gives two messages; x takes no part. Two files below data give one message,
// not two. foo is published as foo.zip, so a source folder of that name collides with it.
const Clash kClashes[] = {
    {"none", {{"a.txt"}, {"b.txt"}, {"Data", "a"}, {"DATA", "b"}}, {}},
    {"case_only", {{"A.TXT"}, {"a.txt"}}, {"one name to the updater"}},
    {"polish_letters_in_other_case", {{"żółw.txt"}, {"ŻÓŁW.TXT"}}, {"one name to the updater"}},
    {"in_folders_of_other_case", {{"Data", "x"}, {"DATA", "X"}}, {"one name to the updater"}},
    {"three_of_a_kind", {{"a"}, {"A"}, {"x"}, {"a", "y"}}, {"one name", "folder A"}},
    {"file_is_another_files_folder", {{"DATA"}, {"data", "x"}, {"data", "y"}}, {"folder DATA"}},
    {"folder_comes_first", {{"a", "b"}, {"A"}}, {"folder A"}},
    {"archive_is_another_files_folder", {{"foo"}, {"foo.zip", "bar"}}, {"qv_1/foo.zip as a folder"}},
    {"manifest_is_a_files_folder", {{"Info.DAT", "x"}}, {"qv_1/info.dat as a folder, where the manifest"}},
};

class NameClashes : public testing::TestWithParam<Clash> {};

TEST_P(NameClashes, AreReportedOncePerClash)
{
    const auto messages = nameClashes(GetParam().paths);
    // Equal sizes are required before the loop, which uses one index for both lists. The messages
    // also have to come in the order of the table's parts.
    ASSERT_EQ(messages.size(), GetParam().messageParts.size()) << testing::PrintToString(messages);
    for (std::size_t i = 0; i < messages.size(); ++i)
        EXPECT_NE(messages[i].find(GetParam().messageParts[i]), std::string::npos) << messages[i];
}

INSTANTIATE_TEST_SUITE_P(Names, NameClashes, testing::ValuesIn(kClashes),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace updater

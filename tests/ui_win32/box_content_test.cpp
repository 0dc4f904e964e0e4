// What each kind of box shows and what its buttons answer.
#include <windows.h>

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "box_content.h"

namespace updater::win32 {
namespace {

using ::testing::ElementsAre;

// One row of the table: `kind` is the input, the three fields after it are what `boxContent` must
// give for it. `name` becomes part of the test's name, so it has to be unique and made of letters
// and digits only.
struct ContentCase {
    const char* name;
    BoxKind kind;
    BoxIcon icon;
    // Compared as a vector, so the order of the buttons counts as well as their ids and captions.
    std::vector<BoxButton> buttons;
    int defaultButton;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace;
// without it a failure would print the case as raw bytes.
void PrintTo(const ContentCase& c, std::ostream* out) { *out << c.name; }

class BoxContentTest : public ::testing::TestWithParam<ContentCase> {};

TEST_P(BoxContentTest, KindGivesIconButtonsAndDefault)
{
    // The empty last argument is the case of a failure without a cause, for which the detail must
    // come out empty too.
    const BoxContent content = boxContent(GetParam().kind, "Plik jest używany", "Aktualizacja oprogramowania", "");
    EXPECT_EQ(content.icon, GetParam().icon);
    EXPECT_EQ(content.buttons, GetParam().buttons);
    EXPECT_EQ(content.defaultButton, GetParam().defaultButton);
    EXPECT_EQ(content.title, L"Aktualizacja oprogramowania");
    EXPECT_EQ(content.detail, L"") << "no details without a cause";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BoxContentTest,
    ::testing::Values(ContentCase{"Error", BoxKind::Error, BoxIcon::Error, {{IDOK, L"OK"}}, IDOK},
                      ContentCase{"Information", BoxKind::Information, BoxIcon::Information, {{IDOK, L"OK"}}, IDOK},
                      ContentCase{"Question",
                                  BoxKind::RetryCancel,
                                  BoxIcon::Question,
                                  {{IDRETRY, L"Ponów próbę"}, {IDCANCEL, L"Anuluj"}},
                                  IDRETRY}),
    [](const auto& info) { return std::string(info.param.name); });

// Texts come with Windows line ends; the box breaks lines at "\n". Nothing
// else changes: not a letter, not a "&".
TEST(BoxTexts, LineEndsBecomeLineBreaksAndTheRestStaysAsItIs)
{
    const BoxContent content =
        boxContent(BoxKind::Error, "Aktualizacja niemożliwa, brak pliku\r\nC:\\P&S\\upd\\info.dat", "Błąd",
                   "Serwer odrzucił logowanie (530).\r\nOdpowiedź serwera: 530 Login incorrect.");
    // One "\r\n" leaves exactly one "\n", and the doubled backslashes are only C++ escapes: the
    // path has single ones.
    EXPECT_EQ(content.text, L"Aktualizacja niemożliwa, brak pliku\nC:\\P&S\\upd\\info.dat");
    EXPECT_EQ(content.title, L"Błąd");
    EXPECT_EQ(content.detail, L"Serwer odrzucił logowanie (530).\nOdpowiedź serwera: 530 Login incorrect.");
}

// `pressed` is the id of the button that ended the box, `answer` what the caller gets for it.
struct AnswerCase {
    const char* name;
    BoxKind kind;
    int pressed;
    BoxAnswer answer;
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class BoxAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(BoxAnswerTest, ButtonGivesTheAnswer)
{
    // The id alone does not settle the answer: IDCANCEL gives Ok for an Error or Information box
    // but Cancel for RetryCancel, so the kind is passed as well.
    EXPECT_EQ(boxAnswer(GetParam().kind, GetParam().pressed), GetParam().answer);
}

// IDCANCEL is also what Esc and the close box give.
INSTANTIATE_TEST_SUITE_P(
    Buttons, BoxAnswerTest,
    ::testing::Values(AnswerCase{"ErrorOk", BoxKind::Error, IDOK, BoxAnswer::Ok},
                      AnswerCase{"ErrorClosed", BoxKind::Error, IDCANCEL, BoxAnswer::Ok},
                      AnswerCase{"InformationClosed", BoxKind::Information, IDCANCEL, BoxAnswer::Ok},
                      AnswerCase{"QuestionRetry", BoxKind::RetryCancel, IDRETRY, BoxAnswer::Retry},
                      AnswerCase{"QuestionCancel", BoxKind::RetryCancel, IDCANCEL, BoxAnswer::Cancel}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace updater::win32

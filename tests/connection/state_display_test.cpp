#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "connection_fakes.h"
#include "state_display.h"

namespace updater::testing {
namespace {

using ::testing::ElementsAre;

class StateDisplayTest : public ::testing::Test {
protected:
    CallLog log_;
    FakeWindow window_{log_};
    FakeControl control_{log_};
    StateDisplay display_{control_, window_, window_};
};

struct StateText {
    int state;
    const char* text;
};

std::ostream& operator<<(std::ostream& out, const StateText& c)
{
    return out << c.state;
}

class StateTexts : public StateDisplayTest, public ::testing::WithParamInterface<StateText> {};

TEST_P(StateTexts, WritesTheFixedText)
{
    display_.onStateChanged(GetParam().state);
    ASSERT_FALSE(window_.statusLines.empty());
    EXPECT_EQ(window_.statusLines.front(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(States, StateTexts,
                         ::testing::Values(StateText{0, "Brak zmian"}, StateText{1, "Szukam Hosta"},
                                           StateText{2, "Host znaleziony"}, StateText{3, "Nawiązuje połączenie"},
                                           StateText{4, "Połączenie nawiązano"}, StateText{5, "Wysyłam żądanie"},
                                           StateText{6, "Żądanie wysłano"}, StateText{7, "Otrzymuję odpowiedz"},
                                           StateText{8, "Odpowiedz otrzymana"}, StateText{9, "Rozłączam"},
                                           StateText{10, "Połączenie zerwane"},
                                           StateText{12, "Odpowiedz kompletna"}));

struct ErrorLine {
    int code;
    const char* info;
    const char* line;
};

std::ostream& operator<<(std::ostream& out, const ErrorLine& c)
{
    return out << c.code << ":" << c.info;
}

class ErrorLines : public StateDisplayTest, public ::testing::WithParamInterface<ErrorLine> {};

TEST_P(ErrorLines, ShowTheCodeThenTheText)
{
    control_.code = GetParam().code;
    control_.info = GetParam().info;
    display_.onStateChanged(11);
    EXPECT_THAT(log_, ElementsAre("code", "info", std::string("status ") + GetParam().line));
}

INSTANTIATE_TEST_SUITE_P(Errors, ErrorLines,
                         ::testing::Values(ErrorLine{0, "", "Błąd - 0:"},
                                           ErrorLine{550, "No such file or directory.",
                                                     "Błąd - 550:No such file or directory."},
                                           ErrorLine{-7, " spaced ", "Błąd - -7: spaced "},
                                           ErrorLine{28, "server response timeout", "Błąd - 28:server response timeout"}));

TEST_F(StateDisplayTest, StatesOutsideTheTableChangeNothing)
{
    for (int state : {13, -1, 100, -32768})
        display_.onStateChanged(state);
    EXPECT_TRUE(log_.empty());
}

TEST_F(StateDisplayTest, AnEmptyResponseIsReadOnceWithOnePassOfEvents)
{
    display_.onStateChanged(12);
    EXPECT_THAT(log_, ElementsAre("status Odpowiedz kompletna", "chunk 1000000 0", "events"));
}

TEST_F(StateDisplayTest, ALargeResponseIsReadInPiecesUntilAnEmptyOne)
{
    control_.data = std::string(2500000, 'x');
    display_.onStateChanged(12);
    EXPECT_THAT(log_, ElementsAre("status Odpowiedz kompletna", "chunk 1000000 0", "events", "chunk 1000000 0", "events",
                                  "chunk 1000000 0", "events", "chunk 1000000 0", "events"));
    EXPECT_EQ(control_.dataRead, control_.data.size());
    EXPECT_THAT(window_.statusLines, ElementsAre("Odpowiedz kompletna")) << "the drain leaves the line alone";
}

TEST_F(StateDisplayTest, EventsHandledInsideTheDrainMayRewriteTheLine)
{
    control_.data = "listing";
    bool once = false;
    window_.onEvents = [&] {
        if (!once) {
            once = true;
            display_.onStateChanged(10);
        }
    };
    display_.onStateChanged(12);
    EXPECT_THAT(window_.statusLines, ElementsAre("Odpowiedz kompletna", "Połączenie zerwane"));
}

}  // namespace
}  // namespace updater::testing

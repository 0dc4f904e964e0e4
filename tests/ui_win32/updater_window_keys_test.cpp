// The keyboard: Enter presses the focused button (OK at start), Esc presses
// Anuluj wherever the focus is, Tab moves between the two buttons only, and
// Alt+F4 is the close command. Keys are typed as a user types them: they go
// to the active window and its focused control.
#include <gmock/gmock.h>

#include "window_fixture.h"

namespace updater::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

enum class Pressed { Ok, Anuluj };

struct KeyCase {
    const char* name;
    bool okDisabledFirst;  // as after an update that left the window open
    bool tabFirst;         // Tab once before the key
    WORD key;
    Pressed pressed;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class KeyTest : public WindowTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTest, KeyPressesTheExpectedButton)
{
    const KeyCase& c = GetParam();
    showLoaded();
    if (c.okDisabledFirst)
        window->disableOk();
    if (c.tabFirst) {
        type({VK_TAB});
        ASSERT_TRUE(runUntil(loop, [this] { return focusId() == id::cmdAnuluj; })) << "Tab did not reach Anuluj";
    }
    const int focused = c.tabFirst || c.okDisabledFirst ? id::cmdAnuluj : id::cmdOK;
    ASSERT_EQ(focusId(), focused);

    type({c.key});
    if (c.pressed == Pressed::Ok) {
        ASSERT_TRUE(runUntil(loop, [this] { return !log.empty(); })) << "nothing was pressed";
        settle();
        EXPECT_THAT(log, ElementsAre("ok"));
        EXPECT_TRUE(IsWindowVisible(hwnd()));
    } else {
        ASSERT_TRUE(runUntil(loop, [this] { return window->isUnloaded(); })) << "Anuluj was not pressed";
        EXPECT_THAT(log, Not(Contains("ok")));
        EXPECT_EQ(text(id::lblInfo), "Rozłączanie...");
        EXPECT_FALSE(IsWindowVisible(hwnd()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTest,
    ::testing::Values(KeyCase{"EnterAtStartPressesOk", false, false, VK_RETURN, Pressed::Ok},
                      KeyCase{"SpaceAtStartPressesOk", false, false, VK_SPACE, Pressed::Ok},
                      KeyCase{"EnterOnAnulujPressesAnuluj", false, true, VK_RETURN, Pressed::Anuluj},
                      KeyCase{"EscOnOkPressesAnuluj", false, false, VK_ESCAPE, Pressed::Anuluj},
                      KeyCase{"EscOnAnulujPressesAnuluj", false, true, VK_ESCAPE, Pressed::Anuluj},
                      // Disabling the focused OK hands the focus to Anuluj.
                      KeyCase{"EnterAfterOkDisabledPressesAnuluj", true, false, VK_RETURN, Pressed::Anuluj},
                      KeyCase{"EscAfterOkDisabledPressesAnuluj", true, false, VK_ESCAPE, Pressed::Anuluj}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, TabCyclesBetweenOkAndAnuluj)
{
    showLoaded();
    ASSERT_EQ(focusId(), id::cmdOK);
    type({VK_TAB});
    ASSERT_TRUE(runUntil(loop, [this] { return focusId() == id::cmdAnuluj; })) << "Tab: focus on " << focusId();
    type({VK_TAB});
    ASSERT_TRUE(runUntil(loop, [this] { return focusId() == id::cmdOK; })) << "Tab: focus on " << focusId();
    type({VK_SHIFT, VK_TAB});
    ASSERT_TRUE(runUntil(loop, [this] { return focusId() == id::cmdAnuluj; })) << "Shift+Tab: focus on " << focusId();
}

TEST_F(WindowTest, TabKeepsTheFocusOnAnulujOnceOkIsDisabled)
{
    showLoaded();
    window->disableOk();
    ASSERT_EQ(focusId(), id::cmdAnuluj);
    type({VK_TAB});
    settle();
    EXPECT_EQ(focusId(), id::cmdAnuluj);
}

// Alt+F4 is the close command: the unload steps with no text, Anuluj not
// pressed.
TEST_F(WindowTest, AltF4UnloadsWithoutAnyText)
{
    showLoaded();
    type({VK_MENU, VK_F4});
    ASSERT_TRUE(runUntil(loop, [this] { return window->isUnloaded(); })) << "Alt+F4 did not close the window";
    EXPECT_THAT(log, ElementsAre("cancel", "timer off", "unloaded"));
    EXPECT_EQ(text(id::lblInfo), "");
    EXPECT_FALSE(IsWindowVisible(hwnd()));
}

TEST_F(WindowTest, DisabledOkCannotBePressedAgain)
{
    showLoaded();
    SendMessageW(item(id::cmdOK), BM_CLICK, 0, 0);
    ASSERT_THAT(log, ElementsAre("ok"));

    window->disableOk();
    EXPECT_FALSE(IsWindowEnabled(item(id::cmdOK)));
    SendMessageW(item(id::cmdOK), BM_CLICK, 0, 0);
    settle();
    EXPECT_THAT(log, ElementsAre("ok"));
    EXPECT_TRUE(IsWindowVisible(hwnd()));
}

}  // namespace
}  // namespace updater::test

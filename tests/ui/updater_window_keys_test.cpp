// The keyboard: Enter presses the focused button (OK at start), Esc presses
// Anuluj wherever the focus is, Tab moves between the two buttons only.
#include <QSignalSpy>

#include "window_fixture.h"

namespace updater::test {
namespace {

// Keys go where a user's keys go: to the widget that has the focus.
void press(Qt::Key key)
{
    QTest::keyClick(static_cast<QWidget*>(nullptr), key);
}

enum class Pressed { Ok, Anuluj };

struct KeyCase {
    const char* name;
    bool okDisabledFirst;   // as after an update that left the window open
    bool focusOnAnuluj;     // Tab once before the key
    Qt::Key key;
    Pressed pressed;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class KeyTest : public WindowTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTest, KeyPressesTheExpectedButton)
{
    const KeyCase& c = GetParam();
    showLoaded();
    if (c.okDisabledFirst) {
        window->disableOk();
    }
    if (c.focusOnAnuluj && !c.okDisabledFirst) {
        press(Qt::Key_Tab);
    }
    ASSERT_EQ(focusName(), c.focusOnAnuluj ? QStringLiteral("cmdAnuluj") : QStringLiteral("cmdOK"));

    QSignalSpy ok(window.get(), &UpdaterWindow::okClicked);
    QSignalSpy gone(window.get(), &UpdaterWindow::unloaded);
    press(c.key);

    if (c.pressed == Pressed::Ok) {
        EXPECT_EQ(ok.count(), 1);
        EXPECT_EQ(gone.count(), 0);
        EXPECT_TRUE(window->isVisible());
    } else {
        EXPECT_EQ(ok.count(), 0);
        EXPECT_EQ(gone.count(), 1);
        EXPECT_EQ(label("lblInfo")->text(), QStringLiteral("Rozłączanie..."));
        EXPECT_FALSE(window->isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTest,
    ::testing::Values(
        KeyCase{"EnterAtStartPressesOk", false, false, Qt::Key_Return, Pressed::Ok},
        KeyCase{"KeypadEnterAtStartPressesOk", false, false, Qt::Key_Enter, Pressed::Ok},
        KeyCase{"EnterOnAnulujPressesAnuluj", false, true, Qt::Key_Return, Pressed::Anuluj},
        KeyCase{"EscOnOkPressesAnuluj", false, false, Qt::Key_Escape, Pressed::Anuluj},
        KeyCase{"EscOnAnulujPressesAnuluj", false, true, Qt::Key_Escape, Pressed::Anuluj},
        // Disabling the focused OK hands the focus to Anuluj.
        KeyCase{"EnterAfterOkDisabledPressesAnuluj", true, true, Qt::Key_Return, Pressed::Anuluj},
        KeyCase{"EscAfterOkDisabledPressesAnuluj", true, true, Qt::Key_Escape, Pressed::Anuluj}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, TabCyclesBetweenOkAndAnuluj)
{
    showLoaded();
    ASSERT_EQ(focusName(), QStringLiteral("cmdOK"));
    press(Qt::Key_Tab);
    EXPECT_EQ(focusName(), QStringLiteral("cmdAnuluj"));
    press(Qt::Key_Tab);
    EXPECT_EQ(focusName(), QStringLiteral("cmdOK"));
    press(Qt::Key_Backtab);
    EXPECT_EQ(focusName(), QStringLiteral("cmdAnuluj"));
}

TEST_F(WindowTest, DisabledOkCannotBePressedAgain)
{
    showLoaded();
    QSignalSpy ok(window.get(), &UpdaterWindow::okClicked);
    QTest::mouseClick(button("cmdOK"), Qt::LeftButton);
    ASSERT_EQ(ok.count(), 1);

    window->disableOk();
    EXPECT_FALSE(button("cmdOK")->isEnabled());
    QTest::mouseClick(button("cmdOK"), Qt::LeftButton);
    EXPECT_EQ(ok.count(), 1);
    EXPECT_TRUE(window->isVisible());
}

}  // namespace
}  // namespace updater::test

// The real boxes: the system's task dialogs. A short timer of the event loop
// (its ticks run inside the box's own modal loop) finds the open box among
// the thread's windows, notes what it shows and answers it, so the test never
// blocks. Windows draws a task dialog's texts without child windows; wine
// makes them of static and button controls, which is where the texts are read.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "run_error.h"
#include "task_dialog_box_service.h"
#include "under_wine.h"
#include "window_fixture.h"

namespace updater::test {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::IsSupersetOf;
using ::testing::Not;

std::string windowText(HWND window)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return win32::fromWide(text);
}

// The visible dialog window of this thread other than `except`, if any.
HWND openBox(HWND except = nullptr)
{
    struct Search {
        HWND except;
        HWND found = nullptr;
    } search{except};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            wchar_t windowClass[16] = {};
            GetClassNameW(window, windowClass, 16);
            if (window != s.except && IsWindowVisible(window) && lstrcmpW(windowClass, L"#32770") == 0) {
                s.found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The texts of a box's visible controls, in order.
std::vector<std::string> shownTexts(HWND box)
{
    std::vector<std::string> texts;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child) && GetWindowTextLengthW(child) > 0)
            texts.push_back(windowText(child));
    return texts;
}

HWND controlWithText(HWND box, const std::string& text)
{
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (windowText(child) == text)
            return child;
    return nullptr;
}

// What the box looked like when the timer found it.
struct SeenBox {
    HWND window = nullptr;
    std::string title;
    std::vector<std::string> texts;
    HWND owner = nullptr;
};

// Types a key into the active box as a user does.
std::function<void(HWND)> press(WORD key)
{
    return [key](HWND) {
        INPUT inputs[2] = {};
        inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
        inputs[0].ki.wVk = inputs[1].ki.wVk = key;
        inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, inputs, sizeof(INPUT));
    };
}

std::function<void(HWND)> click(int buttonId)
{
    return [buttonId](HWND box) { PostMessageW(box, TDM_CLICK_BUTTON, buttonId, 0); };
}

class BoxServiceTest : public ::testing::Test {
protected:
    // Runs `act` on the first box that opens while `show` runs.
    std::optional<SeenBox> whileBoxIsOpen(const std::function<void()>& show, const std::function<void(HWND)>& act,
                                          HWND except = nullptr)
    {
        std::optional<SeenBox> seen;
        std::unique_ptr<EventLoop::Timer> finder;
        finder = loop.makeTimer([&] {
            const HWND box = openBox(except);
            if (box == nullptr || seen)
                return;
            finder->stop();
            seen = SeenBox{box, windowText(box), shownTexts(box), GetWindow(box, GW_OWNER)};
            act(box);
        });
        finder->start(20ms);
        show();
        return seen;
    }

    Win32EventLoop loop;
    TaskDialogBoxService boxes;
};

struct RealBoxCase {
    const char* name;
    BoxKind kind;
    std::vector<std::string> buttons;
    std::function<void(HWND)> act;
    BoxAnswer answer;
};

void PrintTo(const RealBoxCase& c, std::ostream* out) { *out << c.name; }

class RealBoxTest : public BoxServiceTest, public ::testing::WithParamInterface<RealBoxCase> {};

TEST_P(RealBoxTest, BoxShowsItsTextsAndReportsTheButton)
{
    const RealBoxCase& c = GetParam();
    BoxAnswer answer = BoxAnswer::Ok;
    const auto seen = whileBoxIsOpen(
        [&] {
            answer = boxes.show(c.kind, "Nie można skasować pliku\r\nC:\\Program\\<b>klient.exe</b> & inne",
                                "Aktualizacja oprogramowania", "", nullptr);
        },
        c.act);

    ASSERT_TRUE(seen.has_value()) << "no box was opened";
    EXPECT_EQ(seen->title, "Aktualizacja oprogramowania");
    EXPECT_EQ(answer, c.answer);
    if (underWine()) {
        EXPECT_THAT(seen->texts, Contains("Nie można skasować pliku\nC:\\Program\\<b>klient.exe</b> & inne"));
        EXPECT_THAT(seen->texts, IsSupersetOf(c.buttons));
        EXPECT_THAT(seen->texts, Not(Contains("Pokaż szczegóły…"))) << "details offered without a cause";
    }
}

const std::vector<std::string> kOk{"OK"};
const std::vector<std::string> kRetryCancel{"Ponów próbę", "Anuluj"};

INSTANTIATE_TEST_SUITE_P(
    Boxes, RealBoxTest,
    ::testing::Values(
        RealBoxCase{"ErrorEnter", BoxKind::Error, kOk, press(VK_RETURN), BoxAnswer::Ok},
        RealBoxCase{"ErrorEsc", BoxKind::Error, kOk, press(VK_ESCAPE), BoxAnswer::Ok},
        RealBoxCase{"InformationEnter", BoxKind::Information, kOk, press(VK_RETURN), BoxAnswer::Ok},
        // Retry is the default button.
        RealBoxCase{"QuestionEnterIsRetry", BoxKind::RetryCancel, kRetryCancel, press(VK_RETURN),
                    BoxAnswer::Retry},
        RealBoxCase{"QuestionEscIsCancel", BoxKind::RetryCancel, kRetryCancel, press(VK_ESCAPE),
                    BoxAnswer::Cancel},
        RealBoxCase{"QuestionCancelClicked", BoxKind::RetryCancel, kRetryCancel, click(IDCANCEL),
                    BoxAnswer::Cancel},
        RealBoxCase{"QuestionRetryClicked", BoxKind::RetryCancel, kRetryCancel, click(IDRETRY),
                    BoxAnswer::Retry},
        RealBoxCase{"QuestionClosedIsCancel", BoxKind::RetryCancel, kRetryCancel,
                    [](HWND box) { PostMessageW(box, WM_CLOSE, 0, 0); }, BoxAnswer::Cancel}),
    [](const auto& info) { return std::string(info.param.name); });

// A failure box keeps its text and offers the cause behind "Pokaż
// szczegóły…", which turns into "Ukryj szczegóły…" once the cause shows.
TEST_F(BoxServiceTest, TheCauseIsBehindAPolishDetailsExpander)
{
    if (!underWine())
        GTEST_SKIP() << "the task dialog's texts are child windows under wine only";
    std::vector<std::string> collapsed;
    std::vector<std::string> expanded;
    const auto seen = whileBoxIsOpen(
        [&] {
            boxes.show(BoxKind::Error, "Aktualizacja niemożliwa, brak pliku\r\nC:\\P\\upd\\info.dat",
                       "Aktualizacja oprogramowania",
                       "Serwer odrzucił logowanie (530).\r\nOdpowiedź serwera: 530 Login incorrect.", nullptr);
        },
        [&](HWND box) {
            collapsed = shownTexts(box);
            const HWND expander = controlWithText(box, "Pokaż szczegóły…");
            if (expander == nullptr)
                return PostMessageW(box, WM_CLOSE, 0, 0), void();
            SendMessageW(expander, BM_CLICK, 0, 0);
            expanded = shownTexts(box);
            PostMessageW(box, WM_CLOSE, 0, 0);
        });

    ASSERT_TRUE(seen.has_value()) << "no box was opened";
    EXPECT_THAT(collapsed, Contains("Aktualizacja niemożliwa, brak pliku\nC:\\P\\upd\\info.dat"));
    EXPECT_THAT(collapsed, Contains("Pokaż szczegóły…"));
    EXPECT_THAT(collapsed, Not(Contains("Serwer odrzucił logowanie (530).\nOdpowiedź serwera: 530 Login incorrect.")))
        << "the cause shows before it is asked for";
    EXPECT_THAT(expanded, Contains("Serwer odrzucił logowanie (530).\nOdpowiedź serwera: 530 Login incorrect."));
    EXPECT_THAT(expanded, Contains("Ukryj szczegóły…"));
}

// The transfer's reports keep arriving while a box waits for an answer: the
// box's own modal loop runs the loop's tasks.
TEST_F(BoxServiceTest, PostedTasksRunWhileABoxIsOpen)
{
    bool ran = false;
    const auto seen = whileBoxIsOpen([&] { boxes.show(BoxKind::Information, "Aktualizacja zakończona", kAppTitle, "", nullptr); },
                                     [&](HWND box) {
                                         loop.post([&ran, box] {
                                             ran = true;
                                             PostMessageW(box, WM_CLOSE, 0, 0);
                                         });
                                     });
    ASSERT_TRUE(seen.has_value()) << "no box was opened";
    EXPECT_TRUE(ran) << "the task waited for the box to be answered";
}

// The program is told to end while a real box is open over the window: the box
// goes with the window and the waiting caller learns that the window is gone.
class RealBoxWindowTest : public BoxServiceTest {
protected:
    CallLog log;
    FakeTransferControl control{log};
    FakeTransferWait wait{log};
    Win32UpdaterWindow window{control, wait, boxes, loop};
};

TEST_F(RealBoxWindowTest, ClosingTheWindowClosesTheOpenBox)
{
    ASSERT_TRUE(window.load({1, 3, 10}));
    window.showCentred();
    ASSERT_TRUE(runUntil(loop, [this] { return GetForegroundWindow() == window.handle(); }));

    bool threw = false;
    const auto seen = whileBoxIsOpen(
        [&] {
            try {
                window.showBox(BoxKind::RetryCancel, "Plik jest używany", kAppTitle, "");
            } catch (const WindowGone&) {
                threw = true;
            }
        },
        [&](HWND) { window.closeWindow(); }, window.handle());

    ASSERT_TRUE(seen.has_value()) << "no box was opened";
    EXPECT_EQ(seen->owner, window.handle()) << "the box is not modal to the window";
    EXPECT_TRUE(threw);
    EXPECT_EQ(openBox(window.handle()), nullptr) << "the box stayed open";
    EXPECT_TRUE(window.isUnloaded());
}

}  // namespace
}  // namespace updater::test

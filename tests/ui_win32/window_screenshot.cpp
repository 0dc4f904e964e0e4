// Shows the updater window during a download at a given scale, then a
// failure box with its details open, each for a while, so that a picture of
// the screen can be taken (under wine: `import -window root` on its Xvfb):
// `window_screenshot DPI SECONDS`.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "../ui/fake_transfer.h"
#include "task_dialog_box_service.h"
#include "updater_version.h"
#include "win32_event_loop.h"
#include "win32_updater_window.h"
#include "window_thread.h"

namespace {

void handleEventsFor(updater::Win32EventLoop& loop, std::chrono::milliseconds span)
{
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until)
        loop.processEvents(std::chrono::milliseconds(20));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_screenshot DPI SECONDS\n");
        return 2;
    }
    const unsigned dpi = static_cast<unsigned>(std::atoi(argv[1]));
    const std::chrono::seconds shown(std::atoi(argv[2]));

    const updater::WindowThread thread;
    updater::test::CallLog log;
    updater::test::FakeTransferControl control(log);
    updater::test::FakeTransferWait wait(log);
    updater::TaskDialogBoxService boxes;
    updater::Win32EventLoop loop;
    updater::Win32UpdaterWindow window(control, wait, boxes, loop);
    if (!window.load({updater::version::kMajor, updater::version::kMinor, updater::version::kRevision}))
        return 1;
    if (dpi != window.dpi()) {
        RECT suggested{};
        GetWindowRect(window.handle(), &suggested);
        SendMessageW(window.handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    }
    window.setStatusLine("Otrzymuję odpowiedz");
    window.setProgressLine("Pobieram plik KLIENT.EXE");
    window.fileStarted("KLIENT.EXE", 2, 3);
    window.bytesReceived(1'200'000, 3'000'000);
    window.disableOk();
    window.showCentred();
    handleEventsFor(loop, shown);

    // The failure box, its details opened by a click on the expander.
    const auto timer = loop.makeTimer([] {
        HWND box = GetForegroundWindow();
        for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t text[64] = {};
            GetWindowTextW(child, text, 64);
            if (lstrcmpW(text, L"Pokaż szczegóły…") == 0)
                SendMessageW(child, BM_CLICK, 0, 0);
        }
    });
    timer->startOnce(std::chrono::milliseconds(500));
    const auto closer = loop.makeTimer([&] { boxes.closeOpenBoxes(); });
    closer->startOnce(shown + std::chrono::milliseconds(500));
    window.showBox(updater::BoxKind::Error, "Aktualizacja niemożliwa, brak pliku\r\nC:\\Program\\upd\\info.dat",
                   updater::kAppTitle,
                   "Serwer odrzucił logowanie (530).\r\nOdpowiedź serwera: 530 Login incorrect.");
    return 0;
}

#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gdi_handles.h"
#include "image_scaling.h"
#include "transfer_control.h"
#include "transfer_wait.h"
#include "updater_view.h"
#include "win32_event_loop.h"
#include "win32_message_box_service.h"

namespace updater {

namespace win32 {
class ProgressDisplay;
}

// The updater's own version numbers, shown in the caption as
// "major.minor.revision".
struct UpdaterVersion {
    int major = 0;
    int minor = 0;
    int revision = 0;
};

// The updater's one window on Windows (window class "frmSkarvel"): the logo,
// the banner, the status line (lbStatus), the progress line (lblInfo) and the
// buttons OK (cmdOK) and Anuluj (cmdAnuluj), in a fixed client area of
// 5520 x 3075 twips (368 x 205 pixels at 100 %), laid out anew, with fonts and
// logo drawn for it, whenever the window moves to a monitor of another scale.
// It is a dialog to the dialog manager: Enter presses the focused button (OK
// at start), Esc presses Anuluj wherever the focus is, Tab moves between the
// two buttons; the event loop hands it its keys.
//
// It is the engine's view of the updater: its window services, what the
// connection shows of the window and the downloads' progress. Every box goes
// through the injected Win32MessageBoxService.
// Closing the window, whatever closes it, runs the unload steps once: the
// transfer is cancelled, the poll timer goes with the window, any box still
// open is closed, and the unload callback runs. The window is then hidden;
// it is destroyed with this object, and its owner ends the program.
//
// Callbacks run inside the window's message handling: what they throw comes
// out of the event loop's processEvents.
class Win32UpdaterWindow : public UpdaterView {
public:
    // The references must outlive the window. Makes the hidden window and
    // its controls on the calling thread, the event loop's, laid out for the
    // monitor it is on; nothing runs until load(). Throws std::runtime_error
    // when the system cannot make the window.
    Win32UpdaterWindow(TransferControl& control, TransferWait& wait, Win32MessageBoxService& boxes,
                       Win32EventLoop& loop);
    ~Win32UpdaterWindow() override;

    Win32UpdaterWindow(const Win32UpdaterWindow&) = delete;
    Win32UpdaterWindow& operator=(const Win32UpdaterWindow&) = delete;

    // The load (Form_Load), called once before the window is shown: sets the
    // banner text, appends " major.minor.revision" to the caption, then runs
    // `startupStep` when one is given (the program's own start-up checks).
    // Any exception of these steps is handled here: an error box titled "Błąd"
    // with the exception's text, Cancel on the transfer control, and the
    // window closed (unload steps, so set the unload callback first). Returns
    // true when the window is loaded and may be shown, false when the load
    // failed; in that case the window must not be shown.
    bool load(const UpdaterVersion& version, const std::function<void()>& startupStep = {});

    // Shows the loaded window centred on the work area of the main monitor,
    // in front and active, with the focus on OK (on Anuluj once OK is
    // disabled).
    void showCentred();

    // Runs `onOk` when OK is pressed (mouse, Enter or Space): the OK action's
    // cue.
    void setOnOk(std::function<void()> onOk) { onOk_ = std::move(onOk); }

    // Runs `onUnloaded` once the unload steps have run: the window is gone
    // for the program.
    void setOnUnloaded(std::function<void()> onUnloaded) { onUnloaded_ = std::move(onUnloaded); }

    // True once the unload steps have run.
    bool isUnloaded() const { return unloaded_; }

    // The window, for the system's calls.
    HWND handle() const { return window_; }

    // The dots per inch the window is laid out for.
    unsigned dpi() const { return dpi_; }

    // The text shown over a control (lblInfo, barTransfer); empty for none.
    std::wstring toolTipText(int controlId) const;

    // Sets lbStatus: wrapped at word boundaries, cut off below its bottom edge.
    void setStatusLine(const std::string& text) override;

    // Disables cmdOK; the focus, when OK had it, moves to Anuluj.
    void disableOk() override;

    // Sets lblInfo: on one line, a text too long for it shortened in the
    // middle with "…" (the whole text then in its tooltip).
    void setProgressLine(const std::string& text) override;

    // The thin bar under the progress line (barTransfer): shown while the
    // archives download, with the bytes of the current one and "plik 2 z 3"
    // as the tooltip of the bar and the progress line.
    void fileStarted(const std::string& name, int index, int count) override;
    void bytesReceived(std::int64_t received, std::int64_t total) override;
    void downloadsEnded() override;

    // Shows the box through the message box service, owned by this window
    // when it is visible. Throws WindowGone when the window has unloaded
    // before or while the box was open.
    BoxAnswer showBox(BoxKind kind, const std::string& text, const std::string& title,
                      const std::string& detail) override;

    // Handles the pending events once.
    void processEvents() override;

    // Closes the window; the unload steps run unless they already have.
    void closeWindow() override;

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Handles what the window does itself; false leaves the message to the
    // dialog manager.
    bool handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void createControls();
    // Places the controls and draws fonts, logo and icons for `dpi`; the
    // window's own size is left to the caller (windowSize).
    void layOut(unsigned dpi);
    SIZE windowSize(unsigned dpi) const;
    void showLogo();
    void showIcons();
    void cancelClicked();
    void unload();
    HWND item(int controlId) const { return GetDlgItem(window_, controlId); }

    TransferControl& control_;
    TransferWait& wait_;
    Win32MessageBoxService& boxes_;
    Win32EventLoop& loop_;
    std::function<void()> onOk_;
    std::function<void()> onUnloaded_;
    bool unloaded_ = false;

    HWND window_ = nullptr;
    unsigned dpi_ = 96;
    std::unique_ptr<win32::ProgressDisplay> progress_;  // lblInfo and barTransfer
    win32::FontHandle font_;        // every control's but the banner's
    win32::FontHandle bannerFont_;  // Label1's
    win32::Image logo_;             // as decoded; drawn anew for each scale
    win32::BitmapHandle logoBitmap_;
    win32::IconHandle bigIcon_;
    win32::IconHandle smallIcon_;
};

}  // namespace updater

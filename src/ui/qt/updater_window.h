#pragma once

#include <functional>
#include <string>

#include <QDialog>

#include "message_box_service.h"
#include "run_error.h"
#include "transfer_control.h"
#include "transfer_wait.h"
#include "updater_view.h"

class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;

namespace updater {

// The updater's own version numbers, shown in the caption as
// "major.minor.revision".
struct UpdaterVersion {
    int major = 0;
    int minor = 0;
    int revision = 0;
};

// The updater's one window, frmSkarvel: the logo, the banner, the status line
// (lbStatus), the progress line (lblInfo) and the buttons OK (cmdOK) and
// Anuluj (cmdAnuluj), in a fixed client area of 368 x 205 pixels. Enter
// presses the focused button (OK at start), Esc presses Anuluj wherever the
// focus is.
//
// It is the engine's view of the updater: its window services, what the
// connection shows of the window and the downloads' progress. Every box goes
// through the injected MessageBoxService.
// Closing the window, whatever closes it, runs the unload steps once: the
// transfer is cancelled, the poll timer goes with the window, and unloaded()
// is emitted.
// The window is not deleted on close; its owner ends the program.
class UpdaterWindow : public QDialog, public UpdaterView {
    Q_OBJECT

public:
    // The references must outlive the window. Builds the controls; nothing
    // runs until load().
    UpdaterWindow(TransferControl& control, TransferWait& wait, MessageBoxService& boxes,
                  QWidget* parent = nullptr);
    ~UpdaterWindow() override;

    // The load (Form_Load), called once before the window is shown: sets the
    // banner text, appends " major.minor.revision" to the caption, then runs
    // `startupStep` when one is given (the program's own start-up checks).
    // Any exception of these steps is handled here: an error box titled "Błąd"
    // with the exception's text, Cancel on the transfer control, and the
    // window closed (unload steps, unloaded(), so connect it first). Returns
    // true when the window is loaded and may be shown, false when the load
    // failed; in that case the window must not be shown.
    bool load(const UpdaterVersion& version, const std::function<void()>& startupStep = {});

    // Shows the loaded window centred on its screen, raised and activated (a
    // bare X server has no window manager to activate it, and Esc would not
    // arrive), with the focus on OK.
    void showCentred();

    // True once the unload steps have run.
    bool isUnloaded() const { return unloaded_; }

    // Sets lbStatus: wrapped at word boundaries, cut off below its bottom edge.
    void setStatusLine(const std::string& text) override;

    // Disables cmdOK.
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

    // Shows the box through the message box service, over this window when it
    // is visible. Throws WindowGone when the window has unloaded before or
    // while the box was open.
    BoxAnswer showBox(BoxKind kind, const std::string& text, const std::string& title,
                      const std::string& detail) override;

    // Handles the pending events once.
    void processEvents() override;

    // Closes the window; the unload steps run unless they already have. Any
    // box still open over the window is closed with it.
    void closeWindow() override;

    // Esc and other dialog rejections press Anuluj.
    void reject() override;

signals:
    // OK was pressed (mouse, Enter or Space): the OK action's cue. Slots run
    // inside the button's event handling, so they must not let an exception
    // (WindowGone included) escape into Qt.
    void okClicked();

    // The unload steps have run; the window is gone for the program.
    void unloaded();

protected:
    // The close command (close box, system menu, Alt+F4): the unload steps,
    // directly, with no text. The close is never refused.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void showProgressLine();
    void cancelClicked();
    void unload();
    void closeOpenBoxes();

    TransferControl& control_;
    TransferWait& wait_;
    MessageBoxService& boxes_;
    bool unloaded_ = false;

    QLabel* logo_ = nullptr;        // Image1
    QLabel* banner_ = nullptr;      // Label1
    QLabel* statusLine_ = nullptr;  // lbStatus
    QLabel* lblInfo_ = nullptr;
    QProgressBar* barTransfer_ = nullptr;
    std::string progressText_;  // the whole progress line, however it is shown
    std::string fileOfFiles_;   // "plik 2 z 3" while the archives download
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdAnuluj_ = nullptr;
};

}  // namespace updater

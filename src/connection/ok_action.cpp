#include "ok_action.h"

#include <exception>

#include "release_layout.h"
#include "run_error.h"

namespace updater {

namespace {

constexpr int kPollMilliseconds = 5;

}  // namespace

OkAction::OkAction(WindowServices& window, ConnectionView& view, TransferWait& wait, TransferControl& control,
                   ConnectionSetup& setup, ConnectionSettings settings, FailureCause& cause,
                   std::function<void()> updateRun)
    : window_(window),
      view_(view),
      wait_(wait),
      control_(control),
      setup_(setup),
      settings_(std::move(settings)),
      cause_(cause),
      updateRun_(std::move(updateRun))
{
}

void OkAction::run()
{
    try {
        window_.setProgressLine("Wyszukiwanie serwera...");
        view_.disableOk();
        wait_.setTimerEnabled(true);
        wait_.setTimerInterval(kPollMilliseconds);
        wait_.clearDone();

        // The numeric setting is reset to 0 before the connection settings,
        // as every start of the OK action does. The control reads 0 as "keep
        // the time-out in force", so the configured time-out, set last,
        // is the one that counts.
        setup_.setRequestTimeout(0);
        setup_.setRemoteHost(settings_.host);
        setup_.setUserName(settings_.user);
        setup_.setPassword(settings_.password);
        setup_.setRemotePort(settings_.port);
        setup_.setScheme(settings_.scheme);
        setup_.setRemoteFolder(settings_.path);
        setup_.setProxy(settings_.proxy);
        setup_.setTlsMode(settings_.tls);
        setup_.setCaFile(settings_.caFile);
        setup_.setRequestTimeout(settings_.timeoutSeconds);

        control_.list(releaseFolderPath());
        wait_.waitForTransfer();
        window_.setProgressLine("Gotowy do pobrania plików.");
        updateRun_();
    } catch (const WindowGone&) {
        return;
    } catch (const RunError& error) {
        cause_.note(error.description());
        if (error.number() == ErrorNumber::ServerUnreachable)
            reportFailure("Brak połączenie z komputerem hosta", kAppTitle, cause_.first());
        else
            reportFailure(error.description(), kErrorTitle, cause_.detailFor(error.description()));
    } catch (const std::exception& error) {
        cause_.note(error.what());
        reportFailure(error.what(), kErrorTitle, cause_.detailFor(error.what()));
    }
}

void OkAction::reportFailure(const std::string& text, const char* title, const std::string& detail)
{
    try {
        window_.showBox(BoxKind::Error, text, title, detail);
        control_.cancel();
        window_.closeWindow();
    } catch (const WindowGone&) {
        // The program is ending while the box is open; its unload has
        // cancelled the transfer already.
    }
}

}  // namespace updater

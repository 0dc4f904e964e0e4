#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "connection_setup.h"
#include "connection_view.h"
#include "response_source.h"
#include "run_error.h"
#include "transfer_control.h"
#include "transfer_wait.h"
#include "window_services.h"

namespace updater::testing {

// Every call the fakes below receive, in order, as short texts.
using CallLog = std::vector<std::string>;

// The window: progress and status lines, boxes, the event pump, the close.
class FakeWindow : public WindowServices, public ConnectionView {
public:
    explicit FakeWindow(CallLog& log) : log_(log) {}

    void setProgressLine(const std::string& text) override { log_.push_back("progress " + text); }
    // A kind other than Error is logged as "other"; an error box with title "T" and text "x" gives
    // "box error [T] x". The detail stays out of the log and goes into details.
    BoxAnswer showBox(BoxKind kind, const std::string& text, const std::string& title,
                      const std::string& detail) override
    {
        log_.push_back(std::string("box ") + (kind == BoxKind::Error ? "error" : "other") + " [" + title + "] " + text);
        details.push_back(detail);
        // Thrown only after the log and details are written, so a test can still check the box
        // during which the window went away.
        if (boxThrowsWindowGone)
            throw WindowGone{};
        return BoxAnswer::Ok;
    }
    std::vector<std::string> details;  // the detail of each box, in order

    void processEvents() override
    {
        log_.push_back("events");
        // The hook runs after the "events" entry, so whatever it logs follows that entry. Calling
        // an empty std::function would throw, hence the check.
        if (onEvents)
            onEvents();
    }
    void closeWindow() override { log_.push_back("close"); }
    void disableOk() override { log_.push_back("ok disabled"); }
    void setStatusLine(const std::string& text) override
    {
        log_.push_back("status " + text);
        statusLines.push_back(text);
    }

    bool boxThrowsWindowGone = false;
    std::function<void()> onEvents;
    std::vector<std::string> statusLines;

private:
    CallLog& log_;
};

// The transfer control as the OK action and the state display see it.
class FakeControl : public TransferControl, public ConnectionSetup, public ResponseSource {
public:
    explicit FakeControl(CallLog& log) : log_(log) {}

    void list(const std::string& remoteFolder) override
    {
        log_.push_back("list " + remoteFolder);
        // The call is already logged when this throws. executeFails stays set, so later list and
        // download calls fail too until the test resets it.
        if (executeFails)
            throw *executeFails;
    }
    void download(const std::string& remoteFile, const std::string& localFile) override
    {
        log_.push_back("download " + remoteFile + " " + localFile);
        if (executeFails)
            throw *executeFails;
    }
    void cancel() override { log_.push_back("cancel"); }
    // Only the test changes executing; list, download and cancel leave it as it is.
    bool stillExecuting() const override { return executing; }
    void setDownloadLimit(std::int64_t) override {}
    bool endedOverLimit() const override { return false; }
    void keepPartsIn(const std::string&, const std::vector<ResumableFile>&) override {}

    void setRequestTimeout(int seconds) override { log_.push_back("timeout " + std::to_string(seconds)); }
    void setRemoteHost(const std::string& host) override { log_.push_back("host " + host); }
    void setUserName(const std::string& user) override { log_.push_back("user " + user); }
    void setPassword(const std::string& password) override { log_.push_back("password " + password); }
    void setRemotePort(int port) override { log_.push_back("port " + std::to_string(port)); }
    void setTlsMode(TlsMode mode) override { log_.push_back("tls " + std::to_string(static_cast<int>(mode))); }
    void setCaFile(const std::string& path) override { log_.push_back("cafile " + path); }
    // Kept apart from the log, whose order the FTP start checks.
    void setScheme(Scheme scheme) override { scheme_ = scheme; }
    void setRemoteFolder(const std::string& path) override { remoteFolder_ = path; }
    void setProxy(const ProxySetting& proxy) override { proxy_ = proxy; }
    ProxySetting proxy_;
    Scheme scheme_ = Scheme::Ftp;
    std::string remoteFolder_;

    int responseCode() const override
    {
        // Reading the code is logged although the method is const: log_ is a reference, and
        // constness does not extend to the log behind it.
        log_.push_back("code");
        return code;
    }
    std::string responseInfo() const override
    {
        log_.push_back("info");
        return info;
    }
    std::string getChunk(int size, int dataType) override
    {
        log_.push_back("chunk " + std::to_string(size) + " " + std::to_string(dataType));
        // Hands out what is left, up to size bytes: "abcde" read with size 2 gives "ab", "cd", "e"
        // and then "". dataRead must not pass data.size(), or the unsigned subtraction wraps; a
        // test that swaps data in mid-use has to reset dataRead as well.
        const std::size_t length = std::min(data.size() - dataRead, static_cast<std::size_t>(size));
        std::string piece = data.substr(dataRead, length);
        dataRead += length;
        return piece;
    }

    std::optional<RunError> executeFails;
    bool executing = false;
    int code = 0;
    std::string info;
    std::string data;
    std::size_t dataRead = 0;

private:
    CallLog& log_;
};

// The transfer wait: records the calls; the wait runs a scripted step.
class FakeWait : public TransferWait {
public:
    explicit FakeWait(CallLog& log) : log_(log) {}

    void clearDone() override { log_.push_back("clear done"); }
    void waitForTransfer() override
    {
        log_.push_back("wait");
        // Runs inside the call, so the script can change the other fakes before the waiting code
        // goes on. Without a script the wait returns at once.
        if (onWait)
            onWait();
    }
    void setTimerInterval(int milliseconds) override { log_.push_back("interval " + std::to_string(milliseconds)); }
    void setTimerEnabled(bool enabled) override { log_.push_back(enabled ? "timer on" : "timer off"); }

    std::function<void()> onWait;

private:
    CallLog& log_;
};

}  // namespace updater::testing

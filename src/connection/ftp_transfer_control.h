#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connection_setup.h"
#include "download_limits.h"
#include "event_loop.h"
#include "ftp_command.h"
#include "listeners.h"
#include "part_store.h"
#include "response_source.h"
#include "transfer_control.h"
#include "transfer_job.h"
#include "transfer_state.h"

namespace updater {

class CurlWorker;
class SharedDownload;

// The FTP and HTTPS client of the updater window (its transfer control). libcurl runs
// on a worker thread the control owns (CurlWorker); the control lives on the
// window's thread, and everything it reports reaches that thread through the
// thread's event loop. The window's thread never waits on the network: where
// a call must return only once the server has answered (the login in
// execute()), it runs the loop's events meanwhile.
//
// One command at a time: "DIR <folder>" lists a remote folder (the listing is
// then handed out by getChunk), "GET <remote> \"<local path>\"" stores a
// remote file at a local path. The login is kept and reused by every later
// command against the same server.
//
// States of a command: 1, 2 and 3 when a new connection is made (curl opens
// its socket), 4 when the server greets, 5 once logged in (or the kept
// connection is taken up) and the command's requests go out, 6 when the
// server opens the data transfer, 7 with the first data, 8 when the transfer
// has ended well, 12 once the command has fully ended. 11 on failure (see
// responseCode and responseInfo); 9 and 10 when a running command is
// cancelled and its connection dropped.
//
// Over HTTPS the same commands are requests to a web server: "DIR <folder>"
// asks for the headers of the folder's manifest (HTTP lists no folders), a
// GET fetches the file. States: 1-3 as for FTP, 4 once connected (TLS
// included), 5 when the request goes out, 6 with the response's status line,
// 7 with the first data, 8 and 12 as for FTP; an HTTP error status ends in 11
// with the status as the response code.
class FtpTransferControl : public TransferControl, public ResponseSource, public ConnectionSetup {
public:
    // Starts the worker thread; the control reports through `loop`, the
    // event loop of the thread it is used on, which must outlive it. Throws
    // std::runtime_error when libcurl cannot be set up.
    explicit FtpTransferControl(EventLoop& loop);
    // Stops the worker: a running command is dropped with its partial file;
    // waits on the network for no longer than about 100 ms.
    ~FtpTransferControl() override;

    // ConnectionSetup. Settings take effect with the next command.
    void setRequestTimeout(int seconds) override;
    void setRemoteHost(const std::string& host) override;
    void setUserName(const std::string& user) override;
    void setPassword(const std::string& password) override;
    void setRemotePort(int port) override;
    void setTlsMode(TlsMode mode) override;
    void setCaFile(const std::string& path) override;
    void setScheme(Scheme scheme) override;
    void setRemoteFolder(const std::string& path) override;
    void setProxy(const ProxySetting& proxy) override;

    // The real program folder: a GET's local path whose start equals it
    // without regard to case is stored under the folder as spelt on disk.
    void setProgramFolder(const std::string& path);

    // The time without progress after which a command fails, in seconds.
    int requestTimeout() const { return timeoutSeconds_; }

    // The most bytes the next GET may store (-1: no cap, the default). It
    // applies to that GET only. A file announced larger is refused before any
    // data is written; one that turns out larger stops as soon as more has
    // arrived. Either ends in state 11, leaving nothing.
    void setDownloadLimit(std::int64_t maxBytes) override;
    bool endedOverLimit() const override { return endedOverLimit_; }

    // Downloads of `files` go into parts in `partFolder` (see
    // TransferControl). Such a download that the network breaks (a dropped
    // connection, a cut, a time-out while data flowed) is continued at once,
    // up to kPartRetries times, before it fails; a cancel, and a failure
    // after the retries, keep the part for the next run (at least
    // KeptPart::kMinKeptBytes of it). A part whose server file has changed
    // is dropped and the file fetched whole. cancel(), which ends the
    // downloads, removes the folder when nothing is left in it. Without the
    // folder, downloads go as before.
    void keepPartsIn(const std::string& partFolder, const std::vector<ResumableFile>& files) override;
    static constexpr int kPartRetries = 3;

    // Replaces how the free space of a GET's folder is found (the default
    // asks the file system). Every GET whose size the server announces must
    // leave kFreeSpaceFloor free, or it ends in state 11 before any data is
    // written. The probe runs on the worker thread.
    void setFreeSpaceProbe(FreeSpaceProbe probe);

    // Starts a command. When no connection is live, it first connects and
    // logs in, bounded by the time-out, running the thread's events
    // meanwhile (after a server has once kept silent for the whole time-out,
    // the command fails at once with the same report instead); it returns
    // once logged in, once the command has failed, or at once when cancel()
    // is called meanwhile (from an event handler). A GET's local path is
    // taken without regard to case (see setProgramFolder).
    // Throws RunError: StillExecuting while a command runs; TransferFailed for
    // a text that is no command or a URL other than the configured server;
    // ServerUnreachable when the host is unknown, refuses the connection or
    // the connection times out. Any other failure (login refused, TLS
    // refused, a missing remote file, a local folder that does not exist)
    // ends the command in state 11 instead.
    void execute(const std::string& url, const std::string& command);

    // The update run's requests: "DIR <folder>" and "GET <remote> \"<local>\""
    // as execute() runs them, the local path taken exactly as given.
    void list(const std::string& remoteFolder) override;
    void download(const std::string& remoteFile, const std::string& localFile) override;

    // Stops the running command at once: a GET's partial file is removed
    // before it returns, the connection is dropped, states 9 and 10 follow
    // through the event queue, and no other state of the command comes any
    // more. Harmless when idle.
    void cancel() override;

    // True from execute() until the command has fully ended (a GET's file is
    // in place). The end is reported through the event queue right behind
    // the command's last state, so a poll that finds the control idle comes
    // after every state of the command has reached its receivers. False at
    // once after cancel() and after an execute() that threw.
    bool stillExecuting() const override { return running_; }

    // Why the last command failed, in Polish for the user (see
    // explainFailure); empty while none has. Never holds the password.
    const std::string& failureCause() const { return failureCause_; }

    FtpTransferControl(const FtpTransferControl&) = delete;
    FtpTransferControl& operator=(const FtpTransferControl&) = delete;

    // ResponseSource.
    int responseCode() const override { return responseCode_; }
    std::string responseInfo() const override { return responseInfo_; }
    std::string getChunk(int size, int dataType) override;

    // The latest progress of the running or last GET: bytes stored so far and
    // the size the server announced (-1 while unknown).
    std::int64_t bytesReceived() const { return received_; }
    std::int64_t bytesTotal() const { return total_; }

    // A new state of the running command; always delivered through the
    // event loop of the control's thread.
    using StateListeners = Listeners<int>;
    [[nodiscard]] StateListeners::Subscription onStateChanged(std::function<void(int)> receiver)
    {
        return stateChanged_.add(std::move(receiver));
    }
    // The command has fully ended: stillExecuting() has just turned false.
    // Delivered through the event loop, after the command's last state.
    using IdleListeners = Listeners<>;
    [[nodiscard]] IdleListeners::Subscription onIdle(std::function<void()> receiver)
    {
        return idle_.add(std::move(receiver));
    }
    // Progress of a running GET (total -1 while unknown): at most about ten
    // times a second, and once when it has ended (before its last state).
    using ProgressListeners = Listeners<std::int64_t, std::int64_t>;
    [[nodiscard]] ProgressListeners::Subscription onProgress(
        std::function<void(std::int64_t received, std::int64_t total)> receiver)
    {
        return progress_.add(std::move(receiver));
    }

private:
    class WorkerReports;

    // From the worker, on this thread.
    void onWorkerState(unsigned serial, TransferState state);
    void onLoggedIn(unsigned serial);
    void onProgress(unsigned serial, std::int64_t received, std::int64_t total);
    void onEnded(unsigned serial, const TransferOutcome& outcome);

    bool isCurrent(unsigned serial) const { return serial == serial_ && running_ && !ended_; }
    void waitForLogin(unsigned serial);
    void post(unsigned serial, TransferState state);
    // How a GET's local path becomes the file it stores.
    enum class LocalPath { IgnoringCase, Exact };
    // Runs one command (see execute).
    void begin(const FtpCommand& command, LocalPath localPath);
    void resetCommand();
    TransferJob makeJob(unsigned serial, const std::string& url, bool listing) const;
    void finishWell(unsigned serial);
    void failTransfer(const TransferOutcome& outcome);
    void finishFailed(int code, const std::string& info);
    // Stops the running command, if any (see cancel()).
    void cancelCommand();
    // The URL of a command's remote path on the configured server.
    std::string urlOf(const std::string& remotePath, FtpCommand::Verb verb) const;
    // Starts one attempt of the GET into a part; `continues` is the part it
    // goes on from (nothing: from the start).
    void startPartAttempt(unsigned serial, std::optional<PartRecord> continues);
    void rememberListedSizes(const std::string& listing);
    // The size of a file that the last listing of its folder shows small; -1
    // for any other file.
    std::int64_t listedSmallSize(const std::string& url) const;
    // After a failed attempt: true when another one has started.
    bool retryPart(unsigned serial, const TransferOutcome& outcome);
    // The text without the password or the proxy's password.
    std::string withoutSecrets(const std::string& text) const;
    void endCommand();
    void dropDownload();
    // Runs `step` on this thread through the loop, unless the control is
    // gone by then.
    void later(std::function<void()> step);

    // Settings.
    std::string host_;
    int port_ = 21;
    std::string user_;
    std::string password_;
    TlsMode tls_ = TlsMode::Try;
    Scheme scheme_ = Scheme::Ftp;
    std::string remoteFolder_ = "/";
    ProxySetting proxy_;
    std::string caFile_;
    int timeoutSeconds_ = 60;
    std::string programFolder_;
    std::int64_t downloadLimit_ = -1;
    FreeSpaceProbe freeSpace_ = freeBytesIn;

    // The running command.
    bool running_ = false;
    bool ended_ = false;            // over; running_ clears through the queue
    unsigned serial_ = 0;           // tells a stale report from the current command's
    bool connecting_ = false;       // inside execute(), waiting for the login
    bool loggedIn_ = false;
    bool unreachable_ = false;
    bool newConnection_ = false;    // states 1-3 delivered
    bool greeted_ = false;          // state 4 delivered
    bool dataSeen_ = false;         // state 7 delivered
    std::shared_ptr<SharedDownload> download_;
    std::string listing_;
    std::size_t listingRead_ = 0;
    std::int64_t received_ = 0;
    std::int64_t total_ = -1;

    int responseCode_ = 0;
    std::string responseInfo_;
    std::string failureCause_;
    bool endedOverLimit_ = false;
    std::string remotePath_;        // of the running or last command
    // A server that took the connection and then did not answer for the
    // whole time-out: every later command fails at once the same way, so that
    // the user waits for it once.
    struct Silence {
        int code = 0;
        std::string info;
        std::string cause;
    };
    std::optional<Silence> silence_;

    // Parts of broken downloads.
    std::optional<PartStore> parts_;
    std::map<std::string, ResumableFile> resumable_;  // by remote path
    struct PartDownload {
        std::string url;
        std::string target;
        ResumableFile file;
        DownloadLimits limits;
        int retries = 0;
        bool restarted = false;  // once afresh, after a part of another file
    };
    std::optional<PartDownload> partDownload_;  // the running GET into a part
    // The sizes of the files of the last FTP folder listing, by URL.
    std::map<std::string, std::int64_t> listedSizes_;

    EventLoop& loop_;
    StateListeners stateChanged_;
    IdleListeners idle_;
    ProgressListeners progress_;
    // Tells a step posted to the loop whether the control still lives.
    std::shared_ptr<FtpTransferControl*> self_ = std::make_shared<FtpTransferControl*>(this);
    std::unique_ptr<WorkerReports> reports_;
    std::unique_ptr<CurlWorker> worker_;
};

}  // namespace updater

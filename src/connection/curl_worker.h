#pragma once

#include <curl/curl.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "curl_sockets.h"
#include "transfer_job.h"

namespace updater {

class TransferRun;

// The thread that runs libcurl for the transfer control. It owns one multi
// handle and one easy handle for the program's life, so the FTP login is kept
// between commands, and drives them with curl's own loop (curl_multi_perform,
// then curl_multi_poll, woken by curl_multi_wakeup when a command or a cancel
// is handed over). Every blocking wait of curl's (the final reply after a
// transfer, the QUIT of a kept connection) happens on this thread, never on
// the caller's. It reports through TransferReports only.
//
// start(), cancel() and the destructor are called from one thread (the
// control's); they never wait on the network.
class CurlWorker {
public:
    // How the worker's poll is woken from another thread: curl_multi_wakeup,
    // or a stand-in that a test makes fail.
    using Wake = std::function<CURLMcode(CURLM*)>;

    // Sets curl up and starts the thread. `reports` must outlive the worker.
    // Throws std::runtime_error when curl cannot be set up.
    explicit CurlWorker(TransferReports& reports, Wake wake = curl_multi_wakeup);

    // Ends the thread. A kept connection is closed politely (QUIT) when the
    // server answers within a few dozen milliseconds; otherwise every socket
    // is shut down so that curl's waits end at once.
    ~CurlWorker();

    CurlWorker(const CurlWorker&) = delete;
    CurlWorker& operator=(const CurlWorker&) = delete;

    // Hands a command over; it starts on the worker at once. Commands start
    // in order of their serials; the one before must have ended or been
    // cancelled.
    void start(TransferJob job);

    // Stops the command with this serial, and any older one, at once: its
    // sockets are shut down now, so it fails if curl is waiting on the
    // server, and the worker takes it out; its connection is dropped. Reports
    // of it may still come.
    void cancel(unsigned serial);

    // The CA file and folder curl uses when none is configured (empty: none).
    const std::string& defaultCaInfo() const { return defaultCaInfo_; }
    const std::string& defaultCaPath() const { return defaultCaPath_; }

private:
    void wakeUp();
    void run();
    void begin(TransferJob job);
    void drive();
    bool watchesNoSocket();
    void collectFinished();
    void abortCurrent();
    void closeDown();

    TransferReports& reports_;
    Wake wake_;
    CurlSockets sockets_;
    CURLM* multi_ = nullptr;
    CURL* easy_ = nullptr;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    std::string defaultCaInfo_;
    std::string defaultCaPath_;
    std::unique_ptr<TransferRun> current_;  // the worker's own

    // Handed over under the lock.
    std::mutex mutex_;
    std::condition_variable finishedChanged_;
    std::optional<TransferJob> pending_;
    unsigned cancelledThrough_ = 0;
    bool quit_ = false;
    bool finished_ = false;

    std::thread thread_;
};

}  // namespace updater

#include "curl_worker.h"

#include <cstdio>
#include <stdexcept>

#include "socket_calls.h"
#include "transfer_run.h"

namespace updater {

namespace {

// How long curl_multi_poll may sleep while a command runs, before its data
// flows. curl 7.88 does not always ask to watch every socket the transfer
// waits on in that phase: while the data connection's TLS handshake is under
// way it watches only that socket, though the server answers on the control
// connection first (vsftpd starts the handshake only after RETR), and it may
// watch no socket at all right after the reply to PASV. So the transfer is run
// again this often, as curl's own easy interface does once a second.
constexpr int kSetupPollMs = 10;
// While curl watches no socket at all the transfer is run again within a
// millisecond (curl_multi_fdset's advice): only a call of curl's moves it on.
constexpr int kNoSocketPollMs = 1;
// Once data flows curl watches the data connection; as in curl's own loop the
// transfer still runs at least once a second.
constexpr int kTransferPollMs = 1000;
// Between commands nothing is due; a command or a cancel wakes the poll. A
// wake-up that curl could not deliver (it reports so) is made good by the
// next poll's end, so this stays short: a lost wake-up costs no more.
constexpr int kIdlePollMs = 200;
// How long the end waits for a polite QUIT before it cuts the connection.
constexpr std::chrono::milliseconds kQuitGrace{80};

std::string stringInfo(CURL* easy, CURLINFO info)
{
    char* value = nullptr;
    if (curl_easy_getinfo(easy, info, &value) != CURLE_OK || value == nullptr)
        return {};
    return value;
}

void warnIfFailed(CURLMcode code, const char* what)
{
    if (code != CURLM_OK)
        std::fprintf(stderr, "updater: %s: %s\n", what, curl_multi_strerror(code));
}

}  // namespace

CurlWorker::CurlWorker(TransferReports& reports, Wake wake) : reports_(reports), wake_(std::move(wake))
{
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK)
        throw std::runtime_error("curl_global_init failed");
    multi_ = curl_multi_init();
    easy_ = curl_easy_init();
    if (multi_ == nullptr || easy_ == nullptr) {
        curl_easy_cleanup(easy_);
        curl_multi_cleanup(multi_);
        throw std::runtime_error("curl cannot be set up");
    }
    defaultCaInfo_ = stringInfo(easy_, CURLINFO_CAINFO);
    defaultCaPath_ = stringInfo(easy_, CURLINFO_CAPATH);
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    TransferRun::prepareHandle(easy_);
    sockets_.install(easy_);
    thread_ = std::thread([this] { run(); });
}

CurlWorker::~CurlWorker()
{
    std::unique_lock lock(mutex_);
    quit_ = true;
    // Under the lock: the worker cleans the multi handle up only once it has
    // seen quit_, after this call.
    wakeUp();
    if (!finishedChanged_.wait_for(lock, kQuitGrace, [this] { return finished_; })) {
        lock.unlock();
        sockets_.refuseNew();
        sockets_.shutdownAll();
    } else {
        lock.unlock();
    }
    thread_.join();
}

void CurlWorker::start(TransferJob job)
{
    const std::lock_guard lock(mutex_);
    pending_ = std::move(job);
    wakeUp();
}

void CurlWorker::cancel(unsigned serial)
{
    {
        const std::lock_guard lock(mutex_);
        if (serial > cancelledThrough_)
            cancelledThrough_ = serial;
        if (pending_ && pending_->serial <= serial)
            pending_.reset();
        wakeUp();
    }
    sockets_.shutdownAll();
}

void CurlWorker::wakeUp()
{
    // Not fatal: the worker's poll ends within kIdlePollMs and it then sees
    // what was handed over.
    warnIfFailed(wake_(multi_), "curl_multi_wakeup");
}

void CurlWorker::run()
{
    // Stop requests go to the window's thread, never to this one.
    keepStopRequestsAway();
    for (;;) {
        std::optional<TransferJob> job;
        unsigned cancelledThrough = 0;
        bool quit = false;
        {
            const std::lock_guard lock(mutex_);
            job.swap(pending_);
            cancelledThrough = cancelledThrough_;
            quit = quit_;
        }
        if (current_ && current_->serial() <= cancelledThrough)
            abortCurrent();
        if (quit)
            break;
        if (job && job->serial > cancelledThrough)
            begin(std::move(*job));
        drive();
    }
    closeDown();
}

void CurlWorker::begin(TransferJob job)
{
    if (current_)
        abortCurrent();
    current_ = std::make_unique<TransferRun>(std::move(job), reports_, errorBuffer_);
    current_->configure(easy_);
    const CURLMcode added = curl_multi_add_handle(multi_, easy_);
    if (added != CURLM_OK) {
        current_->failToStart(curl_multi_strerror(added));
        current_.reset();
    }
}

void CurlWorker::drive()
{
    int running = 0;
    const CURLMcode performed = curl_multi_perform(multi_, &running);
    if (performed != CURLM_OK) {
        warnIfFailed(performed, "curl_multi_perform");
        if (current_) {
            warnIfFailed(curl_multi_remove_handle(multi_, easy_), "curl_multi_remove_handle");
            current_->failToStart(curl_multi_strerror(performed));
            current_.reset();
        }
    }
    collectFinished();
    int wait = kIdlePollMs;
    if (current_ && current_->dataFlowing())
        wait = kTransferPollMs;
    else if (current_)
        wait = watchesNoSocket() ? kNoSocketPollMs : kSetupPollMs;
    warnIfFailed(curl_multi_poll(multi_, nullptr, 0, wait, nullptr), "curl_multi_poll");
}

bool CurlWorker::watchesNoSocket()
{
    // fd_set comes with curl.h, from the system's socket header.
    fd_set read;
    fd_set write;
    fd_set error;
    FD_ZERO(&read);
    FD_ZERO(&write);
    FD_ZERO(&error);
    int highest = -1;
    return curl_multi_fdset(multi_, &read, &write, &error, &highest) == CURLM_OK && highest < 0;
}

void CurlWorker::collectFinished()
{
    int pending = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &pending)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        // Copied first: removing the handle frees the message.
        const CURLcode result = message->data.result;
        warnIfFailed(curl_multi_remove_handle(multi_, easy_), "curl_multi_remove_handle");
        if (current_) {
            current_->finish(easy_, result);
            current_.reset();
        }
    }
}

void CurlWorker::abortCurrent()
{
    // Taking out a transfer that has not ended closes its connection without
    // a word to the server.
    warnIfFailed(curl_multi_remove_handle(multi_, easy_), "curl_multi_remove_handle");
    current_.reset();
}

void CurlWorker::closeDown()
{
    if (current_)
        abortCurrent();
    // Closes the kept connection with QUIT; a server that does not answer is
    // cut off by the destructor's shutdown of the sockets.
    curl_multi_cleanup(multi_);
    curl_easy_cleanup(easy_);
    {
        const std::lock_guard lock(mutex_);
        finished_ = true;
    }
    finishedChanged_.notify_all();
}

}  // namespace updater

#include "ftp_transfer_control.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <utility>

#include "curl_worker.h"
#include "failure_explanation.h"
#include "ftp_command.h"
#include "listed_sizes.h"
#include "local_target.h"
#include "release_layout.h"
#include "remote_url.h"
#include "run_error.h"
#include "shared_download.h"
#include "transfer_failure.h"
#include "utf8.h"

namespace updater {

namespace {

// Slack on top of curl's own connect time-out before execute() gives up on it.
constexpr std::chrono::seconds kConnectGrace{5};
// The serial of states that are delivered whatever runs by then.
constexpr unsigned kAlways = 0;
// A file of at most this size, as the listing of its folder gives it, is
// fetched in one go without SIZE and MDTM: a part of it would save less than
// the two requests that a part needs cost on every file (on a distant server
// two round trips fetch about as much).
constexpr std::int64_t kSmallFileBytes = 1024 * 1024;

bool downloadBrokenByNetwork(const TransferOutcome& outcome)
{
    FailureFacts facts;
    facts.result = outcome.result;
    facts.proxyCode = outcome.proxyCode;
    return brokenByNetwork(outcome.result, outcome.dataSeen, refusedByProxy(facts), !outcome.localError.empty());
}

}  // namespace

// Hands the worker's reports over to the control's thread, in their order.
// Reports that come while the control's thread has not yet taken the earlier
// ones go with them: the thread wakes once for the lot.
class FtpTransferControl::WorkerReports : public TransferReports {
public:
    explicit WorkerReports(FtpTransferControl& control) : control_(control) {}

    void stateReached(unsigned serial, TransferState state) override
    {
        queue([this, serial, state] { control_.onWorkerState(serial, state); });
    }
    void loggedIn(unsigned serial) override
    {
        queue([this, serial] { control_.onLoggedIn(serial); });
    }
    void progressed(unsigned serial, std::int64_t received, std::int64_t total) override
    {
        queue([this, serial, received, total] { control_.onProgress(serial, received, total); });
    }
    void ended(unsigned serial, TransferOutcome outcome) override
    {
        queue([this, serial, outcome = std::move(outcome)] { control_.onEnded(serial, outcome); });
    }

private:
    void queue(std::function<void()> step)
    {
        bool wake = false;
        {
            const std::lock_guard lock(mutex_);
            wake = steps_.empty();
            steps_.push_back(std::move(step));
        }
        // The control outlives the worker thread; a delivery still queued when
        // the control goes is dropped.
        if (wake)
            control_.later([this] { deliver(); });
    }

    // On the control's thread. One report at a time: a receiver that handles
    // events meanwhile delivers the later ones itself, still in order.
    void deliver()
    {
        for (;;) {
            std::function<void()> step;
            {
                const std::lock_guard lock(mutex_);
                if (steps_.empty())
                    return;
                step = std::move(steps_.front());
                steps_.pop_front();
            }
            step();
        }
    }

    FtpTransferControl& control_;
    std::mutex mutex_;
    std::deque<std::function<void()>> steps_;
};

FtpTransferControl::FtpTransferControl(EventLoop& loop)
    : loop_(loop), reports_(std::make_unique<WorkerReports>(*this)), worker_(std::make_unique<CurlWorker>(*reports_))
{
}

FtpTransferControl::~FtpTransferControl()
{
    // A part stays for the next run; a temporary file goes.
    if (download_ && download_->keepable()) {
        download_->keep(true);
        download_.reset();
    }
    dropDownload();
    worker_.reset();
    if (parts_)
        parts_->removeFolderIfEmpty();
    *self_ = nullptr;
}

void FtpTransferControl::later(std::function<void()> step)
{
    loop_.post([self = std::weak_ptr<FtpTransferControl*>(self_), step = std::move(step)] {
        const auto control = self.lock();
        if (control && *control != nullptr)
            step();
    });
}

void FtpTransferControl::setRequestTimeout(int seconds)
{
    if (seconds > 0)
        timeoutSeconds_ = seconds;
}

void FtpTransferControl::setRemoteHost(const std::string& host)
{
    host_ = host;
}

void FtpTransferControl::setUserName(const std::string& user)
{
    user_ = user;
}

void FtpTransferControl::setPassword(const std::string& password)
{
    password_ = password;
}

void FtpTransferControl::setRemotePort(int port)
{
    port_ = port;
}

void FtpTransferControl::setTlsMode(TlsMode mode)
{
    tls_ = mode;
}

void FtpTransferControl::setCaFile(const std::string& path)
{
    caFile_ = path;
}

void FtpTransferControl::setScheme(Scheme scheme)
{
    scheme_ = scheme;
}

void FtpTransferControl::setRemoteFolder(const std::string& path)
{
    remoteFolder_ = path.empty() ? "/" : path;
}

void FtpTransferControl::setProxy(const ProxySetting& proxy)
{
    proxy_ = proxy;
}

std::string FtpTransferControl::withoutSecrets(const std::string& text) const
{
    return withoutSecret(withoutSecret(text, password_), proxy_.password);
}

void FtpTransferControl::setProgramFolder(const std::string& path)
{
    programFolder_ = path;
}

void FtpTransferControl::setDownloadLimit(std::int64_t maxBytes)
{
    downloadLimit_ = maxBytes < 0 ? -1 : maxBytes;
}

void FtpTransferControl::keepPartsIn(const std::string& partFolder, const std::vector<ResumableFile>& files)
{
    parts_.reset();
    resumable_.clear();
    // Something other than a folder at its path: nothing is kept.
    if (const std::optional<SystemError> error = whyNotAFolder(partFolder); error && !isMissing(*error))
        return;
    std::set<std::string> keep;
    try {
        for (const ResumableFile& file : files) {
            resumable_[file.remoteFile] = file;
            keep.insert(urlOf(file.remoteFile, FtpCommand::Verb::Get));
        }
    } catch (const RunError&) {
        // No server to name the parts by: downloads go as before.
        resumable_.clear();
        return;
    }
    parts_.emplace(partFolder);
    parts_->prune(keep, unixNow());
}

std::string FtpTransferControl::urlOf(const std::string& remotePath, FtpCommand::Verb verb) const
{
    return remoteUrl(scheme_, host_, port_, encodeRemotePath(underRemoteFolder(remoteFolder_, remotePath), verb));
}

void FtpTransferControl::startPartAttempt(unsigned serial, std::optional<PartRecord> continues)
{
    const PartDownload& part = *partDownload_;
    TransferJob job = makeJob(serial, part.url, false);
    download_ = std::make_shared<SharedDownload>(part.target, *parts_, part.url, continues);
    job.download = download_;
    job.limits = part.limits;
    job.continues = std::move(continues);
    job.fresh.remote = part.url;
    job.fresh.sha256 = part.file.statedSha256;
    job.fresh.started = unixNow();
    worker_->start(std::move(job));
}

void FtpTransferControl::rememberListedSizes(const std::string& listing)
{
    listedSizes_.clear();
    std::string folder = remotePath_;
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    for (const auto& [name, size] : listedFileSizes(listing)) {
        try {
            listedSizes_[urlOf(folder.empty() ? name : folder + "/" + name, FtpCommand::Verb::Get)] = size;
        } catch (const RunError&) {
            // A name that makes no path of a command is never asked for.
        }
    }
}

std::int64_t FtpTransferControl::listedSmallSize(const std::string& url) const
{
    // The URLs carry the scheme: an HTTPS address finds nothing here.
    const auto listed = listedSizes_.find(url);
    return listed != listedSizes_.end() && listed->second <= kSmallFileBytes ? listed->second : -1;
}

bool FtpTransferControl::retryPart(unsigned serial, const TransferOutcome& outcome)
{
    PartDownload& part = *partDownload_;
    if (outcome.partStale && !part.restarted) {
        // Not the file the part was begun from: that part is worth nothing.
        part.restarted = true;
        download_->drop();
        startPartAttempt(serial, std::nullopt);
        return true;
    }
    if (!downloadBrokenByNetwork(outcome) || part.retries >= kPartRetries)
        return false;
    ++part.retries;
    download_->keep(false);
    std::optional<PartRecord> record = download_->partRecord();
    if (record && record->length <= 0)
        record.reset();
    startPartAttempt(serial, std::move(record));
    return true;
}

void FtpTransferControl::setFreeSpaceProbe(FreeSpaceProbe probe)
{
    freeSpace_ = std::move(probe);
}

void FtpTransferControl::execute(const std::string& url, const std::string& command)
{
    if (running_)
        throw RunError(ErrorNumber::StillExecuting);
    if (!url.empty())
        throw RunError(ErrorNumber::TransferFailed, "obsługiwany jest tylko skonfigurowany serwer");
    begin(parseFtpCommand(command), LocalPath::IgnoringCase);
}

void FtpTransferControl::list(const std::string& remoteFolder)
{
    if (running_)
        throw RunError(ErrorNumber::StillExecuting);
    begin(checkedFtpCommand({FtpCommand::Verb::Dir, remoteFolder, {}}), LocalPath::Exact);
}

void FtpTransferControl::download(const std::string& remoteFile, const std::string& localFile)
{
    if (running_)
        throw RunError(ErrorNumber::StillExecuting);
    begin(checkedFtpCommand({FtpCommand::Verb::Get, remoteFile, localFile}), LocalPath::Exact);
}

void FtpTransferControl::begin(const FtpCommand& command, LocalPath localPath)
{
    const bool listing = command.verb == FtpCommand::Verb::Dir;
    // A web server lists no folders: the probe of a folder asks for the
    // headers of the manifest it holds.
    const bool headOnly = listing && scheme_ == Scheme::Https;
    std::string remotePath = command.remotePath;
    if (headOnly)
        remotePath = (remotePath.empty() || remotePath.back() == '/' ? remotePath : remotePath + "/") +
                     std::string(kManifestFileName);
    const std::string address = urlOf(remotePath, headOnly ? FtpCommand::Verb::Get : command.verb);
    const std::int64_t limit = listing ? -1 : std::exchange(downloadLimit_, -1);

    resetCommand();
    partDownload_.reset();
    const unsigned serial = ++serial_;
    running_ = true;
    remotePath_ = remotePath;
    if (silence_) {
        // The server did not answer a whole time-out: failing again at once
        // tells the user the same, without another wait.
        failureCause_ = silence_->cause;
        finishFailed(silence_->code, silence_->info);
        return;
    }
    TransferJob job = makeJob(serial, address, listing && !headOnly);
    job.headOnly = headOnly;
    if (!listing) {
        try {
            const std::string target = localPath == LocalPath::IgnoringCase
                                           ? mapLocalTarget(command.localPath, programFolder_)
                                           : checkLocalTarget(command.localPath);
            const auto resumable = resumable_.find(command.remotePath);
            job.knownSize = listedSmallSize(address);
            if (parts_ && resumable != resumable_.end()) {
                if (job.knownSize < 0) {
                    const ResumableFile& file = resumable->second;
                    partDownload_ = PartDownload{address, target, file, DownloadLimits{limit, freeSpace_}};
                    startPartAttempt(serial,
                                     parts_->usable(address, file.statedSha256, file.statedSize, unixNow()));
                    waitForLogin(serial);
                    return;
                }
                // Fetched in one go: a part an earlier run kept of it would
                // only wait for its week to pass.
                parts_->remove(address);
            }
            download_ = std::make_shared<SharedDownload>(target);
        } catch (const RunError& error) {
            // Nothing was stored: the command ends as a failed one, the way a
            // transfer that cannot write its file ends.
            finishFailed(CURLE_WRITE_ERROR, error.description());
            return;
        }
        job.download = download_;
        job.limits = DownloadLimits{limit, freeSpace_};
    }
    worker_->start(std::move(job));
    waitForLogin(serial);
}

void FtpTransferControl::waitForLogin(unsigned serial)
{
    // Connect and log in before returning, so that a server out of reach
    // fails this call; the window's events run meanwhile, and a cancel()
    // from one of them ends the wait at once. curl's connect time-out bounds
    // the wait; the guard only covers a time-out that never comes.
    connecting_ = true;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeoutSeconds_) + kConnectGrace;
    for (Clock::time_point now = Clock::now(); isCurrent(serial) && !loggedIn_ && now < deadline; now = Clock::now())
        loop_.processEvents(std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
    connecting_ = false;
    if (isCurrent(serial) && !loggedIn_) {
        worker_->cancel(serial);
        unreachable_ = !greeted_;
        failureCause_ = "Nie można połączyć z " + host_ + ":" + std::to_string(port_) + ": brak odpowiedzi od " +
                        std::to_string(timeoutSeconds_) + " s.";
        finishFailed(CURLE_OPERATION_TIMEDOUT, "przekroczony czas oczekiwania na połączenie z serwerem");
    }
    if (serial == serial_ && unreachable_) {
        // The call fails: no command runs, so the control is idle at once.
        running_ = false;
        throw RunError(ErrorNumber::ServerUnreachable, failureCause_);
    }
}

void FtpTransferControl::cancel()
{
    cancelCommand();
    // The downloads end with a cancel: the part folder goes once empty.
    if (parts_)
        parts_->removeFolderIfEmpty();
}

void FtpTransferControl::cancelCommand()
{
    if (!running_)
        return;
    const unsigned cancelled = serial_++;
    running_ = false;
    if (ended_)
        return;  // it has ended; only the report of its end was on its way
    ended_ = true;
    post(kAlways, TransferState::Disconnecting);
    worker_->cancel(cancelled);
    // A part stays for the next run; a temporary file goes.
    if (download_ && download_->keepable()) {
        download_->keep(true);
        download_.reset();
    }
    dropDownload();
    listing_.clear();
    listingRead_ = 0;
    post(kAlways, TransferState::Disconnected);
}

std::string FtpTransferControl::getChunk(int size, int)
{
    if (size <= 0 || listingRead_ >= listing_.size())
        return {};
    const std::size_t left = listing_.size() - listingRead_;
    std::size_t length = std::min(left, static_cast<std::size_t>(size));
    // No piece splits a letter, unless one letter is more than the piece.
    const std::size_t cut = utf8::boundaryAtOrBefore(std::string_view(listing_).substr(listingRead_), length);
    if (cut > 0)
        length = cut;
    std::string chunk = listing_.substr(listingRead_, length);
    listingRead_ += length;
    return chunk;
}

void FtpTransferControl::onWorkerState(unsigned serial, TransferState state)
{
    if (!isCurrent(serial))
        return;
    if (state == TransferState::Resolving)
        newConnection_ = true;
    else if (state == TransferState::Connected)
        greeted_ = true;
    else if (state == TransferState::Receiving)
        dataSeen_ = true;
    stateChanged_.call(static_cast<int>(state));
}

void FtpTransferControl::onLoggedIn(unsigned serial)
{
    if (isCurrent(serial))
        loggedIn_ = true;
}

void FtpTransferControl::onProgress(unsigned serial, std::int64_t received, std::int64_t total)
{
    if (!isCurrent(serial))
        return;
    received_ = received;
    total_ = total;
    progress_.call(received, total);
}

void FtpTransferControl::onEnded(unsigned serial, const TransferOutcome& outcome)
{
    if (!isCurrent(serial))
        return;
    if (download_) {
        received_ = outcome.received;
        total_ = outcome.total;
        const std::int64_t received = received_;
        const std::int64_t total = total_;
        later([this, serial, received, total] {
            if (serial == serial_)
                progress_.call(received, total);
        });
    } else {
        listing_ = outcome.listing;
        if (outcome.result == CURLE_OK && scheme_ == Scheme::Ftp)
            rememberListedSizes(listing_);
    }
    if (outcome.result == CURLE_OK) {
        finishWell(serial);
        return;
    }
    if (partDownload_ && download_) {
        if (retryPart(serial, outcome))
            return;
        // What arrived stays for the next run, unless the server refused
        // the file or it cannot be used.
        const bool keep = downloadBrokenByNetwork(outcome) || isUnreachable(outcome.result, outcome.connected);
        if (keep) {
            download_->keep(true);
            download_.reset();
        }
    }
    failTransfer(outcome);
}

void FtpTransferControl::post(unsigned serial, TransferState state)
{
    // Queued even for receivers on this thread: a state never interrupts the
    // code that caused it. A state of a command that has been cancelled or
    // replaced by the time it is delivered is dropped.
    const int value = static_cast<int>(state);
    later([this, serial, value] {
        if (serial == kAlways || serial == serial_)
            stateChanged_.call(value);
    });
}

void FtpTransferControl::resetCommand()
{
    ended_ = false;
    loggedIn_ = false;
    unreachable_ = false;
    newConnection_ = false;
    greeted_ = false;
    dataSeen_ = false;
    download_.reset();
    listing_.clear();
    listingRead_ = 0;
    received_ = 0;
    total_ = -1;
    responseCode_ = 0;
    responseInfo_.clear();
    failureCause_.clear();
    endedOverLimit_ = false;
}

TransferJob FtpTransferControl::makeJob(unsigned serial, const std::string& url, bool listing) const
{
    TransferJob job;
    job.serial = serial;
    job.url = url;
    job.listing = listing;
    job.scheme = scheme_;
    job.proxy = proxy_;
    job.user = user_;
    job.password = password_;
    job.tls = tls_;
    job.caInfo = caFile_.empty() ? worker_->defaultCaInfo() : caFile_;
    job.caPath = caFile_.empty() ? worker_->defaultCaPath() : std::string();
    job.timeoutSeconds = timeoutSeconds_;
    return job;
}

void FtpTransferControl::finishWell(unsigned serial)
{
    if (!dataSeen_)
        post(serial, TransferState::Receiving);
    post(serial, TransferState::ResponseReceived);
    if (download_) {
        try {
            download_->commit();
        } catch (const RunError& error) {
            finishFailed(CURLE_WRITE_ERROR, error.description());
            return;
        }
        download_.reset();
    }
    post(serial, TransferState::ResponseCompleted);
    endCommand();
}

void FtpTransferControl::failTransfer(const TransferOutcome& outcome)
{
    FailureFacts facts;
    facts.result = outcome.result;
    facts.replyCode = outcome.replyCode;
    facts.replyText = outcome.replyText;
    facts.curlText = outcome.curlText;
    facts.localError = outcome.localError;
    facts.connected = outcome.connected;
    facts.proxyCode = outcome.proxyCode;
    // A proxy that refuses to carry the connection leaves the server as
    // unreached as one that does not answer.
    unreachable_ = connecting_ && (isUnreachable(outcome.result, outcome.connected) || refusedByProxy(facts));
    endedOverLimit_ = outcome.overLimit;
    const FailureReport report = describeFailure(facts);
    failureCause_ = withoutSecrets(explainFailure(
        facts, FailureContext{host_, port_, tls_, timeoutSeconds_, remotePath_, scheme_,
                              proxy_.used() ? shownProxy(proxy_) : std::string()}));
    if (outcome.result == CURLE_OPERATION_TIMEDOUT && outcome.connected && outcome.localError.empty())
        silence_ = Silence{report.code, report.info, failureCause_};
    finishFailed(report.code, report.info);
}

void FtpTransferControl::finishFailed(int code, const std::string& info)
{
    dropDownload();
    listing_.clear();
    listingRead_ = 0;
    responseCode_ = code;
    responseInfo_ = withoutSecrets(info);
    if (failureCause_.empty())
        failureCause_ = responseInfo_;
    if (unreachable_ && !newConnection_)
        post(serial_, TransferState::Resolving);
    post(serial_, TransferState::Error);
    if (unreachable_)
        ended_ = true;  // execute() throws: no end is reported
    else
        endCommand();
}

void FtpTransferControl::endCommand()
{
    ended_ = true;
    // The control turns idle through the event queue, behind the command's
    // last state: whoever polls stillExecuting() sees it idle only once every
    // state of the command has been delivered.
    const unsigned serial = serial_;
    later([this, serial] {
        if (serial != serial_)
            return;
        running_ = false;
        idle_.call();
    });
}

void FtpTransferControl::dropDownload()
{
    if (download_) {
        download_->drop();
        download_.reset();
    }
}

}  // namespace updater

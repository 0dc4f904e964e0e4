#include "ftp_transfer_control.h"

#include <QMetaObject>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

#include "ftp_command.h"
#include "local_target.h"
#include "partial_download.h"
#include "remote_url.h"
#include "run_error.h"
#include "transfer_failure.h"

namespace updater {

namespace {

// A listing larger than this is no folder of an update server.
constexpr std::size_t kMaxListingBytes = 64 * 1024 * 1024;
constexpr long kReceiveBufferBytes = 512 * 1024;
// Slack on top of curl's own connect time-out before execute() gives up on it.
constexpr std::chrono::seconds kConnectGrace{5};

std::string stringInfo(CURL* easy, CURLINFO info)
{
    char* value = nullptr;
    if (curl_easy_getinfo(easy, info, &value) != CURLE_OK || value == nullptr)
        return {};
    return value;
}

}  // namespace

FtpTransferControl::FtpTransferControl(QObject* parent)
    : QObject(parent), driver_([this](CURL*, CURLcode result) { onTransferDone(result); })
{
    easy_ = curl_easy_init();
    if (easy_ == nullptr)
        throw std::runtime_error("curl_easy_init failed");
    defaultCaInfo_ = stringInfo(easy_, CURLINFO_CAINFO);
    defaultCaPath_ = stringInfo(easy_, CURLINFO_CAPATH);

    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &FtpTransferControl::onData);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &FtpTransferControl::onReplyLine);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_SOCKOPTFUNCTION, &FtpTransferControl::onSocketOpened);
    curl_easy_setopt(easy_, CURLOPT_SOCKOPTDATA, this);
    curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, &FtpTransferControl::onRequestStart);
    curl_easy_setopt(easy_, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(easy_, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(easy_, CURLOPT_TCP_KEEPALIVE, 1L);
    // curl's largest receive buffer: a fast transfer then takes one pass of
    // the event loop, and one write of its file, per half megabyte instead
    // of per 16 KiB.
    curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    // Explicit FTPS: AUTH TLS on the control connection, kept encrypted to
    // the end, with the server's certificate and name always verified.
    curl_easy_setopt(easy_, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
    curl_easy_setopt(easy_, CURLOPT_FTP_SSL_CCC, static_cast<long>(CURLFTPSSL_CCC_NONE));
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
}

FtpTransferControl::~FtpTransferControl()
{
    if (running_ && !ended_)
        driver_.remove(easy_);
    download_.reset();
    curl_easy_cleanup(easy_);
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

void FtpTransferControl::setProgramFolder(const std::string& path)
{
    programFolder_ = path;
}

void FtpTransferControl::execute(const std::string& url, const std::string& command)
{
    if (running_)
        throw RunError(ErrorNumber::StillExecuting);
    if (!url.empty())
        throw RunError(ErrorNumber::TransferFailed, "obsługiwany jest tylko skonfigurowany serwer");
    const FtpCommand parsed = parseFtpCommand(command);
    const std::string address = remoteUrl(host_, port_, encodeRemotePath(parsed.remotePath, parsed.verb));

    resetCommand();
    ++serial_;
    running_ = true;
    if (parsed.verb == FtpCommand::Verb::Get) {
        try {
            download_ = std::make_unique<PartialDownload>(mapLocalTarget(parsed.localPath, programFolder_));
        } catch (const RunError& error) {
            // Nothing was stored: the command ends as a failed one, the way a
            // transfer that cannot write its file ends.
            finishFailed(CURLE_WRITE_ERROR, error.description());
            return;
        }
    }
    configureTransfer(address, parsed.verb == FtpCommand::Verb::Dir);

    connecting_ = true;
    const CURLMcode added = driver_.add(easy_);
    if (added != CURLM_OK) {
        running_ = false;
        connecting_ = false;
        download_.reset();
        throw RunError(ErrorNumber::TransferFailed, curl_multi_strerror(added));
    }
    // Connect and log in before returning, so that a server out of reach
    // fails this call. curl's connect time-out bounds the wait; the deadline
    // only guards against a time-out that never comes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds_) + kConnectGrace;
    const bool settled = driver_.runUntil([this] { return requestStarted_ || ended_; }, deadline);
    connecting_ = false;
    if (!settled) {
        driver_.remove(easy_);
        unreachable_ = !greeted_;
        finishFailed(CURLE_OPERATION_TIMEDOUT, "przekroczony czas oczekiwania na połączenie z serwerem");
    }
    if (unreachable_) {
        // The call fails: no command runs, so the control is idle at once.
        ++serial_;
        running_ = false;
        throw RunError(ErrorNumber::ServerUnreachable, responseInfo_);
    }
}

void FtpTransferControl::cancel()
{
    if (!running_)
        return;
    ++serial_;
    running_ = false;
    if (ended_)
        return;  // it has ended; only the report of its end was on its way
    ended_ = true;
    post(TransferState::Disconnecting);
    // Taking out a transfer that has not ended closes its connection.
    driver_.remove(easy_);
    download_.reset();
    listing_.clear();
    post(TransferState::Disconnected);
}

std::string FtpTransferControl::getChunk(int size, int)
{
    if (size <= 0 || listingRead_ >= listing_.size())
        return {};
    const std::size_t left = listing_.size() - listingRead_;
    std::size_t length = std::min(left, static_cast<std::size_t>(size));
    // Cut before a UTF-8 continuation byte, so that no piece splits a letter.
    std::size_t cut = length;
    while (cut > 0 && cut < left && (static_cast<unsigned char>(listing_[listingRead_ + cut]) & 0xC0) == 0x80)
        --cut;
    if (cut > 0)
        length = cut;
    std::string chunk = listing_.substr(listingRead_, length);
    listingRead_ += length;
    return chunk;
}

void FtpTransferControl::post(TransferState state)
{
    // Queued even for receivers on this thread: a state never interrupts the
    // code that caused it.
    const int value = static_cast<int>(state);
    QMetaObject::invokeMethod(this, [this, value] { emit stateChanged(value); }, Qt::QueuedConnection);
}

void FtpTransferControl::resetCommand()
{
    ended_ = false;
    unreachable_ = false;
    newConnection_ = false;
    greeted_ = false;
    requestStarted_ = false;
    transferOpened_ = false;
    dataSeen_ = false;
    replyCode_ = 0;
    replyText_.clear();
    localError_.clear();
    download_.reset();
    listing_.clear();
    listingRead_ = 0;
    responseCode_ = 0;
    responseInfo_.clear();
    errorBuffer_[0] = '\0';
}

void FtpTransferControl::configureTransfer(const std::string& address, bool listing)
{
    curl_easy_setopt(easy_, CURLOPT_URL, address.c_str());
    // The account goes in options, never in the URL, so that no error text
    // of curl's can show the password.
    curl_easy_setopt(easy_, CURLOPT_USERNAME, user_.c_str());
    curl_easy_setopt(easy_, CURLOPT_PASSWORD, password_.c_str());
    curl_easy_setopt(easy_, CURLOPT_TRANSFERTEXT, listing ? 1L : 0L);

    long useSsl = CURLUSESSL_TRY;
    if (tls_ == TlsMode::Off)
        useSsl = CURLUSESSL_NONE;
    else if (tls_ == TlsMode::Require)
        useSsl = CURLUSESSL_ALL;
    curl_easy_setopt(easy_, CURLOPT_USE_SSL, useSsl);
    if (!caFile_.empty()) {
        curl_easy_setopt(easy_, CURLOPT_CAINFO, caFile_.c_str());
        curl_easy_setopt(easy_, CURLOPT_CAPATH, nullptr);
    } else {
        curl_easy_setopt(easy_, CURLOPT_CAINFO, defaultCaInfo_.empty() ? nullptr : defaultCaInfo_.c_str());
        curl_easy_setopt(easy_, CURLOPT_CAPATH, defaultCaPath_.empty() ? nullptr : defaultCaPath_.c_str());
    }

    // The time-out is a time without progress, never a limit on a whole
    // transfer: connecting and logging in, each server reply, and the data
    // flow (under one byte per second for that long) are bounded separately.
    const long seconds = timeoutSeconds_;
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT, seconds);
    curl_easy_setopt(easy_, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, seconds);
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT, 0L);
}

std::size_t FtpTransferControl::onData(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* control = static_cast<FtpTransferControl*>(self);
    const std::size_t bytes = size * count;
    if (!control->dataSeen_) {
        control->dataSeen_ = true;
        control->post(TransferState::Receiving);
    }
    if (control->download_) {
        if (!control->download_->write(data, bytes)) {
            control->localError_ = control->download_->errorText();
            return 0;
        }
        return bytes;
    }
    if (control->listing_.size() + bytes > kMaxListingBytes) {
        control->localError_ = "lista plików przekracza " + std::to_string(kMaxListingBytes) + " bajtów";
        return 0;
    }
    control->listing_.append(data, bytes);
    return bytes;
}

std::size_t FtpTransferControl::onReplyLine(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* control = static_cast<FtpTransferControl*>(self);
    const std::size_t bytes = size * count;
    std::string line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    const bool final = line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
                       std::isdigit(static_cast<unsigned char>(line[1])) &&
                       std::isdigit(static_cast<unsigned char>(line[2])) && (line.size() == 3 || line[3] == ' ');
    if (!final)
        return bytes;
    control->replyCode_ = std::stoi(line.substr(0, 3));
    control->replyText_ = line.size() > 4 ? line.substr(4) : std::string();
    if (control->newConnection_ && !control->greeted_) {
        control->greeted_ = true;
        control->post(TransferState::Connected);
    }
    if ((control->replyCode_ == 125 || control->replyCode_ == 150) && !control->transferOpened_) {
        control->transferOpened_ = true;
        control->post(TransferState::RequestSent);
    }
    return bytes;
}

int FtpTransferControl::onSocketOpened(void* self, curl_socket_t, curlsocktype)
{
    auto* control = static_cast<FtpTransferControl*>(self);
    // Before the request starts, a socket can only be a new control
    // connection; later ones carry data.
    if (!control->requestStarted_ && !control->newConnection_) {
        control->newConnection_ = true;
        control->post(TransferState::Resolving);
        control->post(TransferState::Resolved);
        control->post(TransferState::Connecting);
    }
    return CURL_SOCKOPT_OK;
}

int FtpTransferControl::onRequestStart(void* self, char*, char*, int, int)
{
    auto* control = static_cast<FtpTransferControl*>(self);
    control->requestStarted_ = true;
    control->post(TransferState::Requesting);
    return CURL_PREREQFUNC_OK;
}

void FtpTransferControl::onTransferDone(CURLcode result)
{
    driver_.remove(easy_);
    if (result == CURLE_OK)
        finishWell();
    else
        failTransfer(result);
}

void FtpTransferControl::finishWell()
{
    if (!dataSeen_)
        post(TransferState::Receiving);
    post(TransferState::ResponseReceived);
    if (download_) {
        try {
            download_->commit();
        } catch (const RunError& error) {
            finishFailed(CURLE_WRITE_ERROR, error.description());
            return;
        }
        download_.reset();
    }
    post(TransferState::ResponseCompleted);
    endCommand();
}

void FtpTransferControl::failTransfer(CURLcode result)
{
    FailureFacts facts;
    facts.result = result;
    facts.replyCode = replyCode_;
    facts.replyText = replyText_;
    facts.curlText = errorBuffer_;
    facts.localError = localError_;
    curl_off_t connectTime = 0;
    curl_easy_getinfo(easy_, CURLINFO_CONNECT_TIME_T, &connectTime);
    facts.connected = greeted_ || connectTime > 0;
    unreachable_ = connecting_ && isUnreachable(result, facts.connected);
    const FailureReport report = describeFailure(facts);
    finishFailed(report.code, report.info);
}

void FtpTransferControl::finishFailed(int code, const std::string& info)
{
    download_.reset();
    listing_.clear();
    listingRead_ = 0;
    responseCode_ = code;
    responseInfo_ = withoutSecret(info, password_);
    if (unreachable_ && !newConnection_)
        post(TransferState::Resolving);
    post(TransferState::Error);
    endCommand();
}

void FtpTransferControl::endCommand()
{
    ended_ = true;
    // The control turns idle through the event queue, behind the command's
    // last state: whoever polls stillExecuting() sees it idle only once every
    // state of the command has been delivered.
    const unsigned serial = serial_;
    QMetaObject::invokeMethod(
        this,
        [this, serial] {
            if (serial != serial_)
                return;
            running_ = false;
            emit idle();
        },
        Qt::QueuedConnection);
}

}  // namespace updater

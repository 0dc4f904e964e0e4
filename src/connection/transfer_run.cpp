#include "transfer_run.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "shared_download.h"

namespace updater {

namespace {

// A listing larger than this is no folder of an update server.
constexpr std::size_t kMaxListingBytes = 64 * 1024 * 1024;
constexpr long kReceiveBufferBytes = 512 * 1024;
// Progress of a download is reported at most this often.
constexpr std::chrono::milliseconds kProgressPeriod{100};
// A web server may send the client on this often (to HTTPS only).
constexpr long kMaxRedirects = 3;

}  // namespace

TransferRun::TransferRun(TransferJob job, TransferReports& reports, char* errorBuffer)
    : job_(std::move(job)), reports_(reports), errorBuffer_(errorBuffer)
{
    errorBuffer_[0] = '\0';
    if (job_.continues) {
        received_ = job_.continues->length;
        total_ = job_.continues->size;
    } else if (job_.knownSize >= 0) {
        // The size known beforehand stands for the server's answer to SIZE:
        // the progress and the checks of an announced size use it.
        total_ = job_.knownSize;
    }
}

TransferRun::~TransferRun()
{
    curl_slist_free_all(headers_);
}

void TransferRun::prepareHandle(CURL* easy)
{
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A transfer taken out while its host name is being looked up must not
    // wait for the lookup to end.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TransferRun::onData);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &TransferRun::onReplyLine);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &TransferRun::onSocketOpened);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &TransferRun::onRequestStart);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &TransferRun::onProgress);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    // curl's largest receive buffer: a fast transfer then takes one write of
    // its file per half megabyte instead of per 16 KiB.
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    // Explicit FTPS: AUTH TLS on the control connection, kept encrypted to
    // the end, with the server's certificate and name always verified.
    curl_easy_setopt(easy, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
    curl_easy_setopt(easy, CURLOPT_FTP_SSL_CCC, static_cast<long>(CURLFTPSSL_CCC_NONE));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // A proxy's own reply to CONNECT is no reply of the server's.
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
}

void TransferRun::configure(CURL* easy)
{
    for (const CURLoption data : {CURLOPT_WRITEDATA, CURLOPT_HEADERDATA, CURLOPT_SOCKOPTDATA, CURLOPT_PREREQDATA,
                                  CURLOPT_XFERINFODATA})
        curl_easy_setopt(easy, data, this);
    curl_easy_setopt(easy, CURLOPT_URL, job_.url.c_str());
    configureProxy(easy);
    if (job_.scheme == Scheme::Https)
        configureHttps(easy);
    else
        configureFtp(easy);
    configurePart(easy);
    curl_easy_setopt(easy, CURLOPT_CAINFO, job_.caInfo.empty() ? nullptr : job_.caInfo.c_str());
    curl_easy_setopt(easy, CURLOPT_CAPATH, job_.caPath.empty() ? nullptr : job_.caPath.c_str());
    // Without a CA file of its own, and none that curl was built with (on
    // Windows), the system's trusted certificates decide: Windows' store.
    const bool systemStore = job_.caInfo.empty() && job_.caPath.empty();
    curl_easy_setopt(easy, CURLOPT_SSL_OPTIONS, systemStore ? static_cast<long>(CURLSSLOPT_NATIVE_CA) : 0L);

    // The time-out is a time without progress, never a limit on a whole
    // transfer: connecting and logging in, each server reply, and the data
    // flow (under one byte per second for that long) are bounded separately.
    const long seconds = job_.timeoutSeconds;
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, seconds);
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, seconds);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, 0L);
}

void TransferRun::configureProxy(CURL* easy)
{
    // The proxy was chosen with the settings (the system's variables
    // included): "" keeps curl from reading the variables again.
    const std::string address = proxyAddress(job_.proxy);
    curl_easy_setopt(easy, CURLOPT_PROXY, address.c_str());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    // Every connection, FTP's control and data connections too, goes
    // through a CONNECT tunnel: the proxy carries bytes, never FTP itself.
    curl_easy_setopt(easy, CURLOPT_HTTPPROXYTUNNEL, job_.proxy.kind == ProxySetting::Kind::Http ? 1L : 0L);
    // The login goes in options, never in the proxy's URL, so that no error
    // text of curl's can show it.
    const bool login = job_.proxy.used() && !job_.proxy.user.empty();
    curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, login ? job_.proxy.user.c_str() : nullptr);
    curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, login ? job_.proxy.password.c_str() : nullptr);
    curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(easy, CURLOPT_SOCKS5_AUTH, static_cast<long>(login ? CURLAUTH_BASIC : CURLAUTH_NONE));
}

void TransferRun::configurePart(CURL* easy)
{
    easy_ = easy;
    const bool part = job_.download && job_.download->keepable();
    const std::int64_t offset = part && job_.continues ? job_.continues->length : 0;
    // FTP: MDTM before the transfer, for the part's record and its proof.
    curl_easy_setopt(easy, CURLOPT_FILETIME, part && job_.scheme == Scheme::Ftp ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE,
                     static_cast<curl_off_t>(job_.scheme == Scheme::Ftp ? offset : 0));
    std::string range;
    if (offset > 0 && job_.scheme == Scheme::Https) {
        // The rest of the file, if the server still has the one the part
        // was begun from; the whole file (200) otherwise.
        range = std::to_string(offset) + "-";
        const std::string& validator =
            !job_.continues->etag.empty() ? job_.continues->etag : job_.continues->lastModified;
        headers_ = curl_slist_append(headers_, ("If-Range: " + validator).c_str());
    }
    curl_easy_setopt(easy, CURLOPT_RANGE, range.empty() ? nullptr : range.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers_);
}

bool TransferRun::stalePart(const std::string& why)
{
    partStale_ = true;
    localError_ = why;
    return false;
}

std::optional<PartRecord> TransferRun::freshRecord()
{
    PartRecord record = job_.fresh;
    if (job_.scheme == Scheme::Https) {
        record.size = contentLength_;
        // A weak ETag proves nothing about the bytes.
        if (etag_.size() >= 2 && etag_.front() == '"' && etag_.back() == '"')
            record.etag = etag_;
        record.lastModified = lastModified_;
        if (record.etag.empty() && record.lastModified.empty())
            return std::nullopt;
    } else {
        curl_off_t modified = -1;
        if (curl_easy_getinfo(easy_, CURLINFO_FILETIME_T, &modified) != CURLE_OK || modified < 0 ||
            ftpSizeReplies_ < 2)
            return std::nullopt;
        record.modified = static_cast<std::int64_t>(modified);
        record.size = -1;
        std::int64_t size = 0;
        const char* end = ftpSizeText_.data() + ftpSizeText_.size();
        if (std::from_chars(ftpSizeText_.data(), end, size).ptr == end && !ftpSizeText_.empty())
            record.size = size;
    }
    if (record.size <= 0)
        return std::nullopt;
    return record;
}

bool TransferRun::decidePart()
{
    partDecided_ = true;
    std::optional<PartRecord> record;
    std::int64_t offset = 0;
    const std::optional<PartRecord>& part = job_.continues;
    if (job_.scheme == Scheme::Https && part && replyCode_ == 206) {
        // "bytes <first>-<last>/<size>": exactly the rest of this file.
        const std::string expected = "bytes " + std::to_string(part->length) + "-" +
                                     std::to_string(part->size - 1) + "/" + std::to_string(part->size);
        if (contentRange_ != expected)
            return stalePart("serwer przysłał inny fragment pliku niż brakujący (" + contentRange_ + ")");
        record = part;
        offset = part->length;
    } else if (job_.scheme == Scheme::Ftp && part) {
        const std::optional<PartRecord> now = freshRecord();
        if (!now || now->size != part->size || now->modified != part->modified)
            return stalePart("plik na serwerze zmienił się od początku pobierania");
        record = part;
        offset = part->length;
    } else {
        // The whole file: over HTTPS also when If-Range found it changed.
        record = freshRecord();
        received_ = 0;
        total_ = job_.scheme == Scheme::Https ? contentLength_ : total_;
    }
    std::string error;
    if (!job_.download->beginPart(std::move(record), offset, error)) {
        localError_ = error;
        return false;
    }
    return true;
}

void TransferRun::configureFtp(CURL* easy)
{
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
    // The account goes in options, never in the URL, so that no error text
    // of curl's can show the password.
    curl_easy_setopt(easy, CURLOPT_USERNAME, job_.user.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, job_.password.c_str());
    curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, job_.listing ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_NOBODY, 0L);
    // Without SIZE before RETR for a file whose size is known already: one
    // request less.
    curl_easy_setopt(easy, CURLOPT_IGNORE_CONTENT_LENGTH, job_.knownSize >= 0 ? 1L : 0L);

    long useSsl = CURLUSESSL_TRY;
    if (job_.tls == TlsMode::Off)
        useSsl = CURLUSESSL_NONE;
    else if (job_.tls == TlsMode::Require)
        useSsl = CURLUSESSL_ALL;
    curl_easy_setopt(easy, CURLOPT_USE_SSL, useSsl);
}

void TransferRun::configureHttps(CURL* easy)
{
    curl_easy_setopt(easy, CURLOPT_IGNORE_CONTENT_LENGTH, 0L);
    // Only ever HTTPS, redirects included: the password goes as Basic
    // authentication, which only TLS keeps secret.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    // Never to another host than the one configured (curl's default, kept
    // plain here): a redirect elsewhere gets no password.
    curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    const bool account = !job_.user.empty();
    curl_easy_setopt(easy, CURLOPT_USERNAME, account ? job_.user.c_str() : nullptr);
    curl_easy_setopt(easy, CURLOPT_PASSWORD, account ? job_.password.c_str() : nullptr);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "updater");
    if (job_.headOnly) {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
}

void TransferRun::finish(CURL* easy, CURLcode result)
{
    TransferOutcome outcome;
    outcome.result = result;
    outcome.replyCode = replyCode_;
    outcome.replyText = replyText_;
    long status = 0;
    if (job_.scheme == Scheme::Https && curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
        status != 0 && status != replyCode_) {
        outcome.replyCode = static_cast<int>(status);
        outcome.replyText.clear();
    }
    outcome.curlText = errorBuffer_;
    outcome.localError = localError_;
    curl_off_t connectTime = 0;
    curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connectTime);
    outcome.connected = greeted_ || connectTime > 0;
    long connectCode = 0;
    if (curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connectCode) == CURLE_OK)
        outcome.proxyCode = static_cast<int>(connectCode);
    outcome.listing = std::move(listing_);
    outcome.received = received_;
    outcome.dataSeen = dataSeen_;
    outcome.total = total_;
    outcome.overLimit = overLimit_;
    // A server that says the part is the whole file, or that it has less,
    // serves another file than the part was begun from.
    const bool part = job_.download && job_.download->keepable() && job_.continues;
    if (part && ((result == CURLE_OK && !partDecided_) || result == CURLE_BAD_DOWNLOAD_RESUME ||
                 (result == CURLE_HTTP_RETURNED_ERROR && replyCode_ == 416))) {
        partStale_ = true;
        outcome.result = CURLE_WRITE_ERROR;
    }
    // Without SIZE curl cannot tell a data connection closed early from the
    // file's end; the size known beforehand can.
    if (result == CURLE_OK && job_.download && received_ < job_.knownSize) {
        outcome.result = CURLE_PARTIAL_FILE;
        outcome.curlText =
            "transfer closed with " + std::to_string(job_.knownSize - received_) + " bytes remaining to read";
    }
    outcome.partStale = partStale_;
    reports_.ended(job_.serial, std::move(outcome));
}

void TransferRun::failToStart(const std::string& why)
{
    TransferOutcome outcome;
    outcome.result = CURLE_FAILED_INIT;
    outcome.curlText = why;
    reports_.ended(job_.serial, std::move(outcome));
}

bool TransferRun::refuse(std::string why)
{
    if (why.empty())
        return false;
    localError_ = std::move(why);
    return true;
}

bool TransferRun::announcedSizeRefused()
{
    if (sizeChecked_ || total_ < 0 || !job_.download)
        return false;
    sizeChecked_ = true;
    overLimit_ = job_.limits.maxBytes >= 0 && total_ > job_.limits.maxBytes;
    return refuse(refusalOfAnnouncedSize(total_, job_.limits, job_.download->targetPath()));
}

std::size_t TransferRun::onData(char* data, std::size_t size, std::size_t count, void* self)
{
    return static_cast<TransferRun*>(self)->takeData(data, size * count);
}

std::size_t TransferRun::takeData(const char* data, std::size_t bytes)
{
    if (!dataSeen_) {
        dataSeen_ = true;
        // A file that arrives within one period reports its progress only
        // once, at its end.
        lastProgress_ = std::chrono::steady_clock::now();
        report(TransferState::Receiving);
    }
    if (job_.download)
        return takeDownload(data, bytes);
    if (listing_.size() + bytes > kMaxListingBytes) {
        localError_ = "lista plików przekracza " + std::to_string(kMaxListingBytes) + " bajtów";
        return 0;
    }
    listing_.append(data, bytes);
    return bytes;
}

std::size_t TransferRun::takeDownload(const char* data, std::size_t bytes)
{
    if (!partDecided_ && job_.download->keepable() && !decidePart())
        return 0;
    // Returning less than was given stops the transfer (CURLE_WRITE_ERROR).
    if (announcedSizeRefused())
        return 0;
    const auto after = received_ + static_cast<std::int64_t>(bytes);
    if (refuse(refusalOfReceivedSize(after, job_.limits, job_.download->targetPath()))) {
        overLimit_ = true;
        return 0;
    }
    std::string error;
    if (!job_.download->write(data, bytes, error)) {
        localError_ = error;
        return 0;
    }
    received_ = after;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastProgress_ >= kProgressPeriod) {
        lastProgress_ = now;
        reports_.progressed(job_.serial, received_, total_);
    }
    return bytes;
}

int TransferRun::onProgress(void* self, curl_off_t downloadTotal, curl_off_t, curl_off_t, curl_off_t)
{
    auto* run = static_cast<TransferRun*>(self);
    // curl knows the size from the SIZE reply (or the 150 reply) before the
    // first data arrives: a file too large is refused before a byte is
    // written. 0 means the size is not known; the length of an HTTP error
    // page or of a redirect is not the file's.
    if (downloadTotal > 0 && !run->job_.continues &&
        (run->job_.scheme != Scheme::Https || (run->replyCode_ >= 200 && run->replyCode_ < 300)))
        run->total_ = downloadTotal;
    return run->announcedSizeRefused() ? 1 : 0;
}

std::size_t TransferRun::onReplyLine(char* data, std::size_t size, std::size_t count, void* self)
{
    const std::size_t bytes = size * count;
    static_cast<TransferRun*>(self)->takeReplyLine(std::string(data, bytes));
    return bytes;
}

void TransferRun::takeReplyLine(std::string line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (job_.scheme == Scheme::Https) {
        takeHeaderLine(line);
        return;
    }
    const bool final = line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
                       std::isdigit(static_cast<unsigned char>(line[1])) &&
                       std::isdigit(static_cast<unsigned char>(line[2])) && (line.size() == 3 || line[3] == ' ');
    if (!final)
        return;
    replyCode_ = std::stoi(line.substr(0, 3));
    replyText_ = line.size() > 4 ? line.substr(4) : std::string();
    if (replyCode_ == 213 && ++ftpSizeReplies_ == 2)
        ftpSizeText_ = replyText_;
    if (newConnection_ && !greeted_) {
        greeted_ = true;
        report(TransferState::Connected);
    }
    if ((replyCode_ == 125 || replyCode_ == 150) && !transferOpened_) {
        transferOpened_ = true;
        report(TransferState::RequestSent);
    }
}

void TransferRun::takeHeaderLine(const std::string& line)
{
    // "HTTP/1.1 404 Not Found", "HTTP/2 200": a status line opens each
    // response (a redirect's too); the rest are header fields.
    if (line.rfind("HTTP/", 0) != 0) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            return;
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
        std::string value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.erase(value.begin());
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
        if (name == "etag")
            etag_ = value;
        else if (name == "last-modified")
            lastModified_ = value;
        else if (name == "content-range")
            contentRange_ = value;
        else if (name == "content-length") {
            std::int64_t length = -1;
            const char* end = value.data() + value.size();
            if (value.empty() || std::from_chars(value.data(), end, length).ptr != end)
                length = -1;
            contentLength_ = length;
        }
        return;
    }
    etag_.clear();
    lastModified_.clear();
    contentRange_.clear();
    contentLength_ = -1;
    const std::size_t codeStart = line.find(' ');
    if (codeStart == std::string::npos || line.size() < codeStart + 4)
        return;
    const std::string code = line.substr(codeStart + 1, 3);
    if (!std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return;
    replyCode_ = std::stoi(code);
    replyText_ = line.size() > codeStart + 5 ? line.substr(codeStart + 5) : std::string();
    if (!transferOpened_) {
        transferOpened_ = true;
        report(TransferState::RequestSent);
    }
}

int TransferRun::onSocketOpened(void* self, curl_socket_t, curlsocktype)
{
    auto* run = static_cast<TransferRun*>(self);
    // Before the request starts, a socket can only be a new control
    // connection; later ones carry data.
    if (!run->requestStarted_ && !run->newConnection_) {
        run->newConnection_ = true;
        run->report(TransferState::Resolving);
        run->report(TransferState::Resolved);
        run->report(TransferState::Connecting);
    }
    return CURL_SOCKOPT_OK;
}

int TransferRun::onRequestStart(void* self, char*, char*, int, int)
{
    auto* run = static_cast<TransferRun*>(self);
    // A redirect's request is part of the same command.
    if (run->requestStarted_)
        return CURL_PREREQFUNC_OK;
    run->requestStarted_ = true;
    // A web server greets nobody: the connection is made (TLS included)
    // when the request is about to go.
    if (run->job_.scheme == Scheme::Https && run->newConnection_ && !run->greeted_) {
        run->greeted_ = true;
        run->report(TransferState::Connected);
    }
    run->report(TransferState::Requesting);
    run->reports_.loggedIn(run->job_.serial);
    return CURL_PREREQFUNC_OK;
}

}  // namespace updater

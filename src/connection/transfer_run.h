#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "transfer_job.h"

namespace updater {

// One command on the transfer worker's thread: the options it sets on the
// easy handle, curl's callbacks while it runs (states, the reply lines, the
// data with its limits and progress) and its outcome. Lives from the start
// of the command until curl has finished it or it is taken out.
class TransferRun {
public:
    // `errorBuffer` is the easy handle's CURLOPT_ERRORBUFFER, cleared here.
    TransferRun(TransferJob job, TransferReports& reports, char* errorBuffer);
    ~TransferRun();

    TransferRun(const TransferRun&) = delete;
    TransferRun& operator=(const TransferRun&) = delete;

    // Sets the callbacks, and the options that stay the same for every
    // command, once on a fresh easy handle.
    static void prepareHandle(CURL* easy);

    unsigned serial() const { return job_.serial; }

    // Whether data has arrived: curl then watches the data connection.
    bool dataFlowing() const { return dataSeen_; }

    // Sets this command's options on the easy handle, before it is added.
    void configure(CURL* easy);

    // Reports the end of the command that curl has finished with `result`;
    // call outside curl's callbacks, once.
    void finish(CURL* easy, CURLcode result);

    // Reports the end of a command that could not be started.
    void failToStart(const std::string& why);

private:
    static std::size_t onData(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onReplyLine(char* data, std::size_t size, std::size_t count, void* self);
    static int onSocketOpened(void* self, curl_socket_t socket, curlsocktype purpose);
    static int onRequestStart(void* self, char* primaryIp, char* localIp, int primaryPort, int localPort);
    static int onProgress(void* self, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t, curl_off_t);

    std::size_t takeData(const char* data, std::size_t bytes);
    std::size_t takeDownload(const char* data, std::size_t bytes);
    void configureProxy(CURL* easy);
    void configureFtp(CURL* easy);
    void configureHttps(CURL* easy);
    void takeReplyLine(std::string line);
    void takeHeaderLine(const std::string& line);
    void configurePart(CURL* easy);
    // At the first data of a GET into a part: whether the server sends the
    // file the part was begun from (then it continues), or a whole file
    // (then it begins afresh, with a record when it can be proved later).
    bool decidePart();
    bool stalePart(const std::string& why);
    std::optional<PartRecord> freshRecord();
    bool refuse(std::string why);
    bool announcedSizeRefused();
    void report(TransferState state) { reports_.stateReached(job_.serial, state); }

    TransferJob job_;
    TransferReports& reports_;
    char* errorBuffer_;

    bool newConnection_ = false;   // curl opened a control connection
    bool greeted_ = false;
    bool requestStarted_ = false;
    bool transferOpened_ = false;
    bool dataSeen_ = false;
    int replyCode_ = 0;
    std::string replyText_;
    std::string localError_;
    std::string listing_;
    std::int64_t received_ = 0;
    std::int64_t total_ = -1;
    bool sizeChecked_ = false;
    bool overLimit_ = false;       // stopped for growing past the cap
    std::chrono::steady_clock::time_point lastProgress_{};

    // A GET into a part.
    CURL* easy_ = nullptr;
    curl_slist* headers_ = nullptr;  // If-Range, owned
    bool partDecided_ = false;
    bool partStale_ = false;
    int ftpSizeReplies_ = 0;         // 213 replies: MDTM's first, then SIZE's
    std::string ftpSizeText_;
    std::string etag_;               // of the final HTTP response
    std::string lastModified_;
    std::string contentRange_;
    std::int64_t contentLength_ = -1;
};

}  // namespace updater

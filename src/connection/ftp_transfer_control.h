#pragma once

#include <curl/curl.h>

#include <QObject>

#include <memory>
#include <string>

#include "connection_setup.h"
#include "curl_qt_driver.h"
#include "response_source.h"
#include "transfer_control.h"
#include "transfer_state.h"

namespace updater {

class PartialDownload;

// The FTP client of the updater window (its transfer control), on libcurl's
// multi interface driven by the Qt event loop of the thread that owns it.
//
// One command at a time: "DIR <folder>" lists a remote folder (the listing is
// then handed out by getChunk), "GET <remote> \"<local path>\"" stores a
// remote file at a local path. A command runs in the background; its states
// reach receivers of stateChanged only through the event queue. The login is
// kept and reused by every later command against the same server.
//
// States of a command: 1, 2 and 3 when a new connection is made (curl opens
// its socket), 4 when the server greets, 5 once logged in (or the kept
// connection is taken up) and the command's requests go out, 6 when the
// server opens the data transfer, 7 with the first data, 8 when the transfer
// has ended well, 12 once the command has fully ended. 11 on failure (see
// responseCode and responseInfo); 9 and 10 when a running command is
// cancelled and its connection closed.
class FtpTransferControl : public QObject, public TransferControl, public ResponseSource, public ConnectionSetup {
    Q_OBJECT

public:
    // Throws std::runtime_error when libcurl cannot be set up.
    explicit FtpTransferControl(QObject* parent = nullptr);
    ~FtpTransferControl() override;

    // ConnectionSetup. Settings take effect with the next command.
    void setRequestTimeout(int seconds) override;
    void setRemoteHost(const std::string& host) override;
    void setUserName(const std::string& user) override;
    void setPassword(const std::string& password) override;
    void setRemotePort(int port) override;
    void setTlsMode(TlsMode mode) override;
    void setCaFile(const std::string& path) override;

    // The real program folder: a GET's local path whose start equals it
    // without regard to case is stored under the folder as spelt on disk.
    void setProgramFolder(const std::string& path);

    // The time without progress after which a command fails, in seconds.
    int requestTimeout() const { return timeoutSeconds_; }

    // Starts a command and returns once it runs. When no connection is live,
    // it first connects and logs in, bounded by the time-out. Throws RunError:
    // StillExecuting while a command runs; TransferFailed for a text that is
    // no command or a URL other than the configured server; ServerUnreachable
    // when the host is unknown, refuses the connection or the connection
    // times out. Any other failure (login refused, TLS refused, a missing
    // remote file, a local folder that does not exist) ends the command in
    // state 11 instead.
    void execute(const std::string& url, const std::string& command) override;

    // Stops the running command at once: the connection is closed, a GET's
    // partial file removed. Harmless when idle.
    void cancel() override;

    // True from execute() until the command has fully ended (a GET's file is
    // in place). The end is reported through the event queue right behind
    // the command's last state, so a poll that finds the control idle comes
    // after every state of the command has reached its receivers. False at
    // once after cancel() and after an execute() that threw.
    bool stillExecuting() const override { return running_; }

    // ResponseSource.
    int responseCode() const override { return responseCode_; }
    std::string responseInfo() const override { return responseInfo_; }
    std::string getChunk(int size, int dataType) override;

signals:
    // A new state of the running command; always delivered through the
    // event queue of the control's thread.
    void stateChanged(int state);
    // The command has fully ended: stillExecuting() has just turned false.
    // Delivered through the event queue, after the command's last state.
    void idle();

private:
    static std::size_t onData(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onReplyLine(char* data, std::size_t size, std::size_t count, void* self);
    static int onSocketOpened(void* self, curl_socket_t socket, curlsocktype purpose);
    static int onRequestStart(void* self, char* primaryIp, char* localIp, int primaryPort, int localPort);

    void post(TransferState state);
    void resetCommand();
    void configureTransfer(const std::string& remotePath, bool listing);
    void onTransferDone(CURLcode result);
    void finishWell();
    void finishFailed(int code, const std::string& info);
    void endCommand();
    void failTransfer(CURLcode result);

    // Settings.
    std::string host_;
    int port_ = 21;
    std::string user_;
    std::string password_;
    TlsMode tls_ = TlsMode::Try;
    std::string caFile_;
    int timeoutSeconds_ = 60;
    std::string programFolder_;

    // The running command.
    bool running_ = false;
    bool ended_ = false;            // the transfer is over; running_ clears through the queue
    unsigned serial_ = 0;           // tells a stale end report from the current command's
    bool connecting_ = false;       // inside execute(), before the login
    bool unreachable_ = false;
    bool newConnection_ = false;    // curl opened a control connection
    bool greeted_ = false;
    bool requestStarted_ = false;
    bool transferOpened_ = false;
    bool dataSeen_ = false;
    int replyCode_ = 0;             // the last complete server reply
    std::string replyText_;
    std::string localError_;
    std::unique_ptr<PartialDownload> download_;
    std::string listing_;
    std::size_t listingRead_ = 0;

    int responseCode_ = 0;
    std::string responseInfo_;

    char errorBuffer_[CURL_ERROR_SIZE] = {};
    std::string defaultCaInfo_;
    std::string defaultCaPath_;
    CurlQtDriver driver_;
    CURL* easy_ = nullptr;
};

}  // namespace updater

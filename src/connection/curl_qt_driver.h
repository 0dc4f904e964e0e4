#pragma once

#include <curl/curl.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>

namespace updater {

// Drives one libcurl multi handle from the Qt event loop of its thread: a
// read and a write QSocketNotifier for every socket curl watches, and one
// single-shot QTimer for curl's time-outs. Finished transfers are collected
// after every call into curl and reported to the owner.
class CurlQtDriver : public QObject {
public:
    // Called for each finished transfer with curl's result, outside any curl
    // callback, so the handler may call curl (remove the handle, add another).
    using DoneHandler = std::function<void(CURL* easy, CURLcode result)>;

    // Throws std::runtime_error when curl cannot make a multi handle.
    explicit CurlQtDriver(DoneHandler onDone, QObject* parent = nullptr);
    ~CurlQtDriver() override;

    CurlQtDriver(const CurlQtDriver&) = delete;
    CurlQtDriver& operator=(const CurlQtDriver&) = delete;

    // Starts a transfer. Returns curl's error code (CURLM_OK on success).
    CURLMcode add(CURL* easy);
    // Takes a transfer out, stopping it when it still runs; harmless for a
    // handle that was not added.
    void remove(CURL* easy);

    // Runs the transfers on this thread without handing control to Qt:
    // sleeps in poll() on curl's sockets and time-outs until `done` holds or
    // the deadline has passed. Returns whether `done` held.
    bool runUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline);

private:
    struct Watch {
        int what = CURL_POLL_NONE;
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* self, void* socketData);
    static int onTimer(CURLM* multi, long timeoutMs, void* self);

    void watch(curl_socket_t socket, int what);
    void forget(curl_socket_t socket);
    void setTimer(long timeoutMs);
    void act(curl_socket_t socket, int events);
    void collectFinished();

    DoneHandler onDone_;
    CURLM* multi_ = nullptr;
    std::map<curl_socket_t, Watch> sockets_;
    QTimer timer_;
    // When curl wants its time-out action; max() while none is due.
    std::chrono::steady_clock::time_point timerDue_ = std::chrono::steady_clock::time_point::max();
};

}  // namespace updater

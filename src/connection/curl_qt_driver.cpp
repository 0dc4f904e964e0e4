#include "curl_qt_driver.h"

#include <poll.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace updater {

using Clock = std::chrono::steady_clock;

CurlQtDriver::CurlQtDriver(DoneHandler onDone, QObject* parent) : QObject(parent), onDone_(std::move(onDone))
{
    multi_ = curl_multi_init();
    if (multi_ == nullptr)
        throw std::runtime_error("curl_multi_init failed");
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlQtDriver::onSocket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlQtDriver::onTimer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);

    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        timerDue_ = Clock::time_point::max();
        act(CURL_SOCKET_TIMEOUT, 0);
    });
}

CurlQtDriver::~CurlQtDriver()
{
    // The owner has removed its handles; cleaning up closes the cached
    // connections and reports their sockets as removed.
    curl_multi_cleanup(multi_);
    for (auto& [socket, watch] : sockets_) {
        delete watch.read;
        delete watch.write;
    }
}

CURLMcode CurlQtDriver::add(CURL* easy)
{
    return curl_multi_add_handle(multi_, easy);
}

void CurlQtDriver::remove(CURL* easy)
{
    curl_multi_remove_handle(multi_, easy);
}

int CurlQtDriver::onSocket(CURL*, curl_socket_t socket, int what, void* self, void*)
{
    auto* driver = static_cast<CurlQtDriver*>(self);
    if (what == CURL_POLL_REMOVE)
        driver->forget(socket);
    else
        driver->watch(socket, what);
    return 0;
}

int CurlQtDriver::onTimer(CURLM*, long timeoutMs, void* self)
{
    static_cast<CurlQtDriver*>(self)->setTimer(timeoutMs);
    return 0;
}

void CurlQtDriver::watch(curl_socket_t socket, int what)
{
    Watch& watch = sockets_[socket];
    watch.what = what;
    const bool wantRead = (what & CURL_POLL_IN) != 0;
    const bool wantWrite = (what & CURL_POLL_OUT) != 0;
    if (wantRead && watch.read == nullptr) {
        watch.read = new QSocketNotifier(socket, QSocketNotifier::Read, this);
        connect(watch.read, &QSocketNotifier::activated, this, [this, socket] { act(socket, CURL_CSELECT_IN); });
    }
    if (wantWrite && watch.write == nullptr) {
        watch.write = new QSocketNotifier(socket, QSocketNotifier::Write, this);
        connect(watch.write, &QSocketNotifier::activated, this, [this, socket] { act(socket, CURL_CSELECT_OUT); });
    }
    if (watch.read != nullptr)
        watch.read->setEnabled(wantRead);
    if (watch.write != nullptr)
        watch.write->setEnabled(wantWrite);
}

void CurlQtDriver::forget(curl_socket_t socket)
{
    const auto found = sockets_.find(socket);
    if (found == sockets_.end())
        return;
    // The notifier may be the one whose signal is being delivered right now:
    // silence it at once and let Qt delete it once the delivery is over.
    for (QSocketNotifier* notifier : {found->second.read, found->second.write}) {
        if (notifier != nullptr) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    sockets_.erase(found);
}

void CurlQtDriver::setTimer(long timeoutMs)
{
    if (timeoutMs < 0) {
        timer_.stop();
        timerDue_ = Clock::time_point::max();
        return;
    }
    // A single-shot timer of 0 ms fires once, on the next pass of the loop.
    const int interval = static_cast<int>(std::min<long>(timeoutMs, 24L * 3600 * 1000));
    timerDue_ = Clock::now() + std::chrono::milliseconds(interval);
    timer_.start(interval);
}

void CurlQtDriver::act(curl_socket_t socket, int events)
{
    int running = 0;
    CURLMcode code = curl_multi_socket_action(multi_, socket, events, &running);
    if (code == CURLM_OK && running > 0 && sockets_.empty()) {
        // libcurl 7.88 can leave an FTP transfer waiting on no socket at all:
        // when the reply to EPSV/PASV is read in the same pass that sent it,
        // the data connection is not started until some later call. Only
        // curl's own connect time-out would come, and fail the transfer.
        // Running every transfer once, and updating their sockets, starts it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        code = curl_multi_socket_all(multi_, &running);
#pragma GCC diagnostic pop
    }
    if (code != CURLM_OK)
        qWarning("curl_multi_socket_action: %s", curl_multi_strerror(code));
    collectFinished();
}

void CurlQtDriver::collectFinished()
{
    int pending = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &pending)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        // Copy the result first: the handler may remove the handle, which
        // frees the message.
        CURL* const easy = message->easy_handle;
        const CURLcode result = message->data.result;
        onDone_(easy, result);
    }
}

bool CurlQtDriver::runUntil(const std::function<bool()>& done, Clock::time_point deadline)
{
    while (!done()) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return false;
        if (timerDue_ <= now) {
            timerDue_ = Clock::time_point::max();
            timer_.stop();
            act(CURL_SOCKET_TIMEOUT, 0);
            continue;
        }
        std::vector<pollfd> polled;
        for (const auto& [socket, watch] : sockets_) {
            short events = 0;
            if ((watch.what & CURL_POLL_IN) != 0)
                events |= POLLIN;
            if ((watch.what & CURL_POLL_OUT) != 0)
                events |= POLLOUT;
            polled.push_back(pollfd{socket, events, 0});
        }
        const Clock::time_point wake = std::min(deadline, timerDue_);
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
        const int ready = poll(polled.data(), polled.size(), static_cast<int>(std::min<long long>(wait, 1000)));
        if (ready <= 0)
            continue;
        for (const pollfd& entry : polled) {
            if (entry.revents == 0)
                continue;
            int events = 0;
            if ((entry.revents & (POLLIN | POLLHUP)) != 0)
                events |= CURL_CSELECT_IN;
            if ((entry.revents & POLLOUT) != 0)
                events |= CURL_CSELECT_OUT;
            if ((entry.revents & (POLLERR | POLLNVAL)) != 0)
                events |= CURL_CSELECT_ERR;
            act(entry.fd, events);
        }
    }
    return true;
}

}  // namespace updater

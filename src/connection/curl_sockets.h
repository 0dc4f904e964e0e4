#pragma once

#include <curl/curl.h>

#include <mutex>
#include <set>

namespace updater {

// The sockets curl has open, opened and closed through curl's own socket
// callbacks, so that another thread can end every wait of curl's on the
// network at once: shutdownAll() makes each of them fail or see the end of
// the stream, while curl still owns and closes them.
class CurlSockets {
public:
    // Makes curl open and close its sockets for this easy handle through this
    // object, which must outlive the handle and its connections.
    void install(CURL* easy);

    // Shuts every open socket down in both directions. Thread-safe.
    void shutdownAll();

    // From now on curl can open no socket. Thread-safe.
    void refuseNew();

private:
    static curl_socket_t onOpen(void* self, curlsocktype purpose, curl_sockaddr* address);
    static int onClose(void* self, curl_socket_t socket);

    std::mutex mutex_;
    std::set<curl_socket_t> open_;
    bool refusing_ = false;
};

}  // namespace updater

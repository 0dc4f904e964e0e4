#include "curl_sockets.h"

#include "socket_calls.h"

namespace updater {

void CurlSockets::install(CURL* easy)
{
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &CurlSockets::onOpen);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &CurlSockets::onClose);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
}

void CurlSockets::shutdownAll()
{
    const std::lock_guard lock(mutex_);
    for (const curl_socket_t socket : open_)
        shutdownSocket(socket);
}

void CurlSockets::refuseNew()
{
    const std::lock_guard lock(mutex_);
    refusing_ = true;
}

curl_socket_t CurlSockets::onOpen(void* self, curlsocktype, curl_sockaddr* address)
{
    auto* sockets = static_cast<CurlSockets*>(self);
    const std::lock_guard lock(sockets->mutex_);
    if (sockets->refusing_)
        return CURL_SOCKET_BAD;
    // Not inherited by the notes viewer or any other program started later.
    const curl_socket_t socket = openSocket(address->family, address->socktype, address->protocol);
    if (socket != CURL_SOCKET_BAD)
        sockets->open_.insert(socket);
    return socket;
}

int CurlSockets::onClose(void* self, curl_socket_t socket)
{
    auto* sockets = static_cast<CurlSockets*>(self);
    // Closed under the lock: no shutdown can reach a number the system has
    // already handed to a new file.
    const std::lock_guard lock(sockets->mutex_);
    sockets->open_.erase(socket);
    return closeSocket(socket);
}

}  // namespace updater

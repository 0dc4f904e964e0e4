#include "socket_calls.h"

#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>

namespace updater {

curl_socket_t openSocket(int family, int type, int protocol)
{
    return ::socket(family, type | SOCK_CLOEXEC, protocol);
}

void shutdownSocket(curl_socket_t socket)
{
    ::shutdown(socket, SHUT_RDWR);
}

int closeSocket(curl_socket_t socket)
{
    return ::close(socket);
}

void keepStopRequestsAway()
{
    // SIGPIPE too: a peer that went away is a failed transfer, not the end.
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGPIPE, SIGINT, SIGTERM})
        sigaddset(&signals, signal);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

}  // namespace updater

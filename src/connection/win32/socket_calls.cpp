#include "socket_calls.h"

#include <winsock2.h>

namespace updater {

curl_socket_t openSocket(int family, int type, int protocol)
{
    return WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

void shutdownSocket(curl_socket_t socket)
{
    ::shutdown(socket, SD_BOTH);
}

int closeSocket(curl_socket_t socket)
{
    return ::closesocket(socket);
}

void keepStopRequestsAway()
{
    // Windows delivers Ctrl+C and the like to a thread of their own.
}

}  // namespace updater

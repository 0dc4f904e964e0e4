#pragma once

#include <curl/curl.h>

namespace updater {

// The system's calls on the sockets curl uses, and on the thread that runs
// curl: what differs between Linux and Windows in the transfer worker.

// A socket as curl asks for one, never inherited by a program the updater
// starts later. CURL_SOCKET_BAD when the system refuses.
curl_socket_t openSocket(int family, int type, int protocol);

// Shuts the socket down in both directions: a wait on it ends at once.
void shutdownSocket(curl_socket_t socket);

// Closes the socket; 0, or non-zero when the system reports a failure.
int closeSocket(curl_socket_t socket);

// Keeps the process's stop requests away from the calling thread (the
// transfer worker), so that they reach the UI thread's handling.
void keepStopRequestsAway();

}  // namespace updater

#pragma once

namespace updater {

// The states the transfer control reports with stateChanged(int).
enum class TransferState : int {
    None = 0,
    Resolving = 1,          // looking the host up
    Resolved = 2,           // host found
    Connecting = 3,
    Connected = 4,          // the server has greeted us
    Requesting = 5,         // logged in; the command's requests go out
    RequestSent = 6,        // the server has accepted the transfer
    Receiving = 7,          // data arrives
    ResponseReceived = 8,   // the transfer has ended well
    Disconnecting = 9,
    Disconnected = 10,
    Error = 11,             // see responseCode() and responseInfo()
    ResponseCompleted = 12, // the command has fully ended (a GET's file is in place)
};

}  // namespace updater

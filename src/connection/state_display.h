#pragma once

#include <string>

#include "connection_view.h"
#include "response_source.h"
#include "window_services.h"

namespace updater {

// The handler of the transfer control's stateChanged: keeps the window's
// status line in step with the control, and reads out (and drops) the data
// of a complete response.
class StateDisplay {
public:
    StateDisplay(ResponseSource& control, ConnectionView& view, WindowServices& window);

    // Writes the fixed text of the state (11: "Błąd - <code>:<info>", the
    // code read before the text); after state 12 drains the response with
    // getChunk(1000000, 0), handling the pending events once after each
    // piece, until an empty piece comes. A state outside 0-12 changes
    // nothing. Exceptions of the control or the window pass through.
    void onStateChanged(int state);

    // The status text of a state other than 11; nullptr outside 0-12 and for 11.
    static const char* textOf(int state);

private:
    void drainResponse();

    ResponseSource& control_;
    ConnectionView& view_;
    WindowServices& window_;
};

}  // namespace updater

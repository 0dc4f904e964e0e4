/*
 * Turns state numbers from the transfer control into status-line text. onStateChanged composes the
 * error message itself and takes other texts from textOf; a completed response is then emptied by
 * drainResponse. The object keeps no state between calls, only references that must outlive it.
 */
#include "state_display.h"

#include "transfer_state.h"

namespace updater {

namespace {

constexpr int kChunkSize = 1000000;
constexpr int kTextData = 0;

}  // namespace

StateDisplay::StateDisplay(ResponseSource& control, ConnectionView& view, WindowServices& window)
    : control_(control), view_(view), window_(window)
{
}

const char* StateDisplay::textOf(int state)
{
    switch (static_cast<TransferState>(state)) {
    case TransferState::None: return "Brak zmian";
    case TransferState::Resolving: return "Szukam Hosta";
    case TransferState::Resolved: return "Host znaleziony";
    case TransferState::Connecting: return "Nawiązuje połączenie";
    case TransferState::Connected: return "Połączenie nawiązano";
    case TransferState::Requesting: return "Wysyłam żądanie";
    case TransferState::RequestSent: return "Żądanie wysłano";
    case TransferState::Receiving: return "Otrzymuję odpowiedz";
    case TransferState::ResponseReceived: return "Odpowiedz otrzymana";
    case TransferState::Disconnecting: return "Rozłączam";
    case TransferState::Disconnected: return "Połączenie zerwane";
    // Null because onStateChanged builds this text from the reply's code and info.
    case TransferState::Error: return nullptr;
    case TransferState::ResponseCompleted: return "Odpowiedz kompletna";
    }
    return nullptr;
}

void StateDisplay::onStateChanged(int state)
{
    // Must precede the textOf lookup, whose null for Error would end the call with nothing
    // written. Code 550 with info "No file" gives "Błąd - 550:No file".
    if (state == static_cast<int>(TransferState::Error)) {
        const int code = control_.responseCode();
        const std::string info = control_.responseInfo();
        view_.setStatusLine("Błąd - " + std::to_string(code) + ":" + info);
        return;
    }
    const char* text = textOf(state);
    if (text == nullptr)
        return;
    view_.setStatusLine(text);
    if (state == static_cast<int>(TransferState::ResponseCompleted))
        drainResponse();
}

void StateDisplay::drainResponse()
{
    for (;;) {
        const std::string chunk = control_.getChunk(kChunkSize, kTextData);
        // Runs before the empty check, so two data pieces mean three calls.
        window_.processEvents();
        if (chunk.empty())
            return;
    }
}

}  // namespace updater

#include "logging_window.h"

namespace updater {
namespace {

const char* kindName(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Error: return "błąd";
    case BoxKind::Information: return "informacja";
    case BoxKind::RetryCancel: return "pytanie";
    }
    return "błąd";
}

const char* answerName(BoxAnswer answer)
{
    switch (answer) {
    case BoxAnswer::Ok: return "OK";
    case BoxAnswer::Retry: return "Ponów próbę";
    case BoxAnswer::Cancel: return "Anuluj";
    }
    return "OK";
}

}  // namespace

void LoggingWindow::setProgressLine(const std::string& text)
{
    log_.note("Postęp: " + text);
    window_.setProgressLine(text);
}

void LoggingWindow::setStatusLine(const std::string& text)
{
    // The states of every transfer would fill the log; its failures matter.
    if (text.rfind("Błąd - ", 0) == 0)
        log_.note("Stan: " + text);
    view_.setStatusLine(text);
}

BoxAnswer LoggingWindow::showBox(BoxKind kind, const std::string& text, const std::string& title,
                                 const std::string& detail)
{
    log_.note(std::string("Komunikat (") + kindName(kind) + ", " + title + "): " + text);
    if (!detail.empty())
        log_.note("Przyczyna: " + detail);
    const BoxAnswer answer = window_.showBox(kind, text, title, detail);
    if (kind == BoxKind::RetryCancel)
        log_.note(std::string("Odpowiedź: ") + answerName(answer));
    return answer;
}

}  // namespace updater

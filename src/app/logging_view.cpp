/*
 * Stands between the program and the real view: each call is passed on, and the ones worth keeping
 * are also noted in the log. Downloads are summed up rather than logged step by step: the name and
 * the latest byte counts are held until the next file starts or the downloads end, and then become
 * one line.
 */
#include "logging_view.h"

namespace updater {
namespace {

// The return after the switch covers a value outside the enumeration.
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

void LoggingView::setProgressLine(const std::string& text)
{
    log_.note("Postęp: " + text);
    view_.setProgressLine(text);
}

void LoggingView::setStatusLine(const std::string& text)
{
    // The states of every transfer would fill the log; its failures matter.
    if (text.rfind("Błąd - ", 0) == 0)
        log_.note("Stan: " + text);
    view_.setStatusLine(text);
}

// The text and its cause are noted before the box is shown, so they are in the log while it waits
// for an answer. Only a retry question has its answer noted.
BoxAnswer LoggingView::showBox(BoxKind kind, const std::string& text, const std::string& title,
                                 const std::string& detail)
{
    log_.note(std::string("Komunikat (") + kindName(kind) + ", " + title + "): " + text);
    if (!detail.empty())
        log_.note("Przyczyna: " + detail);
    const BoxAnswer answer = view_.showBox(kind, text, title, detail);
    if (kind == BoxKind::RetryCancel)
        log_.note(std::string("Odpowiedź: ") + answerName(answer));
    return answer;
}

void LoggingView::fileStarted(const std::string& name, int index, int count)
{
    // Must come first: it writes the line of the previous file, whose name and counts are
    // overwritten next.
    noteFileEnd();
    fileName_ = name;
    received_ = 0;
    // A negative total means that none is known yet.
    total_ = -1;
    view_.fileStarted(name, index, count);
}

void LoggingView::bytesReceived(std::int64_t received, std::int64_t total)
{
    // Every step of a transfer would fill the log: only its last is noted.
    received_ = received;
    total_ = total;
    view_.bytesReceived(received, total);
}

void LoggingView::downloadsEnded()
{
    noteFileEnd();
    view_.downloadsEnded();
}

void LoggingView::noteFileEnd()
{
    // An empty name means no file is open, so the first start and a repeated end note nothing.
    if (fileName_.empty())
        return;
    std::string line = "Pobrano " + fileName_ + ": " + std::to_string(received_) + " B";
    // The total is added only when it is known and differs: 500 of 1000 bytes gives "500 B z 1000
    // B", a complete file just "1000 B".
    if (total_ >= 0 && total_ != received_)
        line += " z " + std::to_string(total_) + " B";
    log_.note(line);
    fileName_.clear();
}

}  // namespace updater

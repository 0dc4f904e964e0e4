#pragma once

#include <stdexcept>
#include <string>

namespace updater {

// Numbers of the run-time errors the updater raises. The user sees them only
// through their descriptions, in the "Błąd" box.
enum class ErrorNumber : int {
    Overflow = 6,
    IndexOutOfRange = 9,
    FileNotFound = 53,
    FileExists = 58,
    AccessDenied = 70,
    PathNotFound = 76,
    PathFileAccess = 75,
    InputOutput = 57,
    TransferFailed = 35750,
    ServerUnreachable = 35754,
    StillExecuting = 35764,
    ReleaseRefused = 35800,  // a signed release failed its checks (ReleaseRefusal)
};

// The fixed Polish description of an error number ("" for an unknown one).
const char* describe(ErrorNumber number);

// A run-time error: a number and a description. Every layer raises it; the
// update run's error regimes and the OK action's handler catch it.
class RunError : public std::runtime_error {
public:
    // Uses the fixed description of the number.
    explicit RunError(ErrorNumber number);
    // The fixed description followed by ": " and the detail (a path, an OS or
    // library text).
    RunError(ErrorNumber number, const std::string& detail);

    ErrorNumber number() const { return number_; }
    // The text shown in the "Błąd" box.
    std::string description() const { return what(); }

protected:
    // A description made whole by the caller, without the number's fixed text.
    struct WholeDescription {
        std::string text;
    };
    RunError(ErrorNumber number, WholeDescription description);

private:
    ErrorNumber number_;
};

// The error for a failed system call on a path: the number follows errno
// (ENOENT gives FileNotFound, EEXIST FileExists, EACCES/EPERM AccessDenied,
// ENOTDIR PathNotFound, anything else PathFileAccess), the detail names the
// path and the system's own text.
RunError fileError(int errnoValue, const std::string& path);

// Thrown when the window has gone away (closed or cancelled) while the run or
// the OK action waited on it. It is no run-time error: no regime handles it,
// and it unwinds to the program's end without any further step.
struct WindowGone {};

}  // namespace updater

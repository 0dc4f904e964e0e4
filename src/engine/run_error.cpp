/*
 * Turns an error number, with or without a detail, into the exception the updater throws and the
 * text its error box shows. The constructors build the text once and hand it to
 * std::runtime_error, so description() later only reads what(). fileError sits on top of them: it
 * picks a number from errno and goes through the detail constructor.
 */
#include "run_error.h"

#include <cerrno>
#include <cstring>

namespace updater {

const char* describe(ErrorNumber number)
{
    switch (number) {
    case ErrorNumber::Overflow: return "Przepełnienie";
    case ErrorNumber::IndexOutOfRange: return "Indeks poza zakresem";
    case ErrorNumber::FileNotFound: return "Nie znaleziono pliku";
    case ErrorNumber::FileExists: return "Plik już istnieje";
    case ErrorNumber::AccessDenied: return "Brak uprawnień";
    case ErrorNumber::PathNotFound: return "Nie znaleziono ścieżki";
    case ErrorNumber::PathFileAccess: return "Błąd dostępu do ścieżki lub pliku";
    case ErrorNumber::InputOutput: return "Błąd wejścia/wyjścia";
    case ErrorNumber::TransferFailed: return "Błąd transferu";
    case ErrorNumber::ServerUnreachable: return "Brak połączenia z serwerem";
    case ErrorNumber::StillExecuting: return "Poprzednie polecenie jest jeszcze wykonywane";
    case ErrorNumber::ReleaseRefused: return "Błąd sprawdzania podpisu wydania";
    }
    // Reached only by a value that matches no enumerator, such as one cast from an arbitrary int.
    return "";
}

// The base is initialised before number_, so the text must come from the parameter, not from the
// member.
RunError::RunError(ErrorNumber number)
    : std::runtime_error(describe(number)), number_(number)
{
}

RunError::RunError(ErrorNumber number, const std::string& detail)
    : std::runtime_error(std::string(describe(number)) + ": " + detail), number_(number)
{
}

RunError::RunError(ErrorNumber number, WholeDescription description)
    : std::runtime_error(description.text), number_(number)
{
}

RunError fileError(int errnoValue, const std::string& path)
{
    ErrorNumber number = ErrorNumber::PathFileAccess;
    switch (errnoValue) {
    case ENOENT: number = ErrorNumber::FileNotFound; break;
    case EEXIST: number = ErrorNumber::FileExists; break;
    case EACCES:
    case EPERM: number = ErrorNumber::AccessDenied; break;
    case ENOTDIR: number = ErrorNumber::PathNotFound; break;
    case EIO: number = ErrorNumber::InputOutput; break;
    default: break;
    }
    // ENOENT for "/p/x.dat" reads "Nie znaleziono pliku: /p/x.dat (", then the system's text and
    // ")".
    return RunError(number, path + " (" + std::strerror(errnoValue) + ")");
}

}  // namespace updater

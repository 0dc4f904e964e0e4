#pragma once

#include <cstdint>
#include <string>

#include "run_error.h"

namespace updater {

// Which check of a signed release failed.
enum class RefusalReason {
    NoStatement,         // qv_1/info.sig could not be fetched
    MalformedStatement,  // the statement cannot be read
    BadSignature,        // no configured key verifies the signature
    Expired,             // the statement's expiry time has passed
    OlderThanInstalled,  // its sequence is below the highest installed here
    FileNotListed,       // a file the run fetched is not in the statement
    FileMismatch,        // a file's size or SHA-256 differs from the statement
    StateUnreadable,     // the record of the installed sequence is damaged
};

// A signed release refused by one of its checks. A run-time error (number
// ReleaseRefused), so the run's error regime reports it in the "Błąd" box; its
// description is one of the Polish texts below, made by these functions only.
class ReleaseRefusal : public RunError {
public:
    RefusalReason reason() const { return reason_; }

    // "Brak podpisu wydania: nie można pobrać pliku qv_1/info.sig"
    static ReleaseRefusal noStatement();
    // "Podpis wydania jest uszkodzony: " + what is wrong (e.g. "wiersz 3: ...")
    static ReleaseRefusal malformedStatement(const std::string& detail);
    // "Podpis wydania jest nieprawidłowy"
    static ReleaseRefusal badSignature();
    // "Podpis wydania wygasł " + the expiry time ("2027-01-31 12:00:00 UTC")
    static ReleaseRefusal expired(const std::string& expiry);
    // "Wydanie jest starsze niż zainstalowane (wydanie N, zainstalowane M)"
    static ReleaseRefusal olderThanInstalled(std::uint64_t sequence, std::uint64_t installed);
    // "Plik " + path + " nie jest wymieniony w podpisie wydania"
    static ReleaseRefusal fileNotListed(const std::string& path);
    // "Plik " + path + " nie zgadza się z podpisem wydania: " + detail
    static ReleaseRefusal fileMismatch(const std::string& path, const std::string& detail);
    // "Nie można odczytać numeru zainstalowanego wydania z pliku " + path +
    // ": " + detail
    static ReleaseRefusal stateUnreadable(const std::string& path, const std::string& detail);

private:
    ReleaseRefusal(RefusalReason reason, std::string text);

    RefusalReason reason_;
};

}  // namespace updater

/*
 * Builds the refusals of a signed release, each pairing a reason that code can test with a
 * finished Polish message for the user. The constructor is private, so a reason and its wording
 * are matched here and nowhere else.
 */
#include "release_refusal.h"

#include "release_layout.h"

namespace updater {

// The text is handed to RunError wrapped as a WholeDescription, while the reason stays in this
// class for callers that need to tell refusals apart.
ReleaseRefusal::ReleaseRefusal(RefusalReason reason, std::string text)
    : RunError(ErrorNumber::ReleaseRefused, WholeDescription{std::move(text)}), reason_(reason)
{
}

ReleaseRefusal ReleaseRefusal::noStatement()
{
    return {RefusalReason::NoStatement, "Brak podpisu wydania: nie można pobrać pliku " + releasePath(kStatementFileName)};
}

ReleaseRefusal ReleaseRefusal::malformedStatement(const std::string& detail)
{
    return {RefusalReason::MalformedStatement, "Podpis wydania jest uszkodzony: " + detail};
}

ReleaseRefusal ReleaseRefusal::badSignature()
{
    return {RefusalReason::BadSignature, "Podpis wydania jest nieprawidłowy"};
}

ReleaseRefusal ReleaseRefusal::expired(const std::string& expiry)
{
    return {RefusalReason::Expired, "Podpis wydania wygasł " + expiry};
}

// Both numbers have the same type, so swapped arguments would compile and only the message would
// be wrong: the refused release comes first, the installed one second.
ReleaseRefusal ReleaseRefusal::olderThanInstalled(std::uint64_t sequence, std::uint64_t installed)
{
    return {RefusalReason::OlderThanInstalled, "Wydanie jest starsze niż zainstalowane (wydanie " +
                                                   std::to_string(sequence) + ", zainstalowane " +
                                                   std::to_string(installed) + ")"};
}

ReleaseRefusal ReleaseRefusal::fileNotListed(const std::string& path)
{
    return {RefusalReason::FileNotListed, "Plik " + path + " nie jest wymieniony w podpisie wydania"};
}

// The detail completes the sentence after the colon, for example "rozmiar 10 B zamiast 12 B".
ReleaseRefusal ReleaseRefusal::fileMismatch(const std::string& path, const std::string& detail)
{
    return {RefusalReason::FileMismatch, "Plik " + path + " nie zgadza się z podpisem wydania: " + detail};
}

ReleaseRefusal ReleaseRefusal::stateUnreadable(const std::string& path, const std::string& detail)
{
    return {RefusalReason::StateUnreadable,
            "Nie można odczytać numeru zainstalowanego wydania z pliku " + path + ": " + detail};
}

}  // namespace updater

/*
 * Turns the argument list into a CommandLine and supplies the terminal texts in Polish or English.
 * Parsing is one pass that sets flags, followed by tests of the combinations, so the order of the
 * arguments does not matter to those tests. Every refusal is a UsageError thrown before a
 * CommandLine is returned, so a caller never sees a half-read one. The texts depend only on the
 * language passed in, which helpLanguage picks from three locale values.
 */
#include "command_line.h"

#include <charconv>

namespace updater {
namespace {

// from_chars takes neither blanks nor a plus sign, and the end test demands that it used the whole
// text. So "12" gives 12, while "12x" stops at the x and is refused; "" and "99999999999" fail
// with an error code, and "-1" is read but falls to the range test.
int parseRetries(const std::string& text)
{
    int value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > 1000)
        throw UsageError("--retries wymaga liczby całkowitej od 0 do 1000, a nie \"" + text + "\"");
    return value;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    bool retriesGiven = false;
    // The loop does not stop at --help or --version: an unknown argument after them is still
    // refused.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            line.help = true;
        } else if (argument == "--version") {
            line.version = true;
        } else if (argument == "--unattended") {
            line.unattended = true;
        } else if (argument == kRestartedAsAdministrator) {
            line.restartedAsAdministrator = true;
        } else if (argument == "--check") {
            line.check = true;
        } else if (argument == "--retries") {
            // The number is the next argument, so there must be one; without this test the access
            // below would run past the end of the list.
            if (i + 1 == arguments.size())
                throw UsageError("--retries wymaga liczby");
            // Moving i on keeps the loop from reading the number as an argument of its own. In
            // "--retries --check" the second word is therefore taken as the number and refused.
            // When --retries is given twice, the last value stays.
            line.retries = parseRetries(arguments[++i]);
            retriesGiven = true;
        } else if (argument.rfind("--retries=", 0) == 0) {
            // 10 is the length of "--retries=". With nothing after the sign the rest is empty,
            // which parseRetries refuses.
            line.retries = parseRetries(argument.substr(10));
            retriesGiven = true;
        } else {
            throw UsageError("nieznany argument \"" + argument + "\"");
        }
    }
    // Tested before the rule below, since --check with --retries but no --unattended breaks both
    // and should get the message that names --check. With --help neither rule applies.
    // retriesGiven is needed because line.retries holds 3 by default and cannot tell whether the
    // user gave it.
    if (retriesGiven && line.check && !line.help)
        throw UsageError("--retries nie łączy się z --check, które o nic nie pyta");
    if (retriesGiven && !line.unattended && !line.help)
        throw UsageError("--retries łączy się tylko z --unattended");
    // Set after the tests, so that they judge only what was typed. Code that asks for unattended
    // thus covers --check as well.
    if (line.check)
        line.unattended = true;
    return line;
}

// The order of the list is the order of precedence, and null counts the same as empty. With "" ,
// null and "en_GB.UTF-8" the answer is English.
HelpLanguage helpLanguage(const char* lcAll, const char* lcMessages, const char* lang)
{
    // The first of the three that is set and not empty decides, as for every
    // program's messages.
    for (const char* value : {lcAll, lcMessages, lang}) {
        // The first value found ends the search even when it is not English: "pl_PL" before
        // "en_US" gives Polish, and so does "C". The comparison minds case, and a value of one
        // letter is simply too short to match.
        if (value != nullptr && *value != '\0')
            return std::string_view(value).substr(0, 2) == "en" ? HelpLanguage::English : HelpLanguage::Polish;
    }
    return HelpLanguage::Polish;
}

// The two texts describe the same options, so a change to one belongs in the other. The default of
// 3 retries is written out in both and has to follow CommandLine::retries, and the range of
// --retries is told only by the error message.
std::string usageText(HelpLanguage language)
{
    if (language == HelpLanguage::English) {
        return "Usage: updater [--unattended [--retries N] | --check] | --help | --version\n"
               "\n"
               "Updates the program in the folder this updater lies in from the update\n"
               "server named in updater.ini beside it (see the README).\n"
               "\n"
               "  --unattended   no window: press OK at once, print each message box as one\n"
               "                 JSON line on standard output ({\"kind\",\"title\",\"text\"}) and\n"
               "                 the progress and status lines on standard error\n"
               "  --retries N    unattended: answer Retry N times (default 3, one second\n"
               "                 apart) when a file cannot be replaced, then Cancel\n"
               "  --check        only tell what would be updated: one JSON line per file,\n"
               "                 nothing changed in the program folder but upd/\n"
               "  --help         this text (in Polish unless the locale is English)\n"
               "  --version      the updater's version\n"
               "\n"
               "Exit status: 0 the update completed (with --check: nothing to update),\n"
               "1 any other end, 2 a bad command line or bad settings, 3 (--check only)\n"
               "an update is waiting.\n"
               "\n"
               "Settings (updater.ini, [connection]): host, port, user, password, tls\n"
               "(off|try|require), cafile, timeout; each overridden by UPDATER_HOST,\n"
               "UPDATER_PORT, UPDATER_USER, UPDATER_PASSWORD, UPDATER_TLS, UPDATER_CAFILE,\n"
               "UPDATER_TIMEOUT. [run] notes_viewer (default: Notepad on Windows, the\n"
               "updater's own window on Linux).\n"
               "[security] public_keys (UPDATER_PUBLIC_KEYS): base64 Ed25519 keys, by commas.\n"
               "\n"
               "Log: updater.log in the program folder (the one before: updater.log.1).\n";
    }
    return "Użycie: updater [--unattended [--retries N] | --check] | --help | --version\n"
           "\n"
           "Aktualizuje program w katalogu, w którym leży ten plik, z serwera\n"
           "aktualizacji podanego w pliku updater.ini obok niego (zob. README).\n"
           "\n"
           "  --unattended   bez okna: OK naciśnięte od razu, każde okno komunikatu\n"
           "                 jako jeden wiersz JSON na standardowym wyjściu\n"
           "                 ({\"kind\",\"title\",\"text\"}), wiersze postępu i stanu\n"
           "                 na standardowym wyjściu błędów\n"
           "  --retries N    bez okna: gdy pliku nie można zastąpić, N razy (domyślnie 3,\n"
           "                 co sekundę) odpowiada Ponów próbę, potem Anuluj\n"
           "  --check        tylko sprawdza, co zostałoby zaktualizowane: jeden wiersz\n"
           "                 JSON na plik; w katalogu programu zmienia najwyżej upd/\n"
           "  --help         ten tekst (po angielsku, gdy język systemu to angielski)\n"
           "  --version      wersja programu aktualizującego\n"
           "\n"
           "Kod wyjścia: 0 aktualizacja zakończona (z --check: nie ma czego\n"
           "aktualizować), 1 każde inne zakończenie, 2 zły wiersz poleceń lub złe\n"
           "ustawienia, 3 (tylko z --check) czeka aktualizacja.\n"
           "\n"
           "Ustawienia (updater.ini, [connection]): host, port, user, password, tls\n"
           "(off|try|require), cafile, timeout; każde zastępuje zmienna UPDATER_HOST,\n"
           "UPDATER_PORT, UPDATER_USER, UPDATER_PASSWORD, UPDATER_TLS, UPDATER_CAFILE,\n"
           "UPDATER_TIMEOUT. [run] notes_viewer (domyślnie Notatnik w Windows, własne\n"
           "okno programu w Linuksie).\n"
           "[security] public_keys (UPDATER_PUBLIC_KEYS): klucze Ed25519 w base64,\n"
           "oddzielone przecinkami.\n"
           "\n"
           "Dziennik: updater.log w katalogu programu (poprzedni: updater.log.1).\n";
}

// Unlike the usage text, this one has no line feed at its end.
std::string seeHelpText(HelpLanguage language)
{
    return language == HelpLanguage::English ? "Try 'updater --help'." : "Zobacz 'updater --help'.";
}

}  // namespace updater

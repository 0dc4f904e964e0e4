/*
 * Builds the settings of a run from updater.ini and the environment, and refuses a bad value with
 * a SettingsError that names where it came from. loadSettings applies the file's entries, then the
 * overriding variables, then what the scheme decides, and last the system's proxy. Connection
 * values pass through applyConnectionKey to a read function that checks and converts them. Origin
 * carries the place for messages and the folder for relative paths, and Given remembers which keys
 * were set, because the later defaults depend on it.
 */
#include "settings.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "base64.h"
#include "native_file.h"
#include "path_names.h"
#include "run_paths.h"
#include "name_rules.h"
#include "settings_file.h"
#include "system_proxy.h"

// The C library's list of "NAME=value" texts, ended by a null pointer; processEnvironment copies
// it.
extern char** environ;

namespace updater {

namespace {

// Where a value came from, for messages: "<file>:<line>: [section] key" or
// the environment variable's name.
struct Origin {
    std::string where;
    std::string folder;  // relative paths are taken from here ("" = as given)
};

// Being noreturn, it lets functions such as readTls and readScheme end in a refusal without
// returning a value.
[[noreturn]] void fail(const Origin& origin, const std::string& problem)
{
    throw SettingsError(origin.where + ": " + problem);
}

int readNumber(const Origin& origin, const std::string& value, int lowest, int highest)
{
    int number = 0;
    const char* end = value.data() + value.size();
    // from_chars skips no blanks and takes no plus sign, and stop shows where it gave up: "21x"
    // gives 21 but stops before the end, so it is refused. A number too large for int sets error.
    const auto [stop, error] = std::from_chars(value.data(), end, number);
    if (value.empty() || error != std::errc() || stop != end || number < lowest || number > highest)
        fail(origin, "nieprawidłowa liczba \"" + value + "\" (dozwolone " + std::to_string(lowest) + "-" +
                         std::to_string(highest) + ")");
    return number;
}

std::string readHost(const Origin& origin, const std::string& value)
{
    if (value.empty())
        fail(origin, "brak nazwy serwera");
    // The colon and the brackets let an IPv6 address such as "[::1]" pass, while a slash, an "@"
    // or a blank is refused, so the value cannot carry a path or an account.
    const bool valid = std::all_of(value.begin(), value.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '-' || c == '_' || c == ':' || c == '[' || c == ']';
    });
    if (!valid)
        fail(origin, "nieprawidłowa nazwa serwera \"" + value + "\" (dozwolone litery, cyfry, \".-_:[]\")");
    return value;
}

std::string readUser(const Origin& origin, const std::string& value)
{
    if (value.empty())
        fail(origin, "pusta nazwa użytkownika");
    if (holdsControlByte(value))
        fail(origin, "niedozwolony znak sterujący w nazwie użytkownika");
    return value;
}

std::string readPassword(const Origin& origin, const std::string& value)
{
    // The value itself is never part of a message.
    if (holdsControlByte(value))
        fail(origin, "niedozwolony znak sterujący w haśle");
    // An empty password passes here; whether a password has a user to go with it is tested in
    // applySchemeDefaults, and only for https.
    return value;
}

TlsMode readTls(const Origin& origin, const std::string& value)
{
    // The comparison is exact, so "Try" in capitals ends in the refusal below.
    if (value == "off")
        return TlsMode::Off;
    if (value == "try")
        return TlsMode::Try;
    if (value == "require")
        return TlsMode::Require;
    fail(origin, "nieznana wartość \"" + value + "\" (dozwolone: off, try, require)");
}

std::string readCaFile(const Origin& origin, const std::string& value)
{
    // An empty value skips the check and is stored as it is, so a variable set to nothing clears
    // the path given in the file.
    if (value.empty())
        return value;
    // With updater.ini in /opt/app, "ca.pem" becomes "/opt/app/ca.pem". A value from the
    // environment has no folder in its origin and stays relative to the working directory.
    const std::string path = (isAbsolutePath(value) || origin.folder.empty()) ? value : origin.folder + "/" + value;
    try {
        // The trial open turns a missing or unreadable file into a settings error that names the
        // key, before a connection is tried.
        if (NativeFile::openForReading(path).kind() != NativeFile::Kind::RegularFile)
            fail(origin, shownPath(path) + " nie jest zwykłym plikiem");
    } catch (const FileSystemError& error) {
        fail(origin, "nie można odczytać pliku certyfikatów " + shownPath(path) + " (" +
                         systemErrorText(error.error()) + ")");
    }
    return path;
}

Scheme readScheme(const Origin& origin, const std::string& value)
{
    if (value == "ftp")
        return Scheme::Ftp;
    if (value == "https")
        return Scheme::Https;
    fail(origin, "nieznana wartość \"" + value + "\" (dozwolone: ftp, https)");
}

// The folder as "/a/b/": blanks and letters of any language are fine (the
// URL encodes them), but nothing a URL would read as more than a folder.
std::string readPath(const Origin& origin, const std::string& value)
{
    if (holdsControlByte(value))
        fail(origin, "niedozwolony znak sterujący w ścieżce");
    // In a URL "?" starts a query, "#" a fragment and "%" an escape, and some readers take a
    // backslash for a slash.
    for (const char c : {'?', '#', '\\', '%'})
        if (value.find(c) != std::string::npos)
            fail(origin, std::string("niedozwolony znak \"") + c + "\" w ścieżce \"" + value + "\"");
    std::string path = value;
    // "pub/new" becomes "/pub/new/" and an empty value becomes "/". The front slash goes in first,
    // so the text is not empty when back() is called.
    if (path.empty() || path.front() != '/')
        path.insert(path.begin(), '/');
    if (path.back() != '/')
        path += '/';
    // Tested on the completed path, so "a//b" and "a/../b" are refused, while a lone "/" passes.
    if (path.find("//") != std::string::npos || hasDotComponent(path))
        fail(origin, "nieprawidłowa ścieżka \"" + value + "\" (pusta składowa, \".\" lub \"..\")");
    return path;
}

// The proxy's text is outside input that may hold a password: messages say
// what is wrong without it.
ProxySetting readProxy(const Origin& origin, const std::string& value, bool assumeHttp = false)
{
    try {
        ProxySetting proxy = parseProxy(value, assumeHttp);
        proxy.origin = origin.where;
        return proxy;
    } catch (const ProxySyntaxError& error) {
        fail(origin, std::string("nieprawidłowy serwer pośredniczący: ") + error.what());
    }
}

std::string readViewer(const Origin& origin, const std::string& value)
{
    // The updater's own notes window is chosen by leaving the key out; the key with no value is
    // refused.
    if (value.empty())
        fail(origin, "pusta nazwa programu");
    if (holdsControlByte(value))
        fail(origin, "niedozwolony znak sterujący");
    return value;
}

std::string trimmedBlanks(std::string_view text)
{
    return std::string(trimmed(text, " \t"));
}

// A key as a message shows it: never a control character, never endless.
std::string shownKey(const std::string& key)
{
    constexpr std::size_t kShown = 60;
    // A key of 70 bytes is shown as its first 60 and "...".
    return "\"" + (key.size() > kShown ? key.substr(0, kShown) + "..." : key) + "\"";
}

// Splits the value at commas, trims blanks and tabs from each item and decodes it as a key. The
// first bad item ends the reading, with its position counted from 1 in the message.
std::vector<PublicKey> readPublicKeys(const Origin& origin, const std::string& value)
{
    std::vector<PublicKey> keys;
    // A blank value means no keys at all and gives an empty list; without this test it would be
    // refused below as an empty first item.
    if (trimmedBlanks(value).empty())
        return keys;
    std::size_t start = 0;
    for (int position = 1;; ++position) {
        const std::size_t comma = value.find(',', start);
        const std::string item =
            trimmedBlanks(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        const std::string which = "klucz publiczny nr " + std::to_string(position);
        // "A,,B" fails at number 2, and so does "A,", because the text after the last comma counts
        // as an item too.
        if (item.empty())
            fail(origin, which + " jest pusty (klucze rozdziela przecinek)");
        if (holdsControlByte(item))
            fail(origin, which + ": niedozwolony znak sterujący");
        // The second decoding serves only the message: it tells good base64 of the wrong length
        // from text that is not base64.
        if (const auto key = publicKeyFromBase64(item)) {
            keys.push_back(*key);
        } else if (const auto bytes = decodeBase64(item)) {
            fail(origin, which + " " + shownKey(item) + " ma " + std::to_string(bytes->size()) + " bajtów zamiast " +
                             std::to_string(kPublicKeySize) + " (klucz Ed25519)");
        } else {
            fail(origin, which + " " + shownKey(item) + " nie jest poprawnym tekstem base64");
        }
        if (comma == std::string::npos)
            return keys;
        start = comma + 1;
    }
}

// Which keys were given, where the scheme decides the default.
struct Given {
    // While false, https sets the port to 443.
    bool port = false;
    // While false, https clears the user.
    bool user = false;
    // While false, the system's proxy is looked up.
    bool proxy = false;
    std::string tls;  // the origin of tls = off, for the refusal with https
};

// Applies one [connection] key; false for an unknown key.
bool applyConnectionKey(ConnectionSettings& settings, Given& given, const std::string& key,
                        const std::string& value, const Origin& origin)
{
    // A later call for the same key overwrites the earlier value, which is how the environment
    // wins over the file. The marks in given are set after the read function, so a refused value
    // has thrown before them. given.tls is filled for "try" and "require" too, but is read only
    // when the mode is off.
    if (key == "scheme")
        settings.scheme = readScheme(origin, value);
    else if (key == "host")
        settings.host = readHost(origin, value);
    else if (key == "port")
        settings.port = readNumber(origin, value, 1, 65535), given.port = true;
    else if (key == "path")
        settings.path = readPath(origin, value);
    else if (key == "user")
        settings.user = readUser(origin, value), given.user = true;
    else if (key == "password")
        settings.password = readPassword(origin, value);
    else if (key == "tls")
        settings.tls = readTls(origin, value), given.tls = origin.where;
    else if (key == "cafile")
        settings.caFile = readCaFile(origin, value);
    else if (key == "timeout")
        settings.timeoutSeconds = readNumber(origin, value, 1, 86400);
    else if (key == "proxy")
        settings.proxy = readProxy(origin, value), given.proxy = true;
    else
        return false;
    return true;
}

std::string folderOf(const std::string& path)
{
    // "/etc/updater.ini" gives "/etc", "/updater.ini" gives "/" and a bare "updater.ini" gives
    // ".".
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file's text; nothing when it does not exist. Throws SettingsError when
// it exists but cannot be read.
bool readFile(const std::string& path, std::string& text)
{
    constexpr std::size_t kLargestSettings = 1024 * 1024;
    try {
        NativeFile file = NativeFile::openForReading(path);
        if (file.kind() != NativeFile::Kind::RegularFile)
            throw SettingsError(shownPath(path) + ": nie można odczytać pliku (to nie jest zwykły plik)");
        // One byte more than the largest tells a file that is too large.
        std::string read(kLargestSettings + 1, '\0');
        // The buffer is cut to the bytes that arrived: a file of 200 bytes leaves 200, and one
        // over the limit leaves 1048577, which the next test refuses instead of using a part of
        // the file.
        read.resize(file.read(read.data(), read.size()));
        if (read.size() > kLargestSettings)
            throw SettingsError(shownPath(path) + ": plik ustawień jest za duży");
        text = std::move(read);
        return true;
    } catch (const FileSystemError& error) {
        // Only a missing file is reported as false, so that the environment can stand in for it.
        // Another error stops the start, since going on would pass over settings that exist.
        if (isMissing(error.error()))
            return false;
        throw SettingsError(shownPath(path) + ": nie można odczytać pliku (" + systemErrorText(error.error()) + ")");
    }
}

// What the scheme decides when the key was not given, and what it refuses.
void applySchemeDefaults(ConnectionSettings& settings, const Given& given, const std::string& shownFile)
{
    // With ftp the values stay as they were given; the rest concerns https alone.
    if (settings.scheme != Scheme::Https)
        return;
    if (!given.port)
        settings.port = 443;
    // A web server needs no account: the default FTP user is not sent.
    if (!given.user)
        settings.user.clear();
    if (settings.tls == TlsMode::Off)
        throw SettingsError(given.tls + ": tls = off nie dotyczy scheme = https (HTTPS jest zawsze szyfrowany)");
    // Comes after the default user was cleared, so a password given without a user is refused
    // here. A user without a password passes.
    if (settings.user.empty() && !settings.password.empty())
        throw SettingsError(shownFile + ": [connection] password: przy scheme = https hasło wymaga też nazwy użytkownika (user)");
}

// Ties an environment variable to the [connection] key it overrides.
struct Override {
    const char* variable;
    const char* key;
};

// applyConnectionKey knows each key named here, which is why loadSettings can ignore its result
// for these rows. A new row needs a branch there as well, or its variable would be dropped without
// a message.
constexpr Override kOverrides[] = {
    {kEnvScheme, "scheme"}, {kEnvHost, "host"}, {kEnvPort, "port"},     {kEnvPath, "path"},
    {kEnvUser, "user"},     {kEnvPassword, "password"}, {kEnvTls, "tls"}, {kEnvCaFile, "cafile"},
    {kEnvTimeout, "timeout"}, {kEnvProxy, "proxy"},
};

}  // namespace

Settings loadSettings(const std::string& iniPath, const std::map<std::string, std::string>& environment)
{
    Settings settings;
    Given given;
    std::string text;
    const bool present = readFile(iniPath, text);
    // Messages name the file as the user reads its path.
    const std::string shown = shownPath(iniPath);
    // Without a file the host can come only from the environment. This looks at presence alone: a
    // variable set to nothing passes here and is refused later by readHost.
    if (!present && environment.count(kEnvHost) == 0)
        throw SettingsError(shown + ": brak pliku ustawień, a zmienna " + kEnvHost +
                            " nie podaje serwera ([connection] host jest wymagany)");

    if (present) {
        const std::string folder = folderOf(iniPath);
        // Each entry is checked even when a variable will override it, so a bad port in the file
        // stops the start although the environment gives a good one.
        for (const SettingsEntry& entry : parseSettingsText(text, shown)) {
            const Origin origin{shown + ":" + std::to_string(entry.line) + ": [" + entry.section + "] " + entry.key,
                                folder};
            if (entry.section == "connection") {
                if (!applyConnectionKey(settings.connection, given, entry.key, entry.value, origin))
                    fail(origin, "nieznany klucz (dozwolone: scheme, host, port, path, user, password, tls, cafile, "
                                 "timeout, proxy)");
            } else if (entry.section == "run") {
                if (entry.key != "notes_viewer")
                    fail(origin, "nieznany klucz (dozwolone: notes_viewer)");
                settings.notesViewer = readViewer(origin, entry.value);
            } else if (entry.section == "security") {
                if (entry.key != "public_keys")
                    fail(origin, "nieznany klucz (dozwolone: public_keys)");
                settings.publicKeys = readPublicKeys(origin, entry.value);
            } else {
                throw SettingsError(shown + ":" + std::to_string(entry.line) + ": nieznana sekcja [" +
                                    entry.section + "] (dozwolone: [connection], [run], [security])");
            }
        }
    }

    for (const Override& override : kOverrides) {
        // A variable set to nothing still counts as given: an empty port is refused, and an empty
        // password replaces the one in the file.
        const auto found = environment.find(override.variable);
        if (found != environment.end())
            applyConnectionKey(settings.connection, given, override.key, found->second, Origin{override.variable, ""});
    }

    // The variable's list replaces the file's as a whole; the two are not merged.
    if (const auto found = environment.find(kEnvPublicKeys); found != environment.end())
        settings.publicKeys = readPublicKeys(Origin{kEnvPublicKeys, ""}, found->second);

    // Reached with an empty host when the file has no host entry and the variable is not set; an
    // entry that is empty was refused by readHost before this.
    if (settings.connection.host.empty())
        throw SettingsError(shown + ": [connection] host: brak wymaganej nazwy serwera (ustaw host albo " +
                            kEnvHost + ")");
    // Has to follow both sources, because the scheme may come from the environment while the port
    // or the user comes from the file.
    applySchemeDefaults(settings.connection, given, shown);
    // A proxy key from the file or the environment keeps the system's proxy out. The lookup comes
    // last because it needs the final scheme and host.
    if (!given.proxy) {
        ConnectionSettings& c = settings.connection;
        const char* scheme = c.scheme == Scheme::Https ? "https" : "ftp";
        // Only here is assumeHttp set; the updater's own proxy key is read without it. A system
        // proxy that cannot be parsed stops the start too, with its own origin in the message.
        if (const auto named = systemProxy(scheme, c.host, environment))
            c.proxy = readProxy(Origin{named->origin, ""}, named->text, true);
    }
    return settings;
}

std::map<std::string, std::string> processEnvironment()
{
    std::map<std::string, std::string> variables;
    // environ itself can be null, for instance after clearenv; the map is then empty.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // The first equals sign divides the entry, so "A=b=c" gives the name "A" and the value
        // "b=c". An entry without one is skipped, and when a name occurs twice emplace keeps the
        // first value.
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos)
            variables.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return variables;
}

}  // namespace updater

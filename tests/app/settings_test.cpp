/*
 * Checks how loadSettings merges updater.ini with a map of environment variables into one
 * Settings, and what it says when it refuses them. Each test gets a fresh folder from
 * SettingsTest, writes the file or leaves it out, loads it, and compares fields or the text of the
 * SettingsError. Tables of cases drive the public keys, the scheme defaults, the proxy choice and
 * the errors; BadSettings is instantiated three times, for general, https and proxy mistakes. The
 * environment is passed in as a map, so a case names the variables it wants loadSettings to see. A
 * rule that runs through the error tests is that passwords stay out of messages.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "run_paths.h"
#include "settings.h"
#include "temp_folder.h"

namespace updater {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

using Environment = std::map<std::string, std::string>;

// Searched for in error messages, so it must be a text that no message would contain by chance.
constexpr const char* kSecret = "Tajne-Hasło-9";

// Two Ed25519 public keys in base64: the first is RFC 8032's first test key,
// the second the bytes 0 to 31.
constexpr const char* kKeyA = "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=";
// Both keys are 44 characters with one "=", which is 32 bytes in base64; the bad cases below vary
// this one to reach 31 and 33 bytes.
constexpr const char* kKeyB = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

// A fresh folder holding updater.ini (or nothing).
class SettingsTest : public ::testing::Test {
protected:
    // The temporary stream closes at the end of the statement, so the file is complete before
    // loadSettings opens it. Binary mode keeps line ends as the test spells them, also on Windows.
    void write(const std::string& text) const { std::ofstream(ini_, std::ios::binary) << text; }

    // Must stay the first member: the paths below are initialised from it in the order of
    // declaration, and the folder has to exist for as long as they are used.
    test::TempFolder temp_{"settings"};
    std::string folder_ = temp_.root();
    std::string ini_ = folder_ + "/updater.ini";
    // The settings file as messages name it (with "\" on Windows).
    std::string shownIni_ = shownPath(ini_);
};

// Pins the defaults for a file that names only the host. They are those of FTP; SchemeSettings
// covers how https changes the port and the user.
TEST_F(SettingsTest, AHostAloneTakesEveryDefault)
{
    write("[connection]\nhost = ftp.firma.pl\n");
    const Settings settings = loadSettings(ini_, {});
    EXPECT_EQ(settings.connection.host, "ftp.firma.pl");
    EXPECT_EQ(settings.connection.port, 21);
    EXPECT_EQ(settings.connection.user, "Skarvel");
    EXPECT_EQ(settings.connection.password, "");
    EXPECT_EQ(settings.connection.tls, TlsMode::Try);
    EXPECT_EQ(settings.connection.caFile, "");
    EXPECT_EQ(settings.connection.timeoutSeconds, 60);
    EXPECT_EQ(settings.notesViewer, "") << "the updater's own notes window";
    EXPECT_TRUE(settings.publicKeys.empty()) << "no key: releases are taken unsigned";
}

TEST_F(SettingsTest, ReadsEveryKeyOfTheFile)
{
    // A cafile that does not exist is refused (see MissingCaFile), so this one is created first.
    // Its content is no certificate, which shows that loading the settings does not depend on
    // parsing it.
    std::ofstream(folder_ + "/ca.pem") << "certificates";
    // Packs the tolerated variations into one file: a byte order mark before the first line, CRLF
    // line ends, section and key names in other case, "=" with and without blanks, both comment
    // signs and an empty line. The quotes keep the blanks at either end of the password, which
    // would otherwise be indistinguishable from padding.
    write("\xEF\xBB\xBF; updater settings\r\n"
          "[Connection]\r\n"
          "HOST = 10.0.0.5\r\n"
          "port=2121\r\n"
          "user = Jan\r\n"
          "password = \"  z odstępami  \"\r\n"
          "tls = require\r\n"
          "cafile = ca.pem\r\n"
          "# comment\r\n"
          "timeout = 15\r\n"
          "\r\n"
          "[run]\r\n"
          "notes_viewer = /usr/bin/mousepad\r\n");
    const Settings settings = loadSettings(ini_, {});
    EXPECT_EQ(settings.connection.host, "10.0.0.5");
    EXPECT_EQ(settings.connection.port, 2121);
    EXPECT_EQ(settings.connection.user, "Jan");
    EXPECT_EQ(settings.connection.password, "  z odstępami  ");
    EXPECT_EQ(settings.connection.tls, TlsMode::Require);
    EXPECT_EQ(settings.connection.caFile, folder_ + "/ca.pem") << "a relative cafile lies beside the settings";
    EXPECT_EQ(settings.connection.timeoutSeconds, 15);
    EXPECT_EQ(settings.notesViewer, "/usr/bin/mousepad");
}

// Every value in the file differs from its variable, so a value that was not overridden shows up.
// A variable with an unknown name is ignored, unlike an unknown key in the file, which is an
// error.
TEST_F(SettingsTest, TheEnvironmentOverridesTheFile)
{
    write("[connection]\nhost = a.example\nport = 21\nuser = Jan\npassword = plik\ntls = require\ntimeout = 30\n");
    const Settings settings = loadSettings(ini_, {{"UPDATER_HOST", "b.example"},
                                                  {"UPDATER_PORT", "2121"},
                                                  {"UPDATER_USER", "Anna"},
                                                  {"UPDATER_PASSWORD", ""},
                                                  {"UPDATER_TLS", "off"},
                                                  {"UPDATER_TIMEOUT", "5"},
                                                  {"UNRELATED", "x"}});
    EXPECT_EQ(settings.connection.host, "b.example");
    EXPECT_EQ(settings.connection.port, 2121);
    EXPECT_EQ(settings.connection.user, "Anna");
    // Present but empty differs from absent: it replaces the file's password with nothing. For the
    // host the same thing is an error, see EnvironmentEmptyHost.
    EXPECT_EQ(settings.connection.password, "") << "an empty variable still overrides";
    EXPECT_EQ(settings.connection.tls, TlsMode::Off);
    EXPECT_EQ(settings.connection.timeoutSeconds, 5);
}

// Nothing is written here, so updater.ini does not exist. The same load without UPDATER_HOST is
// refused in MissingFileWithoutHost.
TEST_F(SettingsTest, AMissingFileIsFineWhenTheEnvironmentGivesTheHost)
{
    const Settings settings = loadSettings(ini_, {{"UPDATER_HOST", "ftp.firma.pl"}, {"UPDATER_TLS", "try"}});
    EXPECT_EQ(settings.connection.host, "ftp.firma.pl");
    EXPECT_EQ(settings.connection.user, "Skarvel");
}

struct KeysCase {
    const char* name;
    const char* file;  // the [security] section, or nullptr for none
    Environment environment;
    // The expected keys in base64, in the order in which they must come out; empty when no key is
    // to be set.
    std::vector<const char*> keys;
};

std::ostream& operator<<(std::ostream& out, const KeysCase& c)
{
    return out << c.name;
}

// Joins the temporary folder of SettingsTest with a parameter. WithParamInterface is used because
// TestWithParam would bring in a second testing::Test base.
class PublicKeys : public SettingsTest, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(PublicKeys, AreReadInTheirOrder)
{
    const KeysCase& c = GetParam();
    write(std::string("[connection]\nhost = h\n") + (c.file != nullptr ? c.file : ""));
    std::vector<PublicKey> expected;
    // The decoded result is dereferenced without a check, so a case may list only keys that
    // decode.
    for (const char* key : c.keys)
        expected.push_back(*publicKeyFromBase64(key));
    // Vectors compare element by element, so a swapped order fails as well as a missing key.
    EXPECT_EQ(loadSettings(ini_, c.environment).publicKeys, expected);
}

// Keys are separated by commas, with blanks or tabs allowed around them, and the whole value may
// be quoted. The variable replaces the file's list and is not added to it: with one key in each
// place only the variable's remains, and an empty variable leaves none. TwoKeysWithBlanks lists
// the second constant first, so sorting the keys would be noticed.
INSTANTIATE_TEST_SUITE_P(
    Settings, PublicKeys,
    ::testing::Values(
        KeysCase{"NoSection", nullptr, {}, {}},
        KeysCase{"Empty", "[security]\npublic_keys =\n", {}, {}},
        KeysCase{"OneKey", "[security]\npublic_keys = 11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=\n", {}, {kKeyA}},
        KeysCase{"TwoKeysWithBlanks",
                 "[Security]\nPUBLIC_KEYS = AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8= ,\t"
                 "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=\n",
                 {},
                 {kKeyB, kKeyA}},
        KeysCase{"Quoted", "[security]\npublic_keys = \"11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=\"\n", {}, {kKeyA}},
        KeysCase{"FromTheEnvironment", nullptr, {{"UPDATER_PUBLIC_KEYS", "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo="}},
                 {kKeyA}},
        KeysCase{"EnvironmentReplacesTheFile",
                 "[security]\npublic_keys = 11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=\n",
                 {{"UPDATER_PUBLIC_KEYS", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="}},
                 {kKeyB}},
        KeysCase{"EmptyEnvironmentTurnsTheKeysOff",
                 "[security]\npublic_keys = 11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=\n",
                 {{"UPDATER_PUBLIC_KEYS", ""}},
                 {}}),
    [](const ::testing::TestParamInfo<KeysCase>& info) { return std::string(info.param.name); });

// One refused combination of file and environment, with the pieces its message must contain. The
// file text is put below two lines that the test writes itself, so its own first line is the third
// of the settings file: "host = h\nport = 0\n" puts the bad port at "@:4".
struct BadCase {
    const char* name;
    const char* file;  // nullptr: no file
    Environment environment;
    std::vector<std::string> mentions;  // a leading "@" stands for the settings file's path
};

std::ostream& operator<<(std::ostream& out, const BadCase& c)
{
    return out << c.name;
}

class BadSettings : public SettingsTest, public ::testing::WithParamInterface<BadCase> {};

// Besides naming the place of the mistake, no message may repeat the password, which is present in
// each file written here whatever the case is about.
TEST_P(BadSettings, GiveAClearErrorNamingTheFileAndTheKey)
{
    const BadCase& c = GetParam();
    // With nullptr the file is not created at all, which is a different case from a file that
    // lacks the host.
    if (c.file != nullptr)
        write(std::string("[connection]\npassword = ") + kSecret + "\n" + c.file);
    try {
        loadSettings(ini_, c.environment);
        FAIL() << "accepted";
    } catch (const SettingsError& error) {
        const std::string message = error.what();
        // "@:4" becomes the shown path followed by ":4", so the path and the line are checked as
        // one piece. Other mentions are looked up as they stand, in no particular order.
        for (const std::string& mention : c.mentions)
            EXPECT_THAT(message, HasSubstr(mention[0] == '@' ? shownIni_ + mention.substr(1) : mention));
        EXPECT_THAT(message, Not(HasSubstr(kSecret))) << "the password appears in an error";
    }
}

// A mistake in the file is reported with path and line, one in the environment with the name of
// the variable; a missing host has no line to point to, so only the path is expected. With
// [security] on the fourth line, its keys are at "@:5". The base64 cases separate bad text from a
// bad length: "==" at the end of 44 characters leaves 31 bytes, no "=" gives 33. An empty item
// counts as a key, so a trailing comma makes number 2 empty and a leading one number 1. Blanks
// alone do not separate keys.
INSTANTIATE_TEST_SUITE_P(
    Settings, BadSettings,
    ::testing::Values(
        BadCase{"MissingFileWithoutHost", nullptr, {}, {"@", "UPDATER_HOST", "host"}},
        BadCase{"NoHost", "port = 21\n", {}, {"@", "host"}},
        BadCase{"EmptyHost", "host =\n", {}, {"@:3", "host"}},
        BadCase{"HostWithBlank", "host = ftp firma\n", {}, {"@:3", "host", "ftp firma"}},
        BadCase{"PortNotANumber", "host = h\nport = abc\n", {}, {"@:4", "port", "abc"}},
        BadCase{"PortZero", "host = h\nport = 0\n", {}, {"@:4", "port", "1-65535"}},
        BadCase{"PortTooLarge", "host = h\nport = 70000\n", {}, {"@:4", "port"}},
        BadCase{"PortWithTail", "host = h\nport = 21x\n", {}, {"@:4", "port", "21x"}},
        BadCase{"UnknownTls", "host = h\ntls = maybe\n", {}, {"@:4", "tls", "maybe", "off, try, require"}},
        BadCase{"TimeoutZero", "host = h\ntimeout = 0\n", {}, {"@:4", "timeout"}},
        BadCase{"TimeoutNegative", "host = h\ntimeout = -5\n", {}, {"@:4", "timeout"}},
        BadCase{"EmptyUser", "host = h\nuser =\n", {}, {"@:4", "user"}},
        BadCase{"MissingCaFile", "host = h\ncafile = /no/such/ca.pem\n", {}, {"@:4", "cafile", "/no/such/ca.pem"}},
        BadCase{"UnknownKey", "hots = h\n", {}, {"@:3", "hots"}},
        BadCase{"UnknownSection", "host = h\n[proxy]\nhost = p\n", {}, {"@:5", "[proxy]"}},
        BadCase{"UnknownRunKey", "host = h\n[run]\nviewer = x\n", {}, {"@:5", "viewer"}},
        BadCase{"LineWithoutEquals", "host = h\njust text\n", {}, {"@:4", "="}},
        BadCase{"KeyGivenTwice", "host = h\nhost = g\n", {}, {"@:4", "host"}},
        BadCase{"PasswordGivenTwice", "host = h\npassword = other\n", {}, {"@:4", "password"}},
        BadCase{"EnvironmentPortNotANumber", "host = h\n", {{"UPDATER_PORT", "abc"}}, {"UPDATER_PORT", "abc"}},
        BadCase{"EnvironmentTlsUnknown", "host = h\n", {{"UPDATER_TLS", "yes"}}, {"UPDATER_TLS", "yes"}},
        BadCase{"EnvironmentEmptyHost", "host = h\n", {{"UPDATER_HOST", ""}}, {"UPDATER_HOST"}},
        BadCase{"EnvironmentTimeoutZero", "host = h\n", {{"UPDATER_TIMEOUT", "0"}}, {"UPDATER_TIMEOUT"}},
        BadCase{"KeyNotBase64", "host = h\n[security]\npublic_keys = klucz!\n", {},
                {"@:5", "public_keys", "\"klucz!\"", "base64"}},
        BadCase{"KeyWithoutPadding", "host = h\n[security]\npublic_keys = 11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo\n",
                {}, {"@:5", "public_keys", "base64"}},
        BadCase{"KeyOfThirtyOneBytes",
                "host = h\n[security]\npublic_keys = AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg==\n", {},
                {"@:5", "public_keys", "31 bajtów zamiast 32"}},
        BadCase{"KeyOfThirtyThreeBytes",
                "host = h\n[security]\npublic_keys = AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g\n", {},
                {"@:5", "public_keys", "33 bajtów zamiast 32"}},
        BadCase{"SecondKeyBad",
                "host = h\n[security]\npublic_keys = 11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=, x\n", {},
                {"@:5", "klucz publiczny nr 2", "\"x\""}},
        BadCase{"EmptyItem",
                "host = h\n[security]\npublic_keys = 11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=,\n", {},
                {"@:5", "klucz publiczny nr 2 jest pusty"}},
        BadCase{"LeadingComma", "host = h\n[security]\npublic_keys = ,11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=\n",
                {}, {"@:5", "klucz publiczny nr 1 jest pusty"}},
        BadCase{"KeysSeparatedByBlanks",
                "host = h\n[security]\npublic_keys = 11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo= "
                "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=\n",
                {}, {"@:5", "base64"}},
        BadCase{"UnknownSecurityKey", "host = h\n[security]\npublic_key = x\n", {}, {"@:5", "public_key"}},
        BadCase{"EnvironmentKeyNotBase64", "host = h\n", {{"UPDATER_PUBLIC_KEYS", "abc"}},
                {"UPDATER_PUBLIC_KEYS", "\"abc\"", "base64"}},
        BadCase{"EnvironmentKeyWithControlCharacter", "host = h\n", {{"UPDATER_PUBLIC_KEYS", "ab\x01"}},
                {"UPDATER_PUBLIC_KEYS", "znak sterujący"}}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// The four values that depend on the scheme or are normalised while loading. The user is empty
// where no account is expected.
struct SchemeCase {
    const char* name;
    const char* file;  // below "[connection]\nhost = h\n"
    Environment environment;
    Scheme scheme;
    int port;
    // The expected form, with a slash at both ends however the setting was written.
    const char* path;
    const char* user;
};

std::ostream& operator<<(std::ostream& out, const SchemeCase& c)
{
    return out << c.name;
}

class SchemeSettings : public SettingsTest, public ::testing::WithParamInterface<SchemeCase> {};

// The scheme decides the port and the account unless they are given.
TEST_P(SchemeSettings, TakeTheSchemesDefaultsUnlessGiven)
{
    // Only the connection part is kept, copied out of the temporary Settings that loadSettings
    // returns.
    const SchemeCase& c = GetParam();
    write(std::string("[connection]\nhost = h\n") + c.file);
    const ConnectionSettings settings = loadSettings(ini_, c.environment).connection;
    EXPECT_EQ(settings.scheme, c.scheme);
    EXPECT_EQ(settings.port, c.port);
    EXPECT_EQ(settings.path, c.path);
    EXPECT_EQ(settings.user, c.user);
}

// Defaults follow the scheme that is left after the environment has been applied:
// UPDATER_SCHEME=ftp over a file with https gives 21 and "Skarvel", not 443 and no user. A port
// given in the file survives a scheme from the environment, so 2121 stays with https. A path gains
// the slashes it lacks and keeps those it has, so "pub" becomes "/pub/" and "/" stays a single
// slash; blanks and Polish letters are kept unescaped.
INSTANTIATE_TEST_SUITE_P(
    Settings, SchemeSettings,
    ::testing::Values(
        SchemeCase{"FtpByDefault", "", {}, Scheme::Ftp, 21, "/", "Skarvel"},
        SchemeCase{"HttpsOnItsPortWithoutAccount", "scheme = https\n", {}, Scheme::Https, 443, "/", ""},
        SchemeCase{"HttpsWithPortAndAccount", "scheme = https\nport = 8443\nuser = Jan\npassword = x\n", {},
                   Scheme::Https, 8443, "/", "Jan"},
        SchemeCase{"HttpsFromTheEnvironment", "port = 2121\n", {{"UPDATER_SCHEME", "https"}}, Scheme::Https, 2121,
                   "/", ""},
        SchemeCase{"TheEnvironmentTurnsHttpsBackToFtp", "scheme = https\n", {{"UPDATER_SCHEME", "ftp"}},
                   Scheme::Ftp, 21, "/", "Skarvel"},
        SchemeCase{"PathWithoutSlashes", "scheme = https\npath = pub/aktualizacje\n", {}, Scheme::Https, 443,
                   "/pub/aktualizacje/", ""},
        SchemeCase{"PathWithBothSlashes", "scheme = https\npath = /pub/aktualizacje/\n", {}, Scheme::Https, 443,
                   "/pub/aktualizacje/", ""},
        SchemeCase{"PathWithBlanksAndPolishLetters", "scheme = https\npath = /wydania klienta/źródło\n", {},
                   Scheme::Https, 443, "/wydania klienta/źródło/", ""},
        SchemeCase{"RootPath", "scheme = https\npath = /\n", {}, Scheme::Https, 443, "/", ""},
        SchemeCase{"PathFromTheEnvironment", "scheme = https\npath = /a\n", {{"UPDATER_PATH", "b/c/"}},
                   Scheme::Https, 443, "/b/c/", ""},
        SchemeCase{"PathForFtpToo", "path = pub\n", {}, Scheme::Ftp, 21, "/pub/", "Skarvel"}),
    [](const ::testing::TestParamInfo<SchemeCase>& info) { return std::string(info.param.name); });

// Runs the same BadSettings test under another prefix, which keeps the generated names apart from
// the first table's. HttpsPasswordWithoutUser needs no password of its own: the test writes one
// into each file, and https has no default user to go with it, so the message names both keys and
// no single line. HttpsWithoutTls is reported at tls, the fifth line, though either of the two
// settings could be changed. Paths are refused for "?", "%", a backslash, an empty component or
// "..", and for a control character from the environment.
INSTANTIATE_TEST_SUITE_P(
    HttpsSettings, BadSettings,
    ::testing::Values(
        BadCase{"UnknownScheme", "host = h\nscheme = http\n", {}, {"@:4", "scheme", "\"http\"", "ftp, https"}},
        BadCase{"EnvironmentSchemeUnknown", "host = h\n", {{"UPDATER_SCHEME", "sftp"}}, {"UPDATER_SCHEME", "sftp"}},
        BadCase{"HttpsWithoutTls", "host = h\nscheme = https\ntls = off\n", {}, {"@:5", "tls = off", "https"}},
        BadCase{"HttpsPasswordWithoutUser", "host = h\nscheme = https\n", {}, {"@", "password", "user"}},
        BadCase{"PathWithQuery", "host = h\npath = /a?b\n", {}, {"@:4", "path", "?"}},
        BadCase{"PathWithPercent", "host = h\npath = /a%20b\n", {}, {"@:4", "path", "%"}},
        BadCase{"PathWithBackslash", "host = h\npath = a\\b\n", {}, {"@:4", "path"}},
        BadCase{"PathGoingUp", "host = h\npath = /a/../b\n", {}, {"@:4", "path", ".."}},
        BadCase{"PathWithEmptyComponent", "host = h\npath = /a//b\n", {}, {"@:4", "path"}},
        BadCase{"EnvironmentPathWithControlCharacter", "host = h\n", {{"UPDATER_PATH", "/a\tb"}},
                {"UPDATER_PATH", "znak sterujący"}}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// One set of places where a proxy can be named, with the one that must win.
struct ProxyCase {
    const char* name;
    const char* file;  // below "[connection]\nhost = h\n"
    Environment environment;
    // The text "none" stands for no proxy; a name and password in the address are expected as
    // "***".
    const char* shown;   // the proxy as shownProxy gives it
    const char* origin;  // where it was named ("" for none)
};

std::ostream& operator<<(std::ostream& out, const ProxyCase& c)
{
    return out << c.name;
}

class ProxySettings : public SettingsTest, public ::testing::WithParamInterface<ProxyCase> {};

// The setting, then UPDATER_PROXY, then the system's variables for the
// scheme and the host.
TEST_P(ProxySettings, ChooseTheProxyInOrder)
{
    const ProxyCase& c = GetParam();
    // The host has a domain here so that no_proxy = firma.pl in the last case can match it by its
    // ending.
    write(std::string("[connection]\nhost = h.firma.pl\n") + c.file);
    const ProxySetting proxy = loadSettings(ini_, c.environment).connection.proxy;
    EXPECT_EQ(shownProxy(proxy), c.shown);
    // The origin matters only when a proxy is in use; the cases that expect "none" leave it empty.
    if (proxy.used()) {
        EXPECT_THAT(proxy.origin, HasSubstr(c.origin));
    }
}

// The first source that says anything decides, and "none" is an answer too: in the file it shuts
// out all_proxy, in UPDATER_PROXY it cancels the file's proxy. TheSystemsForFtp sets both system
// variables to show that only the one for the scheme counts, and its "p:8080" without a scheme is
// read as http. NoProxyKeepsTheHostAway has a usable all_proxy that no_proxy takes out again.
INSTANTIATE_TEST_SUITE_P(
    Settings, ProxySettings,
    ::testing::Values(
        ProxyCase{"NoneNamed", "", {}, "none", ""},
        ProxyCase{"TheSetting", "proxy = http://jan:tajne@p:3128\n", {}, "http://***@p:3128", "[connection] proxy"},
        ProxyCase{"TheVariable", "", {{"UPDATER_PROXY", "socks5h://p:1080"}}, "socks5h://p:1080", "UPDATER_PROXY"},
        ProxyCase{"TheVariableOverridesNone", "proxy = none\n", {{"UPDATER_PROXY", "http://p:1"}}, "http://p:1",
                  "UPDATER_PROXY"},
        ProxyCase{"TheVariableMayBeNone", "proxy = http://p:1\n", {{"UPDATER_PROXY", "none"}}, "none", ""},
        ProxyCase{"TheSystemsForFtp", "", {{"ftp_proxy", "p:8080"}, {"https_proxy", "http://q:1"}}, "http://p:8080",
                  "ftp_proxy"},
        ProxyCase{"TheSystemsForHttps", "scheme = https\n", {{"ftp_proxy", "http://p:1"}, {"https_proxy", "http://q:2"}},
                  "http://q:2", "https_proxy"},
        ProxyCase{"NoneOverridesTheSystem", "proxy = none\n", {{"all_proxy", "http://p:1"}}, "none", ""},
        ProxyCase{"NoProxyKeepsTheHostAway", "", {{"all_proxy", "http://p:1"}, {"no_proxy", "firma.pl"}}, "none",
                  ""}),
    [](const ::testing::TestParamInfo<ProxyCase>& info) { return std::string(info.param.name); });

// Proxy mistakes are reported where the proxy was named: the line in the file, UPDATER_PROXY, or
// the system's own variable. A bad system variable is an error and is not skipped in favour of a
// direct connection; 99999 is beyond the largest port, 65535. BadSettings searches messages for
// the connection's password only, so the proxy's has its own test below.
INSTANTIATE_TEST_SUITE_P(
    ProxySettings, BadSettings,
    ::testing::Values(
        BadCase{"ProxyWithoutPort", "host = h\nproxy = http://jan:Sekret-Proxy@p\n", {},
                {"@:4", "proxy", "brak portu"}},
        BadCase{"ProxyOfAnotherKind", "host = h\nproxy = ftp://p:21\n", {}, {"@:4", "proxy", "http, socks5h"}},
        BadCase{"EnvironmentProxyBad", "host = h\n", {{"UPDATER_PROXY", "http://jan:Sekret-Proxy@:1"}},
                {"UPDATER_PROXY", "brak nazwy"}},
        BadCase{"SystemProxyBad", "host = h\n", {{"ftp_proxy", "http://jan:Sekret-Proxy@p:99999"}},
                {"ftp_proxy", "port"}}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, NoMessageShowsTheProxysPassword)
{
    write("[connection]\nhost = h\n");
    // Each address fails at a different point, because an error raised early could quote the text
    // before the password has been split off: no port, port 0, a kind that is not supported, a
    // broken percent escape inside the password, and an IPv6 bracket that is not closed.
    for (const char* text : {"http://jan:Sekret-Proxy@p", "http://jan:Sekret-Proxy@p:0", "socks5://jan:Sekret-Proxy@p:1",
                             "http://jan:Sekret-Proxy%zz@p:1", "http://jan:Sekret-Proxy@[::1"}) {
        try {
            loadSettings(ini_, {{"UPDATER_PROXY", text}});
            // Returns from the whole test, so the addresses after an accepted one are not tried.
            FAIL() << "accepted " << text;
        } catch (const SettingsError& error) {
            // The address is streamed so that a failure tells which one leaked.
            EXPECT_THAT(error.what(), Not(HasSubstr("Sekret-Proxy"))) << text;
        }
    }
}

// The key is a known one with a good value; only the missing section header above it makes it
// wrong. It is the first line of the file, hence ":1".
TEST_F(SettingsTest, KeyOutsideASectionIsNamed)
{
    write("host = h\n");
    try {
        loadSettings(ini_, {});
        FAIL() << "accepted";
    } catch (const SettingsError& error) {
        EXPECT_THAT(error.what(), HasSubstr(shownIni_ + ":1"));
        EXPECT_THAT(error.what(), HasSubstr("host"));
    }
}

TEST_F(SettingsTest, APasswordWithAControlCharacterIsRefusedWithoutShowingIt)
{
    // A carriage return is the likely accident, left over from a file with Windows line ends; the
    // byte 01 stands for the other control characters. Both are appended to the known password, so
    // finding that password in the message would show that the value was quoted.
    for (const Environment& environment : {Environment{{"UPDATER_PASSWORD", std::string(kSecret) + "\r"}},
                                           Environment{{"UPDATER_PASSWORD", std::string(kSecret) + "\x01"}}}) {
        // The file is valid by itself, so the variable alone can cause the refusal.
        write("[connection]\nhost = h\n");
        try {
            loadSettings(ini_, environment);
            FAIL() << "accepted";
        } catch (const SettingsError& error) {
            // The message has to name the variable, as it may not show the value that is wrong.
            EXPECT_THAT(error.what(), HasSubstr("UPDATER_PASSWORD"));
            EXPECT_THAT(error.what(), Not(HasSubstr(kSecret)));
        }
    }
}

TEST_F(SettingsTest, AFileThatCannotBeReadIsAnError)
{
    // A folder under the file's name exists but cannot be read as a file, on every platform and
    // whatever rights the test runs with.
    fs::create_directory(ini_);
    try {
        // The host is supplied, which would make a missing file acceptable; the error therefore
        // shows that an unreadable file is not treated as a missing one.
        loadSettings(ini_, {{"UPDATER_HOST", "h"}});
        FAIL() << "accepted a folder as the settings file";
    } catch (const SettingsError& error) {
        EXPECT_THAT(error.what(), HasSubstr(shownIni_));
    }
}

}  // namespace
}  // namespace updater

// The proxy's text as the settings and the system give it: read strictly,
// and shown without its credentials.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "proxy_setting.h"

namespace updater {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct GoodCase {
    const char* name;
    const char* text;
    bool assumeHttp;
    ProxySetting::Kind kind;
    const char* host;
    int port;
    const char* user;
    const char* password;
    const char* shown;
};

std::ostream& operator<<(std::ostream& out, const GoodCase& c) { return out << c.name; }

class ProxyText : public ::testing::TestWithParam<GoodCase> {};

TEST_P(ProxyText, IsReadIntoItsPartsAndShownWithoutCredentials)
{
    const GoodCase& c = GetParam();
    const ProxySetting proxy = parseProxy(c.text, c.assumeHttp);
    EXPECT_EQ(proxy.kind, c.kind);
    EXPECT_EQ(proxy.host, c.host);
    EXPECT_EQ(proxy.port, c.port);
    EXPECT_EQ(proxy.user, c.user);
    EXPECT_EQ(proxy.password, c.password);
    EXPECT_EQ(shownProxy(proxy), c.shown);
}

constexpr auto kHttp = ProxySetting::Kind::Http;
constexpr auto kSocks = ProxySetting::Kind::Socks5h;

INSTANTIATE_TEST_SUITE_P(
    Proxies, ProxyText,
    ::testing::Values(
        GoodCase{"None", "none", false, ProxySetting::Kind::None, "", 0, "", "", "none"},
        GoodCase{"Http", "http://proxy.firma.pl:3128", false, kHttp, "proxy.firma.pl", 3128, "", "",
                 "http://proxy.firma.pl:3128"},
        GoodCase{"HttpWithClosingSlash", "http://10.0.0.1:8080/", false, kHttp, "10.0.0.1", 8080, "", "",
                 "http://10.0.0.1:8080"},
        GoodCase{"HttpWithLogin", "http://jan:tajne@proxy:3128", false, kHttp, "proxy", 3128, "jan", "tajne",
                 "http://***@proxy:3128"},
        GoodCase{"PasswordWithAtAndColon", "http://jan:a@b:c@proxy:3128", false, kHttp, "proxy", 3128, "jan",
                 "a@b:c", "http://***@proxy:3128"},
        GoodCase{"PercentEncodedLogin", "http://jan%40firma:p%3Aw%25@proxy:3128", false, kHttp, "proxy", 3128,
                 "jan@firma", "p:w%", "http://***@proxy:3128"},
        GoodCase{"UserWithoutPassword", "socks5h://jan@proxy:1080", false, kSocks, "proxy", 1080, "jan", "",
                 "socks5h://***@proxy:1080"},
        GoodCase{"Socks5h", "SOCKS5H://[::1]:1080", false, kSocks, "[::1]", 1080, "", "", "socks5h://[::1]:1080"},
        GoodCase{"WithoutSchemeFromTheSystem", "proxy.firma.pl:8080", true, kHttp, "proxy.firma.pl", 8080, "", "",
                 "http://proxy.firma.pl:8080"}),
    [](const ::testing::TestParamInfo<GoodCase>& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    const char* text;
    const char* why;
};

std::ostream& operator<<(std::ostream& out, const BadCase& c) { return out << c.name; }

class BadProxyText : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadProxyText, IsRefusedWithAReasonThatNeverShowsTheCredentials)
{
    try {
        parseProxy(GetParam().text);
        FAIL() << "accepted";
    } catch (const ProxySyntaxError& error) {
        EXPECT_THAT(error.what(), HasSubstr(GetParam().why));
        EXPECT_THAT(error.what(), Not(HasSubstr("Tajne9")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Proxies, BadProxyText,
    ::testing::Values(BadCase{"NoScheme", "jan:Tajne9@proxy:3128", "oczekiwano none"},
                      BadCase{"Https", "https://jan:Tajne9@proxy:3128", "nieobsługiwany"},
                      BadCase{"Socks4", "socks4://proxy:1080", "nieobsługiwany"},
                      BadCase{"Socks5WithLocalNames", "socks5://proxy:1080", "socks5h"},
                      BadCase{"NoPort", "http://jan:Tajne9@proxy", "brak portu"},
                      BadCase{"PortZero", "http://proxy:0", "port"},
                      BadCase{"PortTooLarge", "http://proxy:65536", "port"},
                      BadCase{"PortNotANumber", "http://proxy:80a", "port"},
                      BadCase{"NoHost", "http://jan:Tajne9@:3128", "brak nazwy"},
                      BadCase{"HostWithPath", "http://proxy/x:3128", "nieprawidłowa nazwa"},
                      BadCase{"EmptyUser", "http://:Tajne9@proxy:3128", "pusta nazwa użytkownika"},
                      BadCase{"BadPercent", "http://jan:Tajne9%G1@proxy:3128", "%XX"},
                      BadCase{"ControlCharacterEncoded", "http://jan:Tajne9%0A@proxy:3128", "sterujący"},
                      BadCase{"UnclosedIpv6", "http://[::1:3128", "]"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST(ProxyAddress, NeverHoldsTheCredentials)
{
    EXPECT_EQ(proxyAddress(parseProxy("http://jan:Tajne9@proxy:3128")), "http://proxy:3128");
    EXPECT_EQ(proxyAddress(parseProxy("socks5h://jan:Tajne9@10.1.1.1:1080")), "socks5h://10.1.1.1:1080");
    EXPECT_EQ(proxyAddress(parseProxy("none")), "");
}

}  // namespace
}  // namespace updater

// The proxy the system's variables name: which variable counts for which
// scheme, and which hosts no_proxy keeps away from it.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "system_proxy.h"

namespace updater {
namespace {

using Environment = std::map<std::string, std::string>;

struct VariableCase {
    const char* name;
    const char* scheme;
    const char* host;
    Environment environment;
    std::optional<std::string> text;  // nothing: no proxy
    const char* origin;
};

std::ostream& operator<<(std::ostream& out, const VariableCase& c) { return out << c.name; }

class ProxyVariables : public ::testing::TestWithParam<VariableCase> {};

TEST_P(ProxyVariables, NameTheProxyOfTheScheme)
{
    const VariableCase& c = GetParam();
    const auto proxy = environmentProxy(c.scheme, c.host, c.environment);
    ASSERT_EQ(proxy.has_value(), c.text.has_value());
    if (proxy) {
        EXPECT_EQ(proxy->text, *c.text);
        EXPECT_EQ(proxy->origin, c.origin);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Variables, ProxyVariables,
    ::testing::Values(
        VariableCase{"NoneSet", "https", "a.pl", {{"PATH", "/bin"}}, std::nullopt, ""},
        VariableCase{"HttpsProxy", "https", "a.pl", {{"https_proxy", "http://p:3128"}}, "http://p:3128", "https_proxy"},
        VariableCase{"CapitalsToo", "https", "a.pl", {{"HTTPS_PROXY", "http://p:3128"}}, "http://p:3128", "HTTPS_PROXY"},
        VariableCase{"SmallLettersFirst", "https", "a.pl", {{"HTTPS_PROXY", "http://P:1"}, {"https_proxy", "http://p:2"}},
                     "http://p:2", "https_proxy"},
        VariableCase{"FtpTakesFtpProxy", "ftp", "a.pl", {{"https_proxy", "http://h:1"}, {"ftp_proxy", "http://f:2"}},
                     "http://f:2", "ftp_proxy"},
        VariableCase{"HttpProxyIsNotForHttps", "https", "a.pl", {{"http_proxy", "http://p:3128"}}, std::nullopt, ""},
        VariableCase{"AllProxyLast", "ftp", "a.pl", {{"all_proxy", "socks5h://s:1080"}}, "socks5h://s:1080", "all_proxy"},
        VariableCase{"SchemeBeforeAll", "https", "a.pl", {{"all_proxy", "socks5h://s:1"}, {"https_proxy", "http://h:2"}},
                     "http://h:2", "https_proxy"},
        VariableCase{"EmptyVariableIsNone", "https", "a.pl", {{"https_proxy", " "}}, std::nullopt, ""},
        VariableCase{"NoProxyNamesTheHost", "https", "a.pl", {{"https_proxy", "http://p:1"}, {"no_proxy", "b.pl, a.pl"}},
                     std::nullopt, ""},
        VariableCase{"NoProxyNamesTheDomain", "https", "www.Firma.pl",
                     {{"https_proxy", "http://p:1"}, {"NO_PROXY", ".firma.pl"}}, std::nullopt, ""},
        VariableCase{"NoProxyStar", "ftp", "a.pl", {{"ftp_proxy", "http://p:1"}, {"no_proxy", "*"}}, std::nullopt, ""},
        VariableCase{"NoProxyOnlyWholeLabels", "https", "notfirma.pl",
                     {{"https_proxy", "http://p:1"}, {"no_proxy", "firma.pl"}}, "http://p:1", "https_proxy"},
        VariableCase{"NoProxyAnAddress", "https", "127.0.0.1",
                     {{"https_proxy", "http://p:1"}, {"no_proxy", "localhost,127.0.0.1"}}, std::nullopt, ""}),
    [](const ::testing::TestParamInfo<VariableCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace updater

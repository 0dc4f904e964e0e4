// The URLs of the transfer control's requests: the scheme, the server and the
// folder that holds the release, each part encoded once.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "ftp_command.h"
#include "remote_url.h"
#include "run_error.h"

namespace updater {
namespace {

struct UrlCase {
    const char* name;
    Scheme scheme;
    const char* host;
    int port;
    const char* folder;
    const char* remote;
    FtpCommand::Verb verb;
    const char* url;
};

std::ostream& operator<<(std::ostream& out, const UrlCase& c) { return out << c.name; }

class RequestUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(RequestUrl, JoinsTheSchemeTheServerTheFolderAndThePath)
{
    const UrlCase& c = GetParam();
    EXPECT_EQ(remoteUrl(c.scheme, c.host, c.port, encodeRemotePath(underRemoteFolder(c.folder, c.remote), c.verb)),
              c.url);
}

constexpr auto kGet = FtpCommand::Verb::Get;
constexpr auto kDir = FtpCommand::Verb::Dir;

INSTANTIATE_TEST_SUITE_P(
    Requests, RequestUrl,
    ::testing::Values(
        UrlCase{"FtpAsEver", Scheme::Ftp, "ftp.firma.pl", 21, "/", "qv_1/info.dat", kGet,
                "ftp://ftp.firma.pl:21/qv_1/info.dat"},
        UrlCase{"FtpListing", Scheme::Ftp, "127.0.0.1", 2121, "/", "qv_1", kDir, "ftp://127.0.0.1:2121/qv_1/"},
        UrlCase{"HttpsAtTheRoot", Scheme::Https, "www.firma.pl", 443, "/", "qv_1/info.dat", kGet,
                "https://www.firma.pl:443/qv_1/info.dat"},
        UrlCase{"HttpsBelowAFolder", Scheme::Https, "www.firma.pl", 8443, "/pub/aktualizacje/",
                "qv_1/klient.exe.zip", kGet, "https://www.firma.pl:8443/pub/aktualizacje/qv_1/klient.exe.zip"},
        UrlCase{"AFolderWithoutItsClosingSlash", Scheme::Https, "www.firma.pl", 443, "/pub",
                "qv_1/info.dat", kGet, "https://www.firma.pl:443/pub/qv_1/info.dat"},
        UrlCase{"BlanksAndPolishLettersAreEncoded", Scheme::Https, "www.firma.pl", 443, "/wydania klienta/",
                "qv_1/dane/wzór.txt.zip", kGet,
                "https://www.firma.pl:443/wydania%20klienta/qv_1/dane/wz%c3%b3r.txt.zip"},
        UrlCase{"AnIpv6Server", Scheme::Https, "::1", 443, "/", "qv_1/info.dat", kGet,
                "https://[::1]:443/qv_1/info.dat"}),
    [](const ::testing::TestParamInfo<UrlCase>& info) { return std::string(info.param.name); });

TEST(RequestUrl, AServerThatIsNoHostNameIsRefused)
{
    EXPECT_THROW(remoteUrl(Scheme::Https, "www.firma.pl/inne", 443, "/qv_1/info.dat"), RunError);
    EXPECT_THROW(remoteUrl(Scheme::Https, "www.firma.pl", 0, "/qv_1/info.dat"), RunError);
}

}  // namespace
}  // namespace updater

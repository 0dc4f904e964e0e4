// Whole unattended updates through a proxy, by the real program against the
// real servers: FTP, FTPS and HTTPS through an HTTP proxy (CONNECT tunnels) and a
// SOCKS5 proxy, named by the settings, by UPDATER_PROXY or by the system's
// variables; what the proxy carried; and a proxy that refuses, with its own
// cause. The proxy's password shows up nowhere.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "proxy_server_fixture.h"

namespace updater::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::ProxyServerFixture;
using testing::ProxyServerOptions;

const std::string kTitle = "Aktualizacja oprogramowania";
// The whole standard output of a successful run, less its newline. Tests compare for equality, so
// a stray extra line fails them as much as a missing box.
const std::string kCompletedLine =
    R"({"kind":"information","title":"Aktualizacja oprogramowania","text":"Aktualizacja zakończona"})";
// The password the updater is given, and the text searched for in its output. It holds only
// letters, digits and hyphens, so it stands in a proxy URL as it is, with no percent-encoding that
// would hide it from a plain search.
constexpr const char* kProxyPassword = "Haslo-Proxy-8Xq";

enum class Scheme { Ftp, Ftps, Https };
enum class NamedBy { Setting, UpdaterVariable, SystemVariable };

struct RouteCase {
    const char* name;
    Scheme scheme;
    ProxyServerOptions::Kind kind;
    bool login;
    NamedBy namedBy;
};

// GoogleTest prints a parameter through this operator, so a failing case shows its name instead of
// raw bytes.
std::ostream& operator<<(std::ostream& out, const RouteCase& c) { return out << c.name; }

class ProxiedUpdate : public UpdaterE2eTest {
protected:
    // The usual release on the server of `scheme`, and the settings for it
    // with `proxyLine` added.
    void prepare(Scheme scheme, const std::string& proxyLine = "")
    {
        makeProgramFolder();
        writeUsualFiles();
        if (scheme == Scheme::Ftp || scheme == Scheme::Ftps) {
            testing::FtpServerOptions options;
            options.tls = scheme == Scheme::Ftps;
            // The server starts before the settings are written, because its port and certificate
            // path go into them.
            startServer(options);
            publishRelease();
            const std::string tls =
                options.tls ? "tls = require\ncafile = " + server_->caFile() + "\n" : std::string();
            // `proxyLine` is appended last and still belongs to [connection], the only section
            // here. It has to bring its own newline; an empty one adds nothing.
            writeSettings("[connection]\nhost = 127.0.0.1\nport = " + std::to_string(server_->port()) +
                          "\npassword = " + kPassword + "\ntimeout = 5\n" + tls + proxyLine);
        } else {
            startWebServer();
            writeSettingsForWebServer(proxyLine);
        }
    }

    // The bytes of every file the server publishes.
    long long publishedBytes() const
    {
        long long bytes = 0;
        // `prepare` starts one of the two servers, so a null `server_` means the web server.
        // Calling this before `prepare` would dereference a null pointer.
        const std::string home = server_ ? server_->home() : web_->home();
        for (const auto& entry : fs::recursive_directory_iterator(home + "/qv_1"))
            if (entry.is_regular_file())
                bytes += static_cast<long long>(entry.file_size());
        return bytes;
    }

    int serverPort() const { return server_ ? server_->port() : web_->port(); }

    // Call it after the run has ended, so that the log is read with everything the run wrote.
    // Standard output, standard error and the log are each searched.
    void expectNoProxyPassword(const ProcessOutcome& outcome) const
    {
        const std::string log = readProgramFile("updater.log");
        for (const std::string* text : {&outcome.out, &outcome.err, &log})
            EXPECT_EQ(text->find(kProxyPassword), std::string::npos) << "the proxy's password shows:\n" << *text;
    }
};

class ProxyRoute : public ProxiedUpdate, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(ProxyRoute, CarriesTheWholeUpdate)
{
    const RouteCase& c = GetParam();
    ProxyServerOptions options;
    options.kind = c.kind;
    if (c.login) {
        options.user = "jan";
        options.password = kProxyPassword;
    }
    // The proxy has to be running before `prepare`, since its URL goes into the settings or the
    // environment. That URL is also the only way the login reaches the updater.
    const ProxyServerFixture proxy(options);
    std::string proxyLine;
    // Just one channel names the proxy in each case, so a pass cannot be owed to another. With
    // SystemVariable, Https uses https_proxy, while Ftp and Ftps both use ftp_proxy.
    if (c.namedBy == NamedBy::Setting)
        proxyLine = "proxy = " + proxy.url() + "\n";
    else if (c.namedBy == NamedBy::UpdaterVariable)
        environment_ = {"UPDATER_PROXY=" + proxy.url()};
    else
        environment_ = {std::string(c.scheme == Scheme::Https ? "https_proxy=" : "ftp_proxy=") + proxy.url()};
    prepare(c.scheme, proxyLine);

    const ProcessOutcome outcome = runUpdater({"--unattended"});

    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(outcome.out, kCompletedLine + "\n");
    expectUsualUpdateDone();
    const auto tunnels = proxy.tunnels();
    // This has to be an ASSERT: `front()` on an empty vector below would be undefined behaviour.
    ASSERT_FALSE(tunnels.empty()) << "nothing went through the proxy";
    // Only the first tunnel is held to the server's main port. FTP opens its data connections on
    // other ports, so later tunnels may have other targets; the loop checks just their status.
    EXPECT_EQ(tunnels.front().target, "127.0.0.1:" + std::to_string(serverPort()));
    for (const testing::ProxyTunnel& tunnel : tunnels)
        EXPECT_EQ(tunnel.status, "200") << tunnel.target;
    // The count takes in every published file, whether or not this run fetches it, so half is
    // asked for: with 10000 bytes published, at least 5000 must have come through. A run that
    // tunnelled only the FTP control connection and fetched its files directly would fall short.
    EXPECT_GE(proxy.bytesDownFrom(), publishedBytes() / 2) << "the files did not come through the proxy";
    expectNoProxyPassword(outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, ProxyRoute,
    ::testing::Values(
        RouteCase{"FtpThroughAnHttpProxy", Scheme::Ftp, ProxyServerOptions::Kind::Http, false, NamedBy::Setting},
        RouteCase{"FtpThroughAnHttpProxyWithLogin", Scheme::Ftp, ProxyServerOptions::Kind::Http, true,
                  NamedBy::UpdaterVariable},
        RouteCase{"FtpThroughTheSystemsProxy", Scheme::Ftp, ProxyServerOptions::Kind::Http, false,
                  NamedBy::SystemVariable},
        RouteCase{"FtpsThroughAnHttpProxyWithLogin", Scheme::Ftps, ProxyServerOptions::Kind::Http, true,
                  NamedBy::Setting},
        RouteCase{"FtpsThroughSocks5", Scheme::Ftps, ProxyServerOptions::Kind::Socks5, false, NamedBy::Setting},
        RouteCase{"HttpsThroughAnHttpProxyWithLogin", Scheme::Https, ProxyServerOptions::Kind::Http, true,
                  NamedBy::Setting},
        RouteCase{"HttpsThroughTheSystemsProxy", Scheme::Https, ProxyServerOptions::Kind::Http, true,
                  NamedBy::SystemVariable},
        RouteCase{"HttpsThroughSocks5WithLogin", Scheme::Https, ProxyServerOptions::Kind::Socks5, true,
                  NamedBy::Setting},
        RouteCase{"FtpThroughSocks5", Scheme::Ftp, ProxyServerOptions::Kind::Socks5, false,
                  NamedBy::UpdaterVariable}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

// The system's proxy is passed by for a host that no_proxy names, and for
// every host with proxy = none; UPDATER_PROXY overrides proxy = none.
TEST_F(ProxiedUpdate, NoProxyAndProxyNoneGoStraightToTheServerUnlessUpdaterProxySaysOtherwise)
{
    const ProxyServerFixture proxy;
    // Nothing listens on this port, so a check that tried this proxy would fail. That is what
    // makes the exit status below proof of a direct connection.
    const std::string refused = "http://127.0.0.1:" + std::to_string(testing::closedLoopbackPort());
    prepare(Scheme::Https, "proxy = none\n");

    environment_ = {"https_proxy=" + refused};
    EXPECT_EQ(runUpdater({"--check"}).exitStatus, 3) << "proxy = none: straight to the server";

    // The settings are rewritten without proxy = none; otherwise that line would still explain the
    // direct connection and no_proxy would go untested.
    writeSettingsForWebServer();
    environment_ = {"https_proxy=" + refused, "no_proxy=localhost,127.0.0.1"};
    EXPECT_EQ(runUpdater({"--check"}).exitStatus, 3) << "no_proxy names the server";

    writeSettingsForWebServer("proxy = none\n");
    // The assignment replaces the whole list, so https_proxy and no_proxy from the step before are
    // gone.
    environment_ = {"UPDATER_PROXY=" + proxy.url()};
    EXPECT_EQ(runUpdater({"--check"}).exitStatus, 3);
    // The exit status cannot tell the routes apart here, as a direct check also gives 3. The
    // tunnel list can: no earlier check was given this proxy's URL.
    EXPECT_FALSE(proxy.tunnels().empty()) << "UPDATER_PROXY did not override proxy = none";
}

struct RefusalCase {
    const char* name;
    // Starts the proxy it needs and writes the settings.
    std::function<void(ProxiedUpdate&, std::unique_ptr<ProxyServerFixture>&)> arrange;
    // Fragments that must all occur in the single detail line. They stop short of the port, which
    // changes from run to run.
    std::vector<std::string> gist;
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c) { return out << c.name; }

class ProxyRefusal : public ProxiedUpdate, public ::testing::WithParamInterface<RefusalCase> {};

// A proxy that refuses ends the start as an unreachable server does, with
// the proxy named as the cause.
TEST_P(ProxyRefusal, IsReportedAsNoConnectionWithTheProxyAsTheCause)
{
    // Owned by the test, not by `arrange`, so the proxy is still listening when the updater runs.
    // It stays null in the case that needs no proxy.
    std::unique_ptr<ProxyServerFixture> proxy;
    prepare(Scheme::Https);
    // Comes after `prepare`, because it reads the running web server and overwrites the settings
    // written there.
    GetParam().arrange(*this, proxy);

    const ProcessOutcome outcome = runUpdater({"--unattended"});

    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.out, boxLine("error", kTitle, "Brak połączenie z komputerem hosta") + "\n") << outcome.err;
    const auto details = linesStartingWith(outcome.err, "detail: ");
    // Exactly one detail line is allowed, and the ASSERT also guards the `details[0]` below.
    ASSERT_EQ(details.size(), 1u) << outcome.err;
    for (const std::string& gist : GetParam().gist)
        EXPECT_THAT(details[0], HasSubstr(gist));
    expectNoProxyPassword(outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, ProxyRefusal,
    ::testing::Values(
        RefusalCase{"AWrongProxyPassword",
                    [](ProxiedUpdate& t, std::unique_ptr<ProxyServerFixture>& proxy) {
                        ProxyServerOptions options;
                        // The proxy expects another password than the settings send, so the login
                        // fails while the updater really holds the password that
                        // `expectNoProxyPassword` looks for.
                        options.user = "jan";
                        options.password = "inne-haslo";
                        proxy = std::make_unique<ProxyServerFixture>(options);
                        t.writeSettingsForWebServer("proxy = http://jan:" + std::string(kProxyPassword) +
                                                    "@127.0.0.1:" + std::to_string(proxy->port()) + "\n");
                    },
                    {"Serwer pośredniczący http://***@127.0.0.1:", "odrzucił logowanie (407)", "ustawieniu proxy"}},
        RefusalCase{"AProxyThatRefusesTheConnection",
                    [](ProxiedUpdate& t, std::unique_ptr<ProxyServerFixture>&) {
                        // The login is included although no proxy will ever read it: the failed
                        // connection's message quotes the URL and must show *** in its place.
                        t.writeSettingsForWebServer("proxy = http://jan:" + std::string(kProxyPassword) +
                                                    "@127.0.0.1:" + std::to_string(testing::closedLoopbackPort()) +
                                                    "\n");
                    },
                    {"Nie można połączyć z serwerem pośredniczącym http://***@127.0.0.1:", "Sprawdź ustawienie proxy"}},
        RefusalCase{"AProxyThatCannotReachTheServer",
                    [](ProxiedUpdate& t, std::unique_ptr<ProxyServerFixture>& proxy) {
                        proxy = std::make_unique<ProxyServerFixture>();
                        // The server is stopped: the proxy finds nobody there.
                        const std::string port = std::to_string(t.web_->port());
                        // The port and the certificate are taken while the server object exists;
                        // after the reset `web_` is null, and `serverPort` or `publishedBytes`
                        // would dereference it.
                        fs::copy_file(t.web_->caFile(), t.program_ + "/ca.pem");
                        t.web_.reset();
                        // Written out in full from the saved port and the copied certificate,
                        // since the server they describe is gone. The proxy itself accepts the
                        // updater, and its 502 is the failure under test.
                        t.writeSettings("[connection]\nscheme = https\nhost = 127.0.0.1\nport = " + port +
                                        "\ncafile = ca.pem\ntimeout = 5\nproxy = " + proxy->url() + "\n");
                    },
                    {"odmówił połączenia z 127.0.0.1:", "(502)"}},
        RefusalCase{"AWrongSocks5Password",
                    [](ProxiedUpdate& t, std::unique_ptr<ProxyServerFixture>& proxy) {
                        ProxyServerOptions options;
                        options.kind = ProxyServerOptions::Kind::Socks5;
                        options.user = "jan";
                        options.password = "inne-haslo";
                        proxy = std::make_unique<ProxyServerFixture>(options);
                        // With socks5h the proxy, not the client, resolves host names. SOCKS5 has
                        // no HTTP status, so this case expects only the masked URL and no code
                        // such as 407.
                        t.writeSettingsForWebServer("proxy = socks5h://jan:" + std::string(kProxyPassword) +
                                                    "@127.0.0.1:" + std::to_string(proxy->port()) + "\n");
                    },
                    {"Serwer pośredniczący socks5h://***@127.0.0.1:"}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace updater::e2e

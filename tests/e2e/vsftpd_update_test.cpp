// Whole unattended updates by the real program against Debian's vsftpd, the
// most common FTP server on Linux: plain, and with TLS required for logins
// and data, with and without TLS session reuse required on the data
// connections. Each update completes with one login, and a second run finds
// nothing to update.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

#include "e2e_fixture.h"
#include "publisher.h"
#include "vsftpd_server.h"

namespace updater::e2e {
namespace {

using testing::VsftpdOptions;
using testing::VsftpdServer;

const std::string kCompletedLine =
    R"({"kind":"information","title":"Aktualizacja oprogramowania","text":"Aktualizacja zakończona"})";

struct VsftpdCase {
    const char* name;
    bool tls;
    bool requireSslReuse;
};

std::ostream& operator<<(std::ostream& out, const VsftpdCase& c) { return out << c.name; }

class VsftpdUpdate : public UpdaterE2eTest, public ::testing::WithParamInterface<VsftpdCase> {};

TEST_P(VsftpdUpdate, CompletesWithOneLoginThenASecondRunFindsNothing)
{
    if (const std::string why = VsftpdServer::unavailableReason(); !why.empty())
        GTEST_SKIP() << why;
    makeProgramFolder();
    writeUsualFiles();
    VsftpdOptions options;
    options.password = kPassword;
    options.tls = GetParam().tls;
    options.requireSslReuse = GetParam().requireSslReuse;
    const VsftpdServer server(options);
    std::ostringstream published;
    updater::publishRelease(release_, server.home(), published);
    std::string settings = "[connection]\nhost = " + server.host() + "\nport = " + std::to_string(server.port()) +
                           "\nuser = " + server.user() + "\npassword = " + kPassword + "\ntimeout = 10\n";
    if (GetParam().tls)
        settings += "tls = require\ncafile = " + server.caFile() + "\n";
    writeSettings(settings);

    const ProcessOutcome first = runUpdater({"--unattended"});

    EXPECT_EQ(first.exitStatus, 0) << "standard error:\n" << first.err << "\nserver log:\n" << server.log();
    EXPECT_EQ(first.out, kCompletedLine + "\n");
    expectUsualUpdateDone();
    EXPECT_EQ(server.loginCount(), 1);

    const ProcessOutcome second = runUpdater({"--unattended"});
    EXPECT_EQ(second.exitStatus, 0) << "standard error:\n" << second.err;
    EXPECT_EQ(second.out, kCompletedLine + "\n");
    EXPECT_EQ(server.loginCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(Servers, VsftpdUpdate,
                         ::testing::Values(VsftpdCase{"Plain", false, false},
                                           VsftpdCase{"TlsRequiredWithSessionReuse", true, true},
                                           VsftpdCase{"TlsRequiredWithoutSessionReuse", true, false}),
                         [](const ::testing::TestParamInfo<VsftpdCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace updater::e2e

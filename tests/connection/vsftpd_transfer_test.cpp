// The transfer control against Debian's vsftpd with TLS required for logins
// and data: the listing, then files, over one protected login, whether or not
// the server requires each data connection to resume the control
// connection's TLS session. (vsftpd starts a data connection's TLS handshake
// only once the transfer command has come.)
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "transfer_fixture.h"
#include "vsftpd_server.h"

namespace updater::testing {
namespace {

using ::testing::HasSubstr;

struct ReuseCase {
    const char* name;
    bool requireSslReuse;
};

std::ostream& operator<<(std::ostream& out, const ReuseCase& c) { return out << c.name; }

class VsftpdTls : public TransferFixture, public ::testing::WithParamInterface<ReuseCase> {};

TEST_P(VsftpdTls, ListsThenFetchesFilesOverOneLogin)
{
    if (const std::string why = VsftpdServer::unavailableReason(); !why.empty())
        GTEST_SKIP() << why;
    VsftpdOptions options;
    options.tls = true;
    options.requireSslReuse = GetParam().requireSslReuse;
    const VsftpdServer server(options);
    const std::string manifest = "KLIENT.EXE|6.1.0.26|2026-12-01 12:00:00|32879\r\n";
    const std::string big = randomBytes(3 * 1024 * 1024 + 7);
    server.putFile("qv_1/info.dat", manifest);
    server.putFile("qv_1/big.bin.zip", big);
    control_.setRemoteHost(server.host());
    control_.setRemotePort(server.port());
    control_.setUserName(server.user());
    control_.setPassword(server.password());
    control_.setTlsMode(TlsMode::Require);
    control_.setCaFile(server.caFile());
    control_.setRequestTimeout(5);

    ASSERT_EQ(run("DIR qv_1/").back(), 12) << control_.responseCode() << ":" << control_.responseInfo();
    EXPECT_THAT(drain(), HasSubstr("info.dat"));
    ASSERT_EQ(run(getCommand("qv_1/info.dat", local_ + "/info.dat")).back(), 12)
        << control_.responseCode() << ":" << control_.responseInfo() << "\n" << server.log();
    EXPECT_EQ(readFile(local_ + "/info.dat"), manifest);
    ASSERT_EQ(run(getCommand("qv_1/big.bin.zip", local_ + "/big.bin.zip")).back(), 12)
        << control_.responseCode() << ":" << control_.responseInfo();
    EXPECT_TRUE(readFile(local_ + "/big.bin.zip") == big) << "the file differs";
    EXPECT_EQ(server.loginCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Vsftpd, VsftpdTls,
                         ::testing::Values(ReuseCase{"SessionReuseRequired", true},
                                           ReuseCase{"SessionReuseNotRequired", false}),
                         [](const ::testing::TestParamInfo<ReuseCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace updater::testing

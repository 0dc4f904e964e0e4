#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "transfer_fixture.h"

namespace updater::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

struct TlsCase {
    const char* name;
    bool tlsServer;
    TlsMode mode;
    bool trustServerCertificate;  // the server's certificate as cafile
    int finalState;
    bool encrypted;               // the login came over TLS
};

std::ostream& operator<<(std::ostream& out, const TlsCase& c)
{
    return out << c.name;
}

class TlsModes : public TransferFixture, public ::testing::WithParamInterface<TlsCase> {};

TEST_P(TlsModes, ConnectOnlyAsTheModeAllows)
{
    const TlsCase& c = GetParam();
    FtpServerOptions options;
    options.tls = c.tlsServer;
    startServer(options);
    const std::string file = randomBytes(3 * 1024 * 1024 + 7);
    server_->putFile("qv_1/big.bin.zip", file);
    control_.setTlsMode(c.mode);
    if (c.trustServerCertificate)
        control_.setCaFile(server_->caFile());

    const std::vector<int> states = run(getCommand("qv_1/big.bin.zip", local_ + "/big.bin.zip"));
    ASSERT_EQ(states.back(), c.finalState) << control_.responseCode() << ":" << control_.responseInfo();
    if (c.finalState == 12) {
        EXPECT_TRUE(readFile(local_ + "/big.bin.zip") == file) << "the file differs";
        EXPECT_EQ(server_->loginCount(), 1);
        EXPECT_EQ(server_->secureLoginCount(), c.encrypted ? 1 : 0);
        // The listing comes over the kept, protected connection too.
        EXPECT_EQ(run("DIR qv_1/").back(), 12);
        EXPECT_THAT(drain(), HasSubstr("big.bin.zip"));
        EXPECT_EQ(server_->loginCount(), 1);
    } else {
        EXPECT_THAT(localEntries(), IsEmpty());
        EXPECT_EQ(server_->loginCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixture, TlsModes,
    ::testing::Values(
        TlsCase{"TryFallsBackToPlainWhereNoTlsIsOffered", false, TlsMode::Try, false, 12, false},
        TlsCase{"TryEncryptsWhereTlsIsOffered", true, TlsMode::Try, true, 12, true},
        TlsCase{"RequireEncryptsControlAndData", true, TlsMode::Require, true, 12, true},
        TlsCase{"OffStaysPlain", true, TlsMode::Off, false, 12, false},
        TlsCase{"RequireRefusesAPlainServer", false, TlsMode::Require, false, 11, false},
        TlsCase{"RequireRefusesAnUntrustedCertificate", true, TlsMode::Require, false, 11, false},
        TlsCase{"TryRefusesAnUntrustedCertificateRatherThanGoPlain", true, TlsMode::Try, false, 11, false}),
    [](const ::testing::TestParamInfo<TlsCase>& info) { return std::string(info.param.name); });

TEST_F(TransferFixture, RequireAgainstAPlainServerSaysWhy)
{
    startServer();
    control_.setTlsMode(TlsMode::Require);
    EXPECT_EQ(run("DIR qv_1/").back(), 11);
    EXPECT_THAT(control_.responseInfo(), HasSubstr("tls=require"));
    EXPECT_THAT(control_.responseInfo(), HasSubstr("TLS"));
}

TEST_F(TransferFixture, AnUntrustedCertificateIsNamedAsSuch)
{
    FtpServerOptions options;
    options.tls = true;
    startServer(options);
    control_.setTlsMode(TlsMode::Require);
    EXPECT_EQ(run("DIR qv_1/").back(), 11);
    EXPECT_EQ(control_.responseCode(), CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_THAT(control_.responseInfo(), HasSubstr("certificate"));
}

}  // namespace
}  // namespace updater::testing

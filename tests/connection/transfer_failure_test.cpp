#include <gtest/gtest.h>

#include "transfer_failure.h"

namespace updater {
namespace {

struct ReportCase {
    const char* name;
    FailureFacts facts;
    int code;
    const char* info;
};

std::ostream& operator<<(std::ostream& out, const ReportCase& c)
{
    return out << c.name;
}

class DescribeFailure : public ::testing::TestWithParam<ReportCase> {};

TEST_P(DescribeFailure, ChoosesTheClearestReport)
{
    const FailureReport report = describeFailure(GetParam().facts);
    EXPECT_EQ(report.code, GetParam().code);
    EXPECT_EQ(report.info, GetParam().info);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DescribeFailure,
    ::testing::Values(
        ReportCase{"MissingFileTakesTheServersReply",
                   {CURLE_REMOTE_FILE_NOT_FOUND, 550, "No such file.", "Server denied you", "", true}, 550,
                   "No such file."},
        ReportCase{"RefusedLoginTakesTheServersReply",
                   {CURLE_LOGIN_DENIED, 530, "Authentication failed.", "Access denied: 530", "", true}, 530,
                   "Authentication failed."},
        ReportCase{"ATimeOutAfterAnOldErrorReplyIsCurls",
                   {CURLE_OPERATION_TIMEDOUT, 500, "EPSV not understood", "Operation timed out", "", true}, 28,
                   "Operation timed out"},
        ReportCase{"AReplyFailureWithoutAnErrorReplyIsCurls",
                   {CURLE_FTP_WEIRD_SERVER_REPLY, 220, "hello", "weird reply", "", true}, 8, "weird reply"},
        ReportCase{"AFailedWriteGivesTheLocalReason",
                   {CURLE_WRITE_ERROR, 150, "Opening", "Failure writing output", "/p/a.zip: No space left", true},
                   23, "/p/a.zip: No space left"},
        ReportCase{"ARefusalBeforeTheDataGivesTheLocalReason",
                   {CURLE_ABORTED_BY_CALLBACK, 213, "4096", "Callback aborted", "plik za duży", true}, 42,
                   "plik za duży"},
        ReportCase{"NoTlsUnderRequireSaysSo",
                   {CURLE_USE_SSL_FAILED, 500, "Command \"AUTH\" not understood.", "", "", true}, 500,
                   "serwer nie oferuje szyfrowania TLS, a ustawienie tls=require go wymaga (500 Command \"AUTH\" "
                   "not understood.)"},
        ReportCase{"WithoutCurlsTextItsCodeIsDescribed", {CURLE_COULDNT_CONNECT, 0, "", "", "", false}, 7,
                   "Couldn't connect to server"}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

TEST(IsUnreachable, OnlyWhenTheServerWasNeverReached)
{
    EXPECT_TRUE(isUnreachable(CURLE_COULDNT_RESOLVE_HOST, false));
    EXPECT_TRUE(isUnreachable(CURLE_COULDNT_CONNECT, false));
    EXPECT_TRUE(isUnreachable(CURLE_OPERATION_TIMEDOUT, false));
    EXPECT_FALSE(isUnreachable(CURLE_OPERATION_TIMEDOUT, true)) << "a silent server was reached";
    EXPECT_FALSE(isUnreachable(CURLE_LOGIN_DENIED, true));
    EXPECT_FALSE(isUnreachable(CURLE_PEER_FAILED_VERIFICATION, true));
}

TEST(WithoutSecret, ReplacesEveryOccurrence)
{
    EXPECT_EQ(withoutSecret("PASS abc then abcabc", "abc"), "PASS *** then ******");
    EXPECT_EQ(withoutSecret("no secret here", ""), "no secret here");
    EXPECT_EQ(withoutSecret("aaaa", "aa"), "******");
}

}  // namespace
}  // namespace updater

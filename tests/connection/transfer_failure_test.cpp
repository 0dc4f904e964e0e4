/*
 * Checks how a failed transfer becomes a report and how its cause is sorted. One table feeds
 * describeFailure with facts from curl, the server and the local side and expects a single code
 * and text. Two plain tests pin down which curl results mean that the server was never reached and
 * which mean that the network broke a running transfer. A second table runs withoutSecret over
 * texts that hold a password and expects the exact masked result. The cases share no state, so
 * their order does not matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "transfer_failure.h"

namespace updater {
namespace {

struct ReportCase {
    // Becomes part of the test's name, so GoogleTest accepts only letters, digits and underscores
    // here, and no two rows of the table may share a name.
    const char* name;
    // Filled by position in the table: curl's result, the server's last reply code and its text,
    // curl's own text, the local reason, then a flag. A change in the order of the members of
    // FailureFacts must be carried into each row.
    FailureFacts facts;
    int code;
    const char* info;
};

// GoogleTest prints a parameter through this operator; without it a failing case would be shown as
// raw bytes.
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

// The rows settle which source wins. Result 530 beside a refused login is the server's own answer
// and is reported as 530, but the 500 beside a time-out is left over from EPSV, so curl's 28 is
// reported. A 220 is no error reply, so curl's 8 stands. A local reason replaces curl's general
// text while curl's code, 23 or 42, stays. The TLS row keeps the server's 500 and quotes its reply
// inside a longer explanation.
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

// The result alone does not decide: the same time-out counts as unreachable with false as the
// second argument and as reached with true.
TEST(IsUnreachable, OnlyWhenTheServerWasNeverReached)
{
    EXPECT_TRUE(isUnreachable(CURLE_COULDNT_RESOLVE_HOST, false));
    EXPECT_TRUE(isUnreachable(CURLE_COULDNT_CONNECT, false));
    EXPECT_TRUE(isUnreachable(CURLE_OPERATION_TIMEDOUT, false));
    EXPECT_FALSE(isUnreachable(CURLE_OPERATION_TIMEDOUT, true)) << "a silent server was reached";
    EXPECT_FALSE(isUnreachable(CURLE_LOGIN_DENIED, true));
    EXPECT_FALSE(isUnreachable(CURLE_PEER_FAILED_VERIFICATION, true));
}

// The three flags say, in order, that data had flowed, that the proxy refused and that the disk
// failed. CURLE_RECV_ERROR counts as a network break with true, false, false, but no longer once
// the second flag is set.
TEST(BrokenByNetwork, OnlyADropOrASilenceOnceDataFlowedNeverARefusal)
{
    EXPECT_TRUE(brokenByNetwork(CURLE_PARTIAL_FILE, true, false, false)) << "FTP's short file, HTTP's short body";
    EXPECT_TRUE(brokenByNetwork(CURLE_RECV_ERROR, true, false, false)) << "a reset, a TLS body without its close";
    EXPECT_TRUE(brokenByNetwork(CURLE_OPERATION_TIMEDOUT, true, false, false));
    EXPECT_FALSE(brokenByNetwork(CURLE_OPERATION_TIMEDOUT, false, false, false)) << "silent before any data";
    EXPECT_FALSE(brokenByNetwork(CURLE_REMOTE_FILE_NOT_FOUND, false, false, false));
    EXPECT_FALSE(brokenByNetwork(CURLE_HTTP_RETURNED_ERROR, false, false, false)) << "a 404 or a 5xx";
    EXPECT_FALSE(brokenByNetwork(CURLE_LOGIN_DENIED, false, false, false));
    EXPECT_FALSE(brokenByNetwork(CURLE_RECV_ERROR, true, true, false)) << "the proxy refused";
    EXPECT_FALSE(brokenByNetwork(CURLE_PARTIAL_FILE, true, false, true)) << "the disk failed";
}

struct SecretCase {
    const char* name;
    // These are std::string and not char pointers because the EveryByte row holds a zero byte,
    // which would cut a C string short.
    std::string text;
    std::string secret;
    std::string masked;
};

std::ostream& operator<<(std::ostream& out, const SecretCase& c)
{
    return out << c.name;
}

class WithoutSecret : public ::testing::TestWithParam<SecretCase> {};

// However the password is made, no occurrence of it survives in the masked
// text: not through overlaps, not through repeats, not by joining a mask with
// what follows it.
TEST_P(WithoutSecret, LeavesNoOccurrenceOfThePassword)
{
    const SecretCase& c = GetParam();
    const std::string masked = withoutSecret(c.text, c.secret);
    EXPECT_EQ(masked, c.masked);
    // An empty string is found at position 0 of every text, so the search below would fail for the
    // EmptyPassword row.
    if (!c.secret.empty()) {
        EXPECT_EQ(masked.find(c.secret), std::string::npos) << "the password shows in " << masked;
    }
}

// Gives the 94 characters from '!' to '~', without the space. A password made of them leaves no
// visible character for the mask.
std::string everyPrintableCharacter()
{
    std::string all;
    for (char c = '!'; c <= '~'; ++c)
        all += c;
    return all;
}

std::string everyByte()
{
    std::string all;
    // The counter is an int because a char cannot reach 256 and the loop would never end.
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    return all;
}

// A mask is three equal characters, and the character must not occur in the password. With "*abc"
// in "*abcabc", a mask of stars would give "***abc", which holds the password again, so '#' is
// used; "*#" rules out both and leads to '!'. Matches that touch or overlap share one mask: "aa"
// is found at 0 and 1 in "aaa", giving a single "***". When the password uses all 256 byte values
// no character is left, so it is removed with no mask and "ab" remains.
INSTANTIATE_TEST_SUITE_P(
    Passwords, WithoutSecret,
    ::testing::Values(
        SecretCase{"Plain", "PASS abc then xabcx", "abc", "PASS *** then x***x"},
        SecretCase{"RepeatsBecomeOneMask", "PASS abcabc", "abc", "PASS ***"},
        SecretCase{"OverlapsBecomeOneMask", "aaaa", "aa", "***"},
        SecretCase{"OddOverlap", "aaa", "aa", "***"},
        SecretCase{"PartialOverlap", "abab", "aba", "***b"},
        SecretCase{"NoneInTheText", "no secret here", "abc", "no secret here"},
        SecretCase{"EmptyPassword", "no secret here", "", "no secret here"},
        SecretCase{"MaskCharacterThenItsRepeat", "*abcabc", "*abc", "###abc"},
        SecretCase{"MadeOfTheMaskCharacter", "x**y", "**", "x###y"},
        SecretCase{"OneMaskCharacter", "a*b", "*", "a###b"},
        SecretCase{"MaskCharacterAndTheNextOne", "a*#b", "*#", "a!!!b"},
        SecretCase{"Polish", "hasłohasło!", "hasło", "***!"},
        SecretCase{"EveryPrintableCharacter", "<" + everyPrintableCharacter() + ">", everyPrintableCharacter(),
                   "<\x01\x01\x01>"},
        SecretCase{"EveryByte", "a" + everyByte() + everyByte() + "b", everyByte(), "ab"}),
    [](const ::testing::TestParamInfo<SecretCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace updater

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "ed25519.h"
#include "release_check.h"
#include "release_layout.h"
#include "release_crypto.h"
#include "release_fixture.h"
#include "sha256.h"

namespace updater::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace std::chrono;

UtcSeconds utcNow()
{
    return floor<seconds>(system_clock::now());
}

// Publishing with a key: the fixture's folders and a key made by keygen.
class SignedRelease : public ReleaseFolders {
protected:
    void SetUp() override
    {
        ReleaseFolders::SetUp();
        keyFile_ = root_ / "maker.pem";
        const RunResult made = runTool({"keygen", utf8Path(keyFile_)});
        ASSERT_EQ(made.status, 0) << made.err;
        ASSERT_EQ(made.out.size(), 45u) << "one line of base64: " << made.out;
        const auto key = publicKeyFromBase64(made.out.substr(0, 44));
        ASSERT_TRUE(key.has_value()) << made.out;
        publicKey_ = *key;

        addFile("KLIENT.EXE", "klient 6.1.0.26", 0755);
        addFile("Data/X.dat", std::string(100000, 'x'));
        addFile("\xC5\xBB\xC3\x93\xC5\x81W.TXT", "");
    }

    RunResult publishSigned(const std::vector<std::string>& options, const fs::path& out)
    {
        std::vector<std::string> arguments{"--key", utf8Path(keyFile_)};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(utf8Path(source_));
        arguments.push_back(utf8Path(out));
        return runTool(arguments);
    }

    // The statement in `out`, checked as a client with the printed key checks it.
    VerifiedRelease verified(const fs::path& out) const
    {
        const OpenSslSignatureVerifier verifier;
        return checkReleaseStatement(readBytes(out / "qv_1" / "info.sig"), {publicKey_}, verifier, utcNow(),
                                     std::nullopt, fingerprintFile(utf8Path(out / "qv_1" / "info.dat")));
    }

    fs::path keyFile_;
    PublicKey publicKey_{};
};

TEST_F(SignedRelease, KeygenWritesAPrivateFileAndPrintsItsPublicKey)
{
    EXPECT_THAT(othersWithAccess(keyFile_), IsEmpty());
    const Ed25519PrivateKey key = Ed25519PrivateKey::fromPem(readBytes(keyFile_));
    EXPECT_EQ(key.publicKey(), publicKey_);
    EXPECT_TRUE(verifyEd25519(publicKey_, "message", key.sign("message")));

    // Whatever the umask (or the folder's inherited access) lets through, the
    // key stays the owner's.
    const fs::path open = root_ / "open";
    fs::create_directories(open);
    withFolderOpenToAll(open, [&] {
        const RunResult made = runTool({"keygen", utf8Path(open / "open.pem")});
        EXPECT_EQ(made.status, 0) << made.err;
    });
    EXPECT_THAT(othersWithAccess(open / "open.pem"), IsEmpty());
}

TEST_F(SignedRelease, KeygenNeverReplacesAFile)
{
    const std::string before = readBytes(keyFile_);
    const RunResult again = runTool({"keygen", utf8Path(keyFile_)});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.out, "");
    EXPECT_THAT(again.err, HasSubstr(shownPath(utf8Path(keyFile_))));
    EXPECT_EQ(readBytes(keyFile_), before);

    // Nor a file a link leads to, nor makes one where a dangling link points
    // (where the system lets a link be made).
    if (makeSymbolicLink(root_ / "target.pem", root_ / "link.pem")) {
        EXPECT_EQ(runTool({"keygen", utf8Path(root_ / "link.pem")}).status, 1);
        EXPECT_FALSE(fs::exists(root_ / "target.pem"));
    }
    EXPECT_EQ(runTool({"keygen", utf8Path(root_ / "no" / "such" / "folder.pem")}).status, 1);
}

TEST_F(SignedRelease, TheStatementVouchesForEveryFilePublished)
{
    const RunResult published = publishSigned({"--sequence", "42"}, out_);
    ASSERT_EQ(published.status, 0) << published.err;

    const VerifiedRelease statement = verified(out_);
    EXPECT_EQ(statement.sequence(), 42u);
    EXPECT_FALSE(statement.statement().expires.has_value());

    std::map<std::string, FileFingerprint> expected;
    for (const auto& [path, bytes] : treeBytes(release())) {
        if (path != "info.sig")
            expected[path] = FileFingerprint{bytes.size(), sha256Of(bytes)};
    }
    EXPECT_EQ(expected.size(), 4u) << "info.dat and three archives";
    EXPECT_EQ(statement.statement().files, expected);
    // The names a client asks for are the ones the statement gives.
    EXPECT_EQ(statedSize(statement, archivePathInRelease("DATA\\X.DAT")), expected.at("data/x.dat.zip").size);
    EXPECT_NO_THROW(statedSize(statement, archivePathInRelease("\xC5\xBB\xC3\x93\xC5\x81W.TXT")));
}

TEST_F(SignedRelease, SigningAddsTheStatementAndChangesNothingElse)
{
    ASSERT_EQ(publishSigned({"--sequence", "42"}, out_).status, 0);
    ASSERT_EQ(publishSigned({"--sequence", "42"}, root_ / "again").status, 0);
    ASSERT_EQ(runTool({utf8Path(source_), utf8Path(root_ / "plain")}).status, 0);

    auto signedTree = treeBytes(out_);
    EXPECT_EQ(treeBytes(root_ / "again"), signedTree) << "the same release signs to the same bytes";
    EXPECT_EQ(signedTree.erase("qv_1/info.sig"), 1u);
    EXPECT_EQ(treeBytes(root_ / "plain"), signedTree);
}

TEST_F(SignedRelease, SequenceAndExpiryDefaultToThePublishingTime)
{
    const UtcSeconds before = utcNow();
    const RunResult published = publishSigned({"--expires", "30"}, out_);
    const UtcSeconds after = utcNow();
    ASSERT_EQ(published.status, 0) << published.err;

    const VerifiedRelease statement = verified(out_);
    EXPECT_GE(statement.sequence(), sequenceOfMoment(before));
    EXPECT_LE(statement.sequence(), sequenceOfMoment(after));
    ASSERT_TRUE(statement.statement().expires.has_value());
    EXPECT_GE(*statement.statement().expires, before + days{30});
    EXPECT_LE(*statement.statement().expires, after + days{30});
}

TEST_F(SignedRelease, ALowerSequenceThanThePublishedOneIsRefused)
{
    ASSERT_EQ(publishSigned({"--sequence", "20261201120000"}, out_).status, 0);
    const auto before = treeBytes(out_);
    const RunResult lower = publishSigned({"--sequence", "20261201115959"}, out_);
    EXPECT_EQ(lower.status, 1);
    EXPECT_THAT(lower.err, HasSubstr("--sequence 20261201120000 or higher"));
    EXPECT_EQ(treeBytes(out_), before);
    EXPECT_EQ(publishSigned({"--sequence", "20261201120000"}, out_).status, 0) << "the same sequence again";
}

TEST_F(SignedRelease, AnUnsignedReleaseOverASignedOneIsWarnedAbout)
{
    ASSERT_EQ(publishSigned({"--sequence", "1"}, out_).status, 0);
    const std::string statement = readBytes(release() / "info.sig");
    const RunResult plain = publish();
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_THAT(plain.err, HasSubstr("info.sig is left from a signed release"));
    EXPECT_EQ(readBytes(release() / "info.sig"), statement);
}

TEST_F(SignedRelease, AKeyFileThatCannotBeUsedPublishesNothing)
{
    writeBytes(root_ / "garbage.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
    writeBytes(root_ / "public.txt", publicKeyToBase64(publicKey_) + "\n");
    fs::create_directory(root_ / "folder.pem");
    for (const fs::path& key : {root_ / "missing.pem", root_ / "garbage.pem", root_ / "public.txt",
                                root_ / "folder.pem"}) {
        const RunResult result = runTool({"--key", utf8Path(key), utf8Path(source_), utf8Path(out_)});
        EXPECT_EQ(result.status, 1) << utf8Path(key);
        EXPECT_THAT(result.err, HasSubstr("the key file " + shownPath(utf8Path(key)))) << utf8Path(key);
        EXPECT_FALSE(fs::exists(out_)) << utf8Path(key);
    }
}

TEST_F(SignedRelease, AKeyOthersCanReadIsWarnedAbout)
{
    letEveryoneRead(keyFile_);
    const RunResult published = publishSigned({}, out_);
    EXPECT_EQ(published.status, 0) << published.err;
    EXPECT_THAT(published.err, HasSubstr("can be read by other users"));
}

TEST_F(SignedRelease, BadCommandLinesAreUsageErrors)
{
    const std::string key = utf8Path(keyFile_);
    const std::string source = utf8Path(source_);
    const std::string out = utf8Path(out_);
    const std::vector<std::vector<std::string>> lines = {
        {"--sequence", "5", source, out},
        {"--expires", "3", source, out},
        {"--key"},
        {"--key", key},
        {"--key", key, source},
        {"--key", key, "--key", key, source, out},
        {"--key", key, "--sequence", source, out},
        {"--key", key, "--sequence", "-1", source, out},
        {"--key", key, "--sequence", "042", source, out},
        {"--key", key, "--sequence", "1000000000000000000", source, out},
        {"--key", key, "--sequence", "1", "--sequence", "2", source, out},
        {"--key", key, "--expires", "0", source, out},
        {"--key", key, "--expires", "36501", source, out},
        {"--key", key, "--expires", "1.5", source, out},
        {"--key", key, "--signed", source, out},
        {"keygen"},
        {"keygen", utf8Path(root_ / "a.pem"), utf8Path(root_ / "b.pem")},
    };
    for (const auto& line : lines) {
        const RunResult result = runTool(line);
        std::string shown;
        for (const auto& word : line)
            shown += word + " ";
        EXPECT_EQ(result.status, 2) << shown << result.err;
        EXPECT_THAT(result.err, HasSubstr("Try 'mkrelease --help'")) << shown;
    }
    EXPECT_FALSE(fs::exists(out_));
    EXPECT_FALSE(fs::exists(root_ / "a.pem"));
}

}  // namespace
}  // namespace updater::test

/*
 * Runs release statements through checkReleaseStatement and compares the outcome with the expected
 * release or refusal. A case starts from a Check whose values are all good, changes what it needs
 * and calls run(), so a refusal can be traced to that change. A passing run yields a
 * VerifiedRelease, which statedSize and checkDownloadedFile then use to judge downloaded archives.
 * Signing and verifying are faked, so no real key is needed. The refusal texts are compared whole,
 * so a change of wording fails here.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bounded_read.h"
#include "fake_signatures.h"
#include "memory_stream.h"
#include "release_check.h"
#include "release_layout.h"
#include "release_refusal.h"

namespace updater {
namespace {

using namespace std::chrono;
using testing::FakeSignatureVerifier;
using testing::fakeKey;
using testing::fakeSign;

// The checks run at this fixed noon, so expiry can be tested to the second and the expected text
// can spell out 2026-12-01 12:00:00.
const UtcSeconds kNow = sys_days(2026y / December / 1) + 12h;

Sha256Digest digestOf(std::uint8_t seed)
{
    Sha256Digest digest{};
    digest.fill(seed);
    return digest;
}

const FileFingerprint kManifest{420, digestOf(1)};
const FileFingerprint kClientArchive{90000, digestOf(2)};
const FileFingerprint kDataArchive{7, digestOf(3)};

// A release as a maker publishes it, before signing.
ReleaseStatement release(std::uint64_t sequence = 20261201100000)
{
    ReleaseStatement statement;
    statement.sequence = sequence;
    statement.files["info.dat"] = kManifest;
    statement.files["klient.exe.zip"] = kClientArchive;
    statement.files["data/x.dat.zip"] = kDataArchive;
    return statement;
}

// Signs exactly the bytes of the body and puts the signature line after them. That line is not
// itself signed, so a body altered later no longer fits its signature.
std::string signedBy(const PublicKey& key, const ReleaseStatement& statement)
{
    const std::string body = statementBody(statement);
    return body + signatureLine(fakeSign(key, body));
}

// The inputs of one check, each a good value unless a case changes it.
struct Check {
    // The signing key must be among the configured keys, and the installed sequence must not
    // exceed the 20261201100000 of release(), or even an unchanged Check would be refused.
    std::string statement = signedBy(fakeKey(1), release());
    std::vector<PublicKey> keys{fakeKey(1)};
    UtcSeconds now = kNow;
    std::optional<std::uint64_t> installed = 20261101000000;
    FileFingerprint manifest = kManifest;

    VerifiedRelease run() const
    {
        const FakeSignatureVerifier verifier;
        return checkReleaseStatement(statement, keys, verifier, now, installed, manifest);
    }
};

TEST(ReleaseCheck, AGoodReleasePasses)
{
    // The verifier is created here instead of inside run(), because its recorded messages are read
    // after the check. The ASSERT on their count keeps messages[0] from reading an empty vector.
    const FakeSignatureVerifier verifier;
    const Check check;
    const VerifiedRelease verified =
        checkReleaseStatement(check.statement, check.keys, verifier, check.now, check.installed, check.manifest);
    EXPECT_EQ(verified.sequence(), 20261201100000u);
    EXPECT_EQ(verified.statement().files, release().files);
    ASSERT_EQ(verifier.messages.size(), 1u);
    EXPECT_EQ(verifier.messages[0], statementBody(release())) << "the signature is checked over the signed part";
}

// Each case sits on the accepting side of a limit. An installed sequence equal to the statement's
// passes, while the refusal table has one that is higher by 1 and fails.
TEST(ReleaseCheck, PassesAtTheEdgesOfEachCheck)
{
    const std::vector<std::pair<const char*, std::function<void(Check&)>>> cases = {
        {"nothing installed yet", [](Check& c) { c.installed.reset(); }},
        {"the same release again", [](Check& c) { c.installed = 20261201100000; }},
        {"a second key signed it", [](Check& c) {
             // Only the second key fits the signature, so a check that gave up after the first key
             // would refuse this.
             c.keys = {fakeKey(1), fakeKey(2)};
             c.statement = signedBy(fakeKey(2), release());
         }},
        {"one second before expiry", [](Check& c) {
             ReleaseStatement statement = release();
             // Expiry must lie after now: one second later passes, while the Expired case below
             // sets it equal to kNow and is refused.
             statement.expires = kNow + 1s;
             c.statement = signedBy(fakeKey(1), statement);
         }},
    };
    for (const auto& [name, change] : cases) {
        Check check;
        change(check);
        EXPECT_NO_THROW(check.run()) << name;
    }
}

// One change to a good Check with the refusal it must cause. The name becomes part of the test
// name, so it must be unique and hold only letters, digits and underscores.
struct Refused {
    const char* name;
    std::function<void(Check&)> change;
    RefusalReason reason;
    const char* text;
};

std::ostream& operator<<(std::ostream& out, const Refused& c)
{
    return out << c.name;
}

class RefusedRelease : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedRelease, NamesWhatFailed)
{
    Check check;
    GetParam().change(check);
    try {
        check.run();
        // Reached only when run() returns without throwing. An exception of another type is not
        // caught below, and GoogleTest reports it as a failure of this case.
        FAIL() << "accepted";
    } catch (const ReleaseRefusal& refusal) {
        EXPECT_EQ(refusal.reason(), GetParam().reason);
        EXPECT_EQ(refusal.description(), GetParam().text);
        EXPECT_EQ(refusal.number(), ErrorNumber::ReleaseRefused);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Checks, RefusedRelease,
    ::testing::Values(
        Refused{"Malformed", [](Check& c) { c.statement = "quenvia-release-statement 1\n"; },
                RefusalReason::MalformedStatement, "Podpis wydania jest uszkodzony: wiersz 2: oczekiwano numeru wydania (\"sequence\")"},
        Refused{"SignedByAnotherKey", [](Check& c) { c.statement = signedBy(fakeKey(3), release()); },
                RefusalReason::BadSignature, "Podpis wydania jest nieprawidłowy"},
        Refused{"NoKeyConfigured", [](Check& c) { c.keys.clear(); }, RefusalReason::BadSignature,
                "Podpis wydania jest nieprawidłowy"},
        Refused{"ChangedAfterSigning",
                [](Check& c) {
                    // The signature is made over the unchanged body but attached to one that
                    // states 90001 bytes instead of 90000, so it does not fit the text before it.
                    const std::string signedBody = statementBody(release());
                    ReleaseStatement bigger = release();
                    bigger.files["klient.exe.zip"].size += 1;
                    c.statement = statementBody(bigger) + signatureLine(fakeSign(fakeKey(1), signedBody));
                },
                RefusalReason::BadSignature, "Podpis wydania jest nieprawidłowy"},
        Refused{"Expired",
                [](Check& c) {
                    ReleaseStatement statement = release();
                    statement.expires = kNow;
                    c.statement = signedBy(fakeKey(1), statement);
                },
                RefusalReason::Expired, "Podpis wydania wygasł 2026-12-01 12:00:00 UTC"},
        Refused{"OlderThanInstalled", [](Check& c) { c.installed = 20261201100001; },
                RefusalReason::OlderThanInstalled,
                "Wydanie jest starsze niż zainstalowane (wydanie 20261201100000, zainstalowane 20261201100001)"},
        Refused{"ManifestNotListed",
                [](Check& c) {
                    // The entry is removed before signing, so the signature holds and the refusal
                    // comes from the lookup of the manifest. The two archives stay listed.
                    ReleaseStatement statement = release();
                    statement.files.erase("info.dat");
                    c.statement = signedBy(fakeKey(1), statement);
                },
                RefusalReason::FileNotListed, "Plik info.dat nie jest wymieniony w podpisie wydania"},
        Refused{"ManifestOfAnotherSize", [](Check& c) { c.manifest.size += 1; }, RefusalReason::FileMismatch,
                "Plik info.dat nie zgadza się z podpisem wydania: rozmiar 421 B zamiast 420 B"},
        Refused{"ManifestOfAnotherContent", [](Check& c) { c.manifest.sha256[31] ^= 1; },
                RefusalReason::FileMismatch, "Plik info.dat nie zgadza się z podpisem wydania: inna suma SHA-256"}),
    [](const ::testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

TEST(ReleaseCheck, TheSignatureIsCheckedBeforeWhatTheStatementSays)
{
    // A forged statement must not get as far as claiming a newer release or
    // expiry: its first refusal is the signature.
    Check check;
    // Sequence 1 is below the installed one, the expiry is an hour past and the manifest size 1 is
    // not 420. Any of these would be refused too, so BadSignature shows that the signature comes
    // first.
    ReleaseStatement statement = release(1);
    statement.expires = kNow - 1h;
    check.statement = signedBy(fakeKey(9), statement);
    check.manifest.size = 1;
    try {
        check.run();
        FAIL() << "accepted";
    } catch (const ReleaseRefusal& refusal) {
        EXPECT_EQ(refusal.reason(), RefusalReason::BadSignature);
    }
}

TEST(ReleaseCheck, DownloadedFilesAreHeldToTheStatement)
{
    const VerifiedRelease verified = Check().run();
    EXPECT_EQ(statedSize(verified, "klient.exe.zip"), 90000u);
    EXPECT_EQ(statedSize(verified, "data/x.dat.zip"), 7u);
    EXPECT_NO_THROW(checkDownloadedFile(verified, "klient.exe.zip", kClientArchive));
    EXPECT_NO_THROW(checkDownloadedFile(verified, "data/x.dat.zip", kDataArchive));

    const auto refusal = [&](const std::function<void()>& call) -> std::string {
        try {
            call();
        } catch (const ReleaseRefusal& error) {
            return error.description();
        }
        return "accepted";
    };
    EXPECT_EQ(refusal([&] { statedSize(verified, "inny.exe.zip"); }),
              "Plik inny.exe.zip nie jest wymieniony w podpisie wydania");
    EXPECT_EQ(refusal([&] { checkDownloadedFile(verified, "inny.exe.zip", kClientArchive); }),
              "Plik inny.exe.zip nie jest wymieniony w podpisie wydania");
    EXPECT_EQ(refusal([&] { checkDownloadedFile(verified, "klient.exe.zip", {90001, kClientArchive.sha256}); }),
              "Plik klient.exe.zip nie zgadza się z podpisem wydania: rozmiar 90001 B zamiast 90000 B");
    // The size is right here, so the digest decides. In the case after it both size and digest
    // differ and the text names the size, so size is compared first.
    EXPECT_EQ(refusal([&] { checkDownloadedFile(verified, "klient.exe.zip", {90000, kDataArchive.sha256}); }),
              "Plik klient.exe.zip nie zgadza się z podpisem wydania: inna suma SHA-256");
    // Another release's archive of the same name (mix-and-match).
    EXPECT_EQ(refusal([&] { checkDownloadedFile(verified, "data/x.dat.zip", kClientArchive); }),
              "Plik data/x.dat.zip nie zgadza się z podpisem wydania: rozmiar 90000 B zamiast 7 B");
    // This function returns the refusal instead of throwing it, and the text gives only the stated
    // size as a limit.
    EXPECT_EQ(downloadTooLarge("klient.exe.zip", 90000).description(),
              "Plik klient.exe.zip nie zgadza się z podpisem wydania: większy niż podany rozmiar 90000 B");
}

TEST(ReleaseCheck, ArchivesAreNamedAsTheRunFetchesThem)
{
    EXPECT_EQ(archivePathInRelease("KLIENT.EXE"), "klient.exe.zip");
    EXPECT_EQ(archivePathInRelease("DATA\\X.DAT"), "data/x.dat.zip");
    EXPECT_EQ(archivePathInRelease("DATA/SUB\\X.DAT"), "data/sub/x.dat.zip");
    // Lower-casing must reach letters beyond ASCII: in UTF-8, C5 BB becomes C5 BC, C3 93 becomes
    // C3 B3 and C5 81 becomes C5 82.
    EXPECT_EQ(archivePathInRelease("\xC5\xBB\xC3\x93\xC5\x81W.TXT"), "\xC5\xBC\xC3\xB3\xC5\x82w.txt.zip");
}

TEST(ReleaseCheck, AStatementIsReadNoFurtherThanItsBound)
{
    const std::string text(10000, 's');
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::string::npos}) {
        testing::MemoryStream whole(text, piece);
        // A bound of 10001 gives back all 10000 bytes, and a bound of 9999 gives the first 9999
        // without an error, whatever the piece size.
        EXPECT_EQ(readAtMost(whole, 10001), text) << piece;
        testing::MemoryStream longer(text, piece);
        EXPECT_EQ(readAtMost(longer, 9999), text.substr(0, 9999)) << piece;
    }
    testing::MemoryStream empty("");
    EXPECT_EQ(readAtMost(empty, 10), "");
}

}  // namespace
}  // namespace updater

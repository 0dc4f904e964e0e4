// Signed releases through the whole run, with the real program and the real
// server: what the maker signed installs; anything else is refused with its
// "Błąd" box, and the program folder is left as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>

#include "e2e_fixture.h"
#include "ed25519.h"
#include "publisher.h"
#include "release_signing.h"
#include "signature_verifier.h"

namespace updater::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Compared with the whole standard output plus a newline, so any other box printed before or after
// it fails the test.
const std::string kCompletedLine =
    R"({"kind":"information","title":"Aktualizacja oprogramowania","text":"Aktualizacja zakończona"})";

// A test calls prepare() first, since it starts the server whose home folder publishSigned()
// writes into, and only then publishes and runs the updater. Which signatures count depends on the
// keys handed to prepare(), not on the key used for signing.
class SignedRelease : public UpdaterE2eTest {
protected:
    // Both key pairs are generated anew for each test, so no private key is stored with the tests.
    // They are kept as PEM text, from which each signing reads its own key object.
    SignedRelease() : makerPem_(Ed25519PrivateKey::generate().toPem()), otherPem_(Ed25519PrivateKey::generate().toPem()) {}

    // Derives the public half from the private PEM and encodes it in the form the public_keys
    // setting takes.
    static std::string keyOf(const std::string& pem) { return publicKeyToBase64(Ed25519PrivateKey::fromPem(pem).publicKey()); }

    // The release folder published on the server, signed with `pem`.
    void publishSigned(const std::string& pem, std::uint64_t sequence,
                       std::optional<UtcSeconds> expires = std::nullopt) const
    {
        ReleaseSigning signing{Ed25519PrivateKey::fromPem(pem), sequence, expires};
        std::ostringstream log;
        std::error_code ignored;
        // The first publication finds no info.sig to remove, which is no error; the error_code
        // overload also keeps other failures from throwing.
        fs::remove(server_->home() + "/qv_1/info.sig", ignored);  // an older sequence is published on purpose
        updater::publishRelease(release_, server_->home(), log, &signing);
    }

    // The usual release and a program folder that trusts the maker's key.
    void prepare(const std::string& keys)
    {
        makeProgramFolder();
        writeUsualFiles();
        startServer();
        // The port is known only once the server runs, so the settings come after startServer().
        // The keys go in verbatim, which lets a test pass one key, a comma-separated list or text
        // that is no key at all.
        writeSettings("[connection]\nhost = 127.0.0.1\nport = " + std::to_string(server_->port()) +
                      "\nuser = Skarvel\npassword = " + std::string(kPassword) + "\ntimeout = 5\n"
                      "[security]\npublic_keys = " + keys + "\n");
    }

    // A run refused with the "Błąd" box whose text begins with `refusal`,
    // leaving the program's files as they were.
    void expectRefused(const std::string& refusal)
    {
        // Taken just before the run, so it includes whatever an earlier run in the same test
        // installed.
        const auto before = programFiles({"upd"});
        const ProcessOutcome outcome = runUpdater({"--unattended"});
        EXPECT_EQ(outcome.exitStatus, 1) << outcome.out << outcome.err;
        // The expected text has no closing quote, so the box may say more after the refusal. The
        // refusal is put into the JSON unescaped and must hold no character that JSON would
        // escape.
        EXPECT_THAT(outcome.out, HasSubstr(R"({"kind":"error","title":"Błąd","text":")" + refusal))
            << outcome.err;
        EXPECT_EQ(programFiles({"upd"}), before) << "a refused release changed the program folder";
    }

    std::string makerPem_;
    std::string otherPem_;
};

TEST_F(SignedRelease, InstallsWhatTheMakerSignedAndRecordsItsSequence)
{
    prepare(keyOf(makerPem_));
    publishSigned(makerPem_, 20261201120000);

    const ProcessOutcome outcome = runUpdater({"--unattended"});

    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(outcome.out, kCompletedLine + "\n");
    expectUsualUpdateDone();
    // The whole file is compared: one line with the very sequence that was signed.
    EXPECT_EQ(readProgramFile("updater.state"), "release-sequence 20261201120000\n");
}

TEST_F(SignedRelease, ASecondKeyOfTheListVerifiesTooSoThatAKeyCanBeRotated)
{
    // The maker's key stands second, so the run succeeds only if the updater tries further keys
    // after the first one fails to verify.
    prepare(keyOf(otherPem_) + ", " + keyOf(makerPem_));
    publishSigned(makerPem_, 7);

    const ProcessOutcome outcome = runUpdater({"--unattended"});

    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(outcome.out, kCompletedLine + "\n");
}

// Declared ahead because the two types need each other: the case takes the fixture by reference,
// and the fixture names the case as its parameter type.
class TamperedRelease;

struct TamperCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    std::function<void(TamperedRelease&)> tamper;  // after the signed release is published
    const char* refusal;
};

// Lets GoogleTest print a case by its name instead of dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const TamperCase& c) { return out << c.name; }

// The using declarations make these protected members public, because the tampering lambdas and
// home() are not members of the fixture.
class TamperedRelease : public SignedRelease, public ::testing::WithParamInterface<TamperCase> {
public:
    using SignedRelease::makerPem_;
    using SignedRelease::otherPem_;
    using SignedRelease::publishSigned;
    using SignedRelease::release_;
    using SignedRelease::server_;
};

std::string home(const TamperedRelease& t, const std::string& name) { return t.server_->home() + "/qv_1/" + name; }

void append(const std::string& path, const std::string& data)
{
    // Binary mode keeps "\r\n" as given, and the temporary stream closes at the end of the
    // statement, so the bytes are written before the updater starts.
    std::ofstream(path, std::ios::binary | std::ios::app) << data;
}

TEST_P(TamperedRelease, IsRefusedAndChangesNothing)
{
    prepare(keyOf(makerPem_));
    publishSigned(makerPem_, 100);
    // Must follow the publication, which would otherwise write over the tampered files.
    GetParam().tamper(*this);
    const auto started = std::chrono::steady_clock::now();
    expectRefused(GetParam().refusal);
    // Bounds the refused run in time as well, which matters most for the archive stretched to a
    // gibibyte.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

INSTANTIATE_TEST_SUITE_P(
    Attacks, TamperedRelease,
    ::testing::Values(
        TamperCase{"ManifestChangedAfterSigning",
                   [](TamperedRelease& t) { append(home(t, "info.dat"), "zlosliwy.exe||2026-12-01 12:00:00|1\r\n"); },
                   "Plik info.dat nie zgadza się z podpisem wydania"},
        TamperCase{"AnArchiveOfAnotherRelease",
                   [](TamperedRelease& t) {
                       // The same name from another signed release of the maker's.
                       const std::string signedHome = t.server_->home();
                       // A sibling of the served folder, so publishing there leaves the served
                       // files untouched.
                       const std::string other = signedHome + "-other";
                       t.writeReleaseFile("pomoc.txt", "Pomoc z innego wydania\r\n");
                       ReleaseSigning signing{Ed25519PrivateKey::fromPem(t.otherPem_), 101, std::nullopt};
                       std::ostringstream log;
                       updater::publishRelease(t.release_, other, log, &signing);
                       // Only the archive crosses over; the served info.dat and info.sig still
                       // describe the earlier pomoc.txt. The target already exists, and copy_file
                       // would throw without overwrite_existing.
                       fs::copy_file(other + "/qv_1/pomoc.txt.zip", home(t, "pomoc.txt.zip"),
                                     fs::copy_options::overwrite_existing);
                   },
                   "Plik pomoc.txt.zip nie zgadza się z podpisem wydania"},
        TamperCase{"AnArchiveGrownByOneByte", [](TamperedRelease& t) { append(home(t, "klient.exe.zip"), "x"); },
                   "Plik klient.exe.zip nie zgadza się z podpisem wydania"},
        TamperCase{"AnArchiveStretchedToAGibibyte",
                   [](TamperedRelease& t) {
                       // Zeros do not change the archive's own checks; only its
                       // stated size stops the download.
                       ASSERT_EQ(truncate(home(t, "klient.exe.zip").c_str(), 1LL << 30), 0);
                   },
                   "Plik klient.exe.zip nie zgadza się z podpisem wydania"},
        TamperCase{"SignedByAnotherKey", [](TamperedRelease& t) { t.publishSigned(t.otherPem_, 100); },
                   "Podpis wydania jest nieprawidłowy"},
        TamperCase{"NoStatement", [](TamperedRelease& t) { fs::remove(home(t, "info.sig")); },
                   "Brak podpisu wydania"},
        TamperCase{"AnExpiredStatement",
                   [](TamperedRelease& t) {
                       // Rounded down because the clock's finer ticks do not convert implicitly to
                       // whole seconds.
                       const auto yesterday = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) -
                                              std::chrono::hours(24);
                       // Key and sequence match the first publication, so the expiry alone can
                       // cause the refusal.
                       t.publishSigned(t.makerPem_, 100, yesterday);
                   },
                   "Podpis wydania wygasł"}),
    [](const ::testing::TestParamInfo<TamperCase>& info) { return std::string(info.param.name); });

TEST_F(SignedRelease, AnOlderSignedReleaseAfterANewerOneIsRefused)
{
    prepare(keyOf(makerPem_));
    publishSigned(makerPem_, 200);
    // Has to succeed, since it records sequence 200, against which the later 100 is judged.
    ASSERT_EQ(runUpdater({"--unattended"}).exitStatus, 0);

    // The server is made to serve an older release the maker signed once.
    writeReleaseFile("pomoc.txt", "Pomoc ze starszego wydania\r\n", kNewTime + 60);
    publishSigned(makerPem_, 100);

    expectRefused("Wydanie jest starsze niż zainstalowane (wydanie 100, zainstalowane 200)");
}

TEST_F(SignedRelease, AKeySettingThatIsNoBase64EndsWithStatusTwo)
{
    // Neither "-" nor "!" belongs to the standard base64 alphabet. Nothing is published, as the
    // run is expected to end at its settings.
    prepare("to-nie-jest-klucz!");

    const ProcessOutcome outcome = runUpdater({"--unattended"});

    // Status 2 sets a bad setting apart from a refused release, which ends with 1; the message
    // goes to standard error and no box is printed.
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_THAT(outcome.err, HasSubstr("public_keys"));
}

}  // namespace
}  // namespace updater::e2e

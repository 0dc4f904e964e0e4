#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base64.h"
#include "ed25519.h"
#include "release_crypto.h"
#include "run_error.h"
#include "sha256.h"
#include "shown_path.h"
#include "temp_folder.h"

namespace updater {
namespace {

using test::TempFolder;

std::vector<std::uint8_t> bytesOfHex(const std::string& hex)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

template <typename Array>
Array arrayOfHex(const std::string& hex)
{
    Array array{};
    const auto bytes = bytesOfHex(hex);
    std::copy(bytes.begin(), bytes.end(), array.begin());
    return array;
}

// A PKCS #8 PEM text of a raw 32-byte private key; `oid` is the algorithm's
// last byte (0x70 Ed25519, 0x6e X25519).
std::string pemOfRawKey(const std::string& hex, const std::string& oid = "70")
{
    const std::string body =
        encodeBase64(bytesOfHex("302e020100300506032b65" + oid + "04220420" + hex));
    return "-----BEGIN PRIVATE KEY-----\n" + body + "\n-----END PRIVATE KEY-----\n";
}

// Test 1 of RFC 8032, section 7.1: the empty message.
const std::string kRfcSecret = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
const std::string kRfcPublic = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
const std::string kRfcSignature =
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b";

TEST(Ed25519, MatchesTheStandardsTestVector)
{
    const Ed25519PrivateKey key = Ed25519PrivateKey::fromPem(pemOfRawKey(kRfcSecret));
    EXPECT_EQ(key.publicKey(), arrayOfHex<PublicKey>(kRfcPublic));
    EXPECT_EQ(key.sign(""), arrayOfHex<Signature>(kRfcSignature));
    EXPECT_TRUE(verifyEd25519(arrayOfHex<PublicKey>(kRfcPublic), "", arrayOfHex<Signature>(kRfcSignature)));
}

TEST(Ed25519, VerifiesOnlyTheSignedMessageUnderItsKey)
{
    const Ed25519PrivateKey key = Ed25519PrivateKey::generate();
    const Ed25519PrivateKey other = Ed25519PrivateKey::generate();
    const std::string message = "quenvia-release-statement 1\nsequence 1\n";
    const Signature signature = key.sign(message);
    EXPECT_EQ(key.sign(message), signature) << "Ed25519 signs deterministically";

    EXPECT_TRUE(verifyEd25519(key.publicKey(), message, signature));
    EXPECT_FALSE(verifyEd25519(other.publicKey(), message, signature));
    EXPECT_FALSE(verifyEd25519(key.publicKey(), message + "\n", signature));
    EXPECT_FALSE(verifyEd25519(key.publicKey(), message.substr(1), signature));
    Signature changed = signature;
    changed[10] ^= 0x01;
    EXPECT_FALSE(verifyEd25519(key.publicKey(), message, changed));
    EXPECT_FALSE(verifyEd25519(key.publicKey(), message, Signature{}));
    PublicKey notAPoint{};
    notAPoint.fill(0xFF);
    EXPECT_FALSE(verifyEd25519(notAPoint, message, signature));

    const OpenSslSignatureVerifier verifier;
    EXPECT_TRUE(verifier.verify(key.publicKey(), message, signature));
    EXPECT_FALSE(verifier.verify(other.publicKey(), message, signature));
}

TEST(Ed25519, AKeySurvivesItsPemText)
{
    const Ed25519PrivateKey key = Ed25519PrivateKey::generate();
    const std::string pem = key.toPem();
    EXPECT_THAT(pem, ::testing::StartsWith("-----BEGIN PRIVATE KEY-----\n"));
    const Ed25519PrivateKey read = Ed25519PrivateKey::fromPem(pem);
    EXPECT_EQ(read.publicKey(), key.publicKey());
    EXPECT_EQ(read.sign("x"), key.sign("x"));
    EXPECT_NE(Ed25519PrivateKey::generate().publicKey(), key.publicKey());
}

TEST(Ed25519, RefusesKeysItCannotUse)
{
    const std::string encrypted =
        "-----BEGIN ENCRYPTED PRIVATE KEY-----\n"
        "MIGbMFcGCSqGSIb3DQEFDTBKMCkGCSqGSIb3DQEFDDAcBAiOxDtR1y3C/gICCAAw\n"
        "DAYIKoZIhvcNAgkFADAdBglghkgBZQMEASoEEOT5nKxH7J9OEw/oeqlNYbgEQA6G\n"
        "eW+h0pflFKcXwzsoks5w9NwfQdaS27oMNbxoFURVTZtZIf5WU7aAmu67IOexWaQg\n"
        "eaYaTOD1GIOGKkMecAA=\n"
        "-----END ENCRYPTED PRIVATE KEY-----\n";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"not PEM", "klucz"},
        {"the public key's text", encodeBase64(bytesOfHex(kRfcPublic))},
        {"cut short", pemOfRawKey(kRfcSecret).substr(0, 60)},
        {"protected by a passphrase", encrypted},
        {"an X25519 key", pemOfRawKey(kRfcSecret, "6e")},
    };
    for (const auto& [name, pem] : cases)
        EXPECT_THROW(Ed25519PrivateKey::fromPem(pem), CryptoError) << name;
}

TEST(Sha256, MatchesKnownDigests)
{
    EXPECT_EQ(toHex(sha256Of("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(toHex(sha256Of("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256, FingerprintsAFileAcrossItsPieces)
{
    TempFolder folder;
    std::string content;
    for (std::size_t i = 0; i < 3 * 64 * 1024 + 5; ++i)
        content += static_cast<char>(i * 7 % 251);
    folder.write("big.zip", content);
    folder.write("empty.zip", "");

    const OpenSslFileFingerprinter fingerprinter;
    const FileFingerprint big = fingerprinter.fingerprint(folder.path("big.zip"));
    EXPECT_EQ(big.size, content.size());
    EXPECT_EQ(big.sha256, sha256Of(content));
    EXPECT_EQ(fingerprintFile(folder.path("empty.zip")), (FileFingerprint{0, sha256Of("")}));
}

TEST(Sha256, AFileThatCannotBeReadIsARunError)
{
    TempFolder folder;
    folder.makeFolder("folder.zip");
    try {
        fingerprintFile(folder.path("missing.zip"));
        FAIL() << "a missing file was measured";
    } catch (const RunError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::FileNotFound);
        EXPECT_THAT(error.description(), ::testing::HasSubstr(test::shownPath(folder.path("missing.zip"))));
    }
    EXPECT_THROW(fingerprintFile(folder.path("folder.zip")), RunError);
}

}  // namespace
}  // namespace updater

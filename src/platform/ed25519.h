#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "signature_verifier.h"

struct evp_pkey_st;

namespace updater {

// The cryptographic library failed, or was given a key it cannot use. The
// message says what was attempted and carries the library's own text.
class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An Ed25519 private key, held by OpenSSL.
class Ed25519PrivateKey {
public:
    // A new key from the system's random source. Throws CryptoError.
    static Ed25519PrivateKey generate();

    // The key of a PEM text (PKCS #8, "-----BEGIN PRIVATE KEY-----", as
    // toPem writes it). Throws CryptoError for a text that is not PEM, a key
    // protected by a passphrase (never asked for), or a key of another kind.
    static Ed25519PrivateKey fromPem(std::string_view pem);

    // The key as unencrypted PKCS #8 PEM text.
    std::string toPem() const;

    // Its public half.
    PublicKey publicKey() const;

    // The Ed25519 signature of `message` (deterministic: the same message
    // gives the same signature). Throws CryptoError.
    Signature sign(std::string_view message) const;

private:
    struct Free {
        void operator()(evp_pkey_st* key) const;
    };
    explicit Ed25519PrivateKey(evp_pkey_st* key) : key_(key) {}

    std::unique_ptr<evp_pkey_st, Free> key_;
};

// Whether `signature` is a valid Ed25519 signature of exactly `message` by
// `key`; false for any invalid signature or key. Throws CryptoError only when
// the library cannot make the check (out of memory).
bool verifyEd25519(const PublicKey& key, std::string_view message, const Signature& signature);

}  // namespace updater

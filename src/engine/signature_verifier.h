#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace updater {

// An Ed25519 public key and signature, as raw bytes.
inline constexpr std::size_t kPublicKeySize = 32;
inline constexpr std::size_t kSignatureSize = 64;
using PublicKey = std::array<std::uint8_t, kPublicKeySize>;
using Signature = std::array<std::uint8_t, kSignatureSize>;

// The key of a base64 text (strict, see decodeBase64) that decodes to exactly
// kPublicKeySize bytes; nothing for any other text. Never throws.
std::optional<PublicKey> publicKeyFromBase64(std::string_view text);

// The base64 text of a key, as publicKeyFromBase64 reads it.
std::string publicKeyToBase64(const PublicKey& key);

// Checks Ed25519 signatures. The engine holds no cryptography of its own; the
// platform implements this with OpenSSL.
class SignatureVerifier {
public:
    virtual ~SignatureVerifier() = default;

    // Whether `signature` is a valid signature of exactly `message` by `key`.
    // False for every invalid or malformed signature or key. Throws RunError
    // (ReleaseRefused) only when the check itself cannot be made (the library
    // fails, e.g. out of memory).
    virtual bool verify(const PublicKey& key, std::string_view message, const Signature& signature) const = 0;
};

}  // namespace updater

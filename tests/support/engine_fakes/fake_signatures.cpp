/*
 * Derives a repeatable 64-byte value from a key and a message, and verifies a signature by
 * computing that value again and comparing.
 */
#include "fake_signatures.h"

#include <cstdint>

namespace updater::testing {
namespace {

// FNV-1a, 64 bits.
std::uint64_t mix(std::uint64_t hash, std::uint8_t byte)
{
    return (hash ^ byte) * 0x100000001b3ULL;
}

}  // namespace

Signature fakeSign(const PublicKey& key, std::string_view message)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const std::uint8_t byte : key)
        hash = mix(hash, byte);
    for (const char c : message)
        hash = mix(hash, static_cast<std::uint8_t>(c));
    Signature signature{};
    for (std::size_t i = 0; i < signature.size(); ++i) {
        // Mixing in the index moves the hash on for each byte, so one 64-bit state fills the whole
        // signature.
        hash = mix(hash, static_cast<std::uint8_t>(i));
        signature[i] = static_cast<std::uint8_t>(hash >> 56);
    }
    return signature;
}

PublicKey fakeKey(unsigned seed)
{
    PublicKey key{};
    // Seed 1 gives 31, 32, 33 and so on; seeds 0 to 255 all start with different bytes.
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(seed * 31 + i);
    return key;
}

bool FakeSignatureVerifier::verify(const PublicKey& key, std::string_view message, const Signature& signature) const
{
    // Recorded before the comparison, so refused messages are listed too.
    messages.emplace_back(message);
    return fakeSign(key, message) == signature;
}

}  // namespace updater::testing

/*
 * Converts public keys between raw bytes and base64 text. The size is checked before the copy,
 * because a longer decoded text would overrun the fixed array.
 */
#include "signature_verifier.h"

#include <algorithm>
#include <vector>

#include "base64.h"

namespace updater {

std::optional<PublicKey> publicKeyFromBase64(std::string_view text)
{
    const auto bytes = decodeBase64(text);
    if (!bytes || bytes->size() != kPublicKeySize)
        return std::nullopt;
    PublicKey key{};
    std::copy(bytes->begin(), bytes->end(), key.begin());
    return key;
}

std::string publicKeyToBase64(const PublicKey& key)
{
    return encodeBase64(std::vector<std::uint8_t>(key.begin(), key.end()));
}

}  // namespace updater

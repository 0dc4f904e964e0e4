#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "signature_verifier.h"

namespace updater::testing {

// A stand-in for Ed25519 in tests of the engine, which holds no cryptography:
// a "signature" is a hash of the key and the message spread over 64 bytes.
// Any change to the key or the message changes it.
Signature fakeSign(const PublicKey& key, std::string_view message);

// A key that differs for every `seed`.
PublicKey fakeKey(unsigned seed);

// Accepts exactly what fakeSign made, and records every message it was given.
class FakeSignatureVerifier : public SignatureVerifier {
public:
    bool verify(const PublicKey& key, std::string_view message, const Signature& signature) const override;

    mutable std::vector<std::string> messages;
};

}  // namespace updater::testing

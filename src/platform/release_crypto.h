#pragma once

#include "file_fingerprint.h"
#include "signature_verifier.h"

namespace updater {

// The engine's signature check, on OpenSSL's Ed25519.
class OpenSslSignatureVerifier : public SignatureVerifier {
public:
    // Throws RunError (ReleaseRefused) when the library cannot make the check.
    bool verify(const PublicKey& key, std::string_view message, const Signature& signature) const override;
};

// The engine's file measure, on OpenSSL's SHA-256 (fingerprintFile).
class OpenSslFileFingerprinter : public FileFingerprinter {
public:
    FileFingerprint fingerprint(const std::string& path) const override;
};

}  // namespace updater

/*
 * Adapts verifyEd25519 and fingerprintFile to the engine's interfaces; a CryptoError from the
 * signature check leaves as a RunError, while a false result is returned as it is.
 */
#include "release_crypto.h"

#include "ed25519.h"
#include "run_error.h"
#include "sha256.h"

namespace updater {

bool OpenSslSignatureVerifier::verify(const PublicKey& key, std::string_view message,
                                      const Signature& signature) const
{
    try {
        return verifyEd25519(key, message, signature);
    } catch (const CryptoError& error) {
        throw RunError(ErrorNumber::ReleaseRefused, error.what());
    }
}

FileFingerprint OpenSslFileFingerprinter::fingerprint(const std::string& path) const
{
    return fingerprintFile(path);
}

}  // namespace updater

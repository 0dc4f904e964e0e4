#pragma once

#include <functional>
#include <vector>

#include "file_fingerprint.h"
#include "signature_verifier.h"
#include "utc_time.h"

namespace updater {

// What a run needs to install only what the software maker signed. With no
// key the run fetches no statement and checks nothing, as it always did.
struct ReleaseTrust {
    std::vector<PublicKey> keys;
    const SignatureVerifier& verifier;
    const FileFingerprinter& fingerprints;
    std::function<UtcSeconds()> now;

    bool required() const { return !keys.empty(); }
};

}  // namespace updater

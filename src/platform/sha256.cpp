/*
 * Computes SHA-256 digests with OpenSSL's EVP interface, over bytes in memory or over a file read
 * piece by piece. Both ways feed one Sha256 object through add and end with a single finish. A
 * library failure surfaces as CryptoError, which fingerprintFile turns into a RunError naming the
 * path, while sha256Of lets it through.
 */
#include "sha256.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>
#include <vector>

#include "ed25519.h"
#include "native_file.h"
#include "run_error.h"

namespace updater {
namespace {

constexpr std::size_t kPiece = 64 * 1024;

struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// A running SHA-256; throws CryptoError when the library fails.
class Sha256 {
public:
    Sha256() : context_(EVP_MD_CTX_new())
    {
        if (!context_ || EVP_DigestInit_ex2(context_.get(), EVP_sha256(), nullptr) != 1)
            fail();
    }

    void add(const void* data, std::size_t size)
    {
        if (EVP_DigestUpdate(context_.get(), data, size) != 1)
            fail();
    }

    // Call it once, last: the finalized context takes no more data without a new init.
    Sha256Digest finish()
    {
        Sha256Digest digest{};
        unsigned int size = 0;
        if (EVP_DigestFinal_ex(context_.get(), digest.data(), &size) != 1 || size != digest.size())
            fail();
        return digest;
    }

private:
    [[noreturn]] static void fail()
    {
        char text[256] = "unknown";
        if (const unsigned long code = ERR_get_error())
            ERR_error_string_n(code, text, sizeof text);
        // Drops what is left in the thread's error queue, so a later failure does not report
        // leftovers of this one.
        ERR_clear_error();
        throw CryptoError(std::string("SHA-256 failed (") + text + ")");
    }

    std::unique_ptr<EVP_MD_CTX, ContextFree> context_;
};

}  // namespace

Sha256Digest sha256Of(std::string_view bytes)
{
    Sha256 digest;
    digest.add(bytes.data(), bytes.size());
    return digest.finish();
}

FileFingerprint fingerprintFile(const std::string& path)
{
    NativeFile file = NativeFile::openForReading(path);
    if (file.kind() != NativeFile::Kind::RegularFile)
        throw RunError(ErrorNumber::PathFileAccess, path + " (nie jest zwykłym plikiem)");

    try {
        Sha256 digest;
        FileFingerprint fingerprint;
        std::vector<unsigned char> piece(kPiece);
        for (;;) {
            const std::size_t got = file.read(piece.data(), piece.size());
            digest.add(piece.data(), got);
            fingerprint.size += got;
            // A short read counts as the end of the file. A file of exactly 128 KiB takes three
            // reads, the last adding 0 bytes.
            if (got < piece.size())
                break;
        }
        fingerprint.sha256 = digest.finish();
        return fingerprint;
    } catch (const CryptoError& error) {
        throw RunError(ErrorNumber::ReleaseRefused, path + ": " + error.what());
    }
}

}  // namespace updater

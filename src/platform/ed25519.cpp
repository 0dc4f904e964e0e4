#include "ed25519.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <climits>

namespace updater {
namespace {

// `what` failed, with the library's reasons; its error queue is left empty.
CryptoError failure(const std::string& what)
{
    std::string reasons;
    while (const unsigned long code = ERR_get_error()) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        reasons += (reasons.empty() ? "" : "; ") + std::string(text);
    }
    return CryptoError(what + (reasons.empty() ? "" : " (" + reasons + ")"));
}

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Bio = std::unique_ptr<BIO, BioFree>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, ContextFree>;

// Refuses every passphrase prompt: a key file is never decrypted, and nothing
// waits on the terminal.
int noPassphrase(char*, int, int, void*)
{
    return -1;
}

}  // namespace

void Ed25519PrivateKey::Free::operator()(evp_pkey_st* key) const
{
    EVP_PKEY_free(key);
}

Ed25519PrivateKey Ed25519PrivateKey::generate()
{
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (key == nullptr)
        throw failure("cannot make an Ed25519 key");
    return Ed25519PrivateKey(key);
}

Ed25519PrivateKey Ed25519PrivateKey::fromPem(std::string_view pem)
{
    if (pem.size() > INT_MAX)
        throw CryptoError("the key text is too large");
    ERR_clear_error();
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio)
        throw failure("cannot read the key");
    EVP_PKEY* read = PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr);
    if (read == nullptr)
        throw failure("not an unencrypted private key in PEM form");
    Ed25519PrivateKey key(read);
    if (!EVP_PKEY_is_a(read, "ED25519"))
        throw CryptoError(std::string("the key is of type ") + EVP_PKEY_get0_type_name(read) + ", not Ed25519");
    return key;
}

std::string Ed25519PrivateKey::toPem() const
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key_.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw failure("cannot write the key");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

PublicKey Ed25519PrivateKey::publicKey() const
{
    PublicKey key{};
    std::size_t size = key.size();
    if (EVP_PKEY_get_raw_public_key(key_.get(), key.data(), &size) != 1 || size != key.size())
        throw failure("cannot read the public key");
    return key;
}

Signature Ed25519PrivateKey::sign(std::string_view message) const
{
    DigestContext context(EVP_MD_CTX_new());
    Signature signature{};
    std::size_t size = signature.size();
    if (!context || EVP_DigestSignInit_ex(context.get(), nullptr, nullptr, nullptr, nullptr, key_.get(), nullptr) != 1 ||
        EVP_DigestSign(context.get(), signature.data(), &size,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1 ||
        size != signature.size())
        throw failure("cannot sign");
    return signature;
}

bool verifyEd25519(const PublicKey& key, std::string_view message, const Signature& signature)
{
    ERR_clear_error();
    std::unique_ptr<EVP_PKEY, KeyFree> publicKey(
        EVP_PKEY_new_raw_public_key_ex(nullptr, "ED25519", nullptr, key.data(), key.size()));
    if (!publicKey) {
        ERR_clear_error();
        return false;
    }
    DigestContext context(EVP_MD_CTX_new());
    if (!context ||
        EVP_DigestVerifyInit_ex(context.get(), nullptr, nullptr, nullptr, nullptr, publicKey.get(), nullptr) != 1)
        throw failure("cannot check a signature");
    const int result = EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                                        reinterpret_cast<const unsigned char*>(message.data()), message.size());
    ERR_clear_error();  // a bad signature leaves reasons behind
    return result == 1;
}

}  // namespace updater

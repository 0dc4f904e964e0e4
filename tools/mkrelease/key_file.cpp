/*
 * Makes and loads the release signing key, leaving file access to writeOwnerOnlyFile and
 * readKeyFile and the PEM form to Ed25519PrivateKey.
 */
#include "key_file.h"

#include <string>

#include "key_file_access.h"
#include "publish_error.h"
#include "utf8_paths.h"

namespace updater {

PublishError keyFileError(const std::filesystem::path& file, const std::string& problem)
{
    return PublishError("the key file " + pathInMessages(file) + " " + problem);
}

PublicKey makeKeyFile(const std::filesystem::path& file)
{
    const Ed25519PrivateKey key = Ed25519PrivateKey::generate();
    // Written before the public key is returned, so no caller gets a public key whose private half
    // was not stored.
    writeOwnerOnlyFile(file, key.toPem());
    return key.publicKey();
}

Ed25519PrivateKey loadKeyFile(const std::filesystem::path& file, std::ostream& log)
{
    const std::string pem = readKeyFile(file, log);
    try {
        return Ed25519PrivateKey::fromPem(pem);
    } catch (const CryptoError& error) {
        // Becomes a PublishError so that the message names the file.
        throw keyFileError(file, "holds no usable Ed25519 private key: " + std::string(error.what()));
    }
}

}  // namespace updater

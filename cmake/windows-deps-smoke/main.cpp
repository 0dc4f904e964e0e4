// Uses each library of the Windows prefix the way the updater does: curl's
// protocols, TLS and proxies, an Ed25519 signature and a SHA-256 with OpenSSL,
// a zip archive written and read back in memory with libzip, and zlib.
// Given a URL it also lists that folder with curl (ftp://127.0.0.1:PORT/),
// and given a name as well, checks that the listing holds it.
#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zip.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Runs a fixed series of library checks and turns their outcome into an exit code. Each group
// hands its results to one function that prints a line and counts failures in a shared counter, so
// a failed check does not stop the later groups; a group returns early only when the handle or
// data its next steps need is absent. The curl handles are made and freed between the global
// set-up and clean-up in main. The zip group writes an archive into memory and then reads those
// same bytes back. Nothing is transferred over the network unless an argument gives a URL.
int failures = 0;

void check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
  if (!ok) ++failures;
}

// Walks curl's protocol array, which ends with a null pointer. Comparing through string_view
// compares the text, not the pointers.
bool hasProtocol(const curl_version_info_data* info, std::string_view name) {
  for (auto p = info->protocols; *p; ++p) {
    if (name == *p) return true;
  }
  return false;
}

void checkCurl() {
  std::printf("%s\n", curl_version());
  const auto* info = curl_version_info(CURLVERSION_NOW);
  for (const char* protocol : {"ftp", "ftps", "http", "https"}) {
    check(hasProtocol(info, protocol), std::string("curl speaks ") + protocol);
  }
  // A build without TLS may leave ssl_version null, so it is tested here and again before it goes
  // into the message.
  check((info->features & CURL_VERSION_SSL) != 0 && info->ssl_version != nullptr,
        std::string("curl has TLS: ") + (info->ssl_version ? info->ssl_version : "none"));
  check((info->features & CURL_VERSION_HTTPS_PROXY) != 0, "curl has HTTPS proxies");
  check((info->features & CURL_VERSION_ASYNCHDNS) != 0, "curl resolves names in a thread");
  check((info->features & CURL_VERSION_LIBZ) != 0, "curl has zlib");

  CURL* easy = curl_easy_init();
  check(easy != nullptr, "curl_easy_init");
  if (!easy) return;
  // Only the acceptance of the options is tested, as no transfer follows. curl_easy_setopt is
  // variadic and reads a long for these options, hence the casts and the 1L.
  check(curl_easy_setopt(easy, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA)) == CURLE_OK,
        "CURLSSLOPT_NATIVE_CA accepted");
  check(curl_easy_setopt(easy, CURLOPT_PROXY, "127.0.0.1:1080") == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_SOCKS5_HOSTNAME)) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HTTPPROXYTUNNEL, 1L) == CURLE_OK,
        "SOCKS5 and HTTP CONNECT proxy options accepted");
  curl_easy_cleanup(easy);
}

std::string hex(const unsigned char* data, size_t size) {
  std::string text;
  // Two digits and the terminating null. The zero padding in the format keeps byte 10 as "0a", so
  // 32 bytes always give 64 digits.
  char byte[3];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", data[i]);
    text += byte;
  }
  return text;
}

void checkOpenSsl() {
  std::printf("%s\n", OpenSSL_version(OPENSSL_VERSION));
  // The folders compiled in must be the administrators' one, not the build's
  // temporary prefix.
  for (int which : {OPENSSL_DIR, OPENSSL_ENGINES_DIR, OPENSSL_MODULES_DIR}) {
    // OpenSSL answers with a label and the quoted folder. The searched text leaves out the closing
    // quote, so subfolders for engines and modules match too, and the whole answer serves as the
    // message, which shows the folder found.
    std::string dir = OpenSSL_version(which);
    check(dir.find(": \"C:/Program Files/Common Files/SSL") != std::string::npos, dir);
  }

  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestSize = 0;
  const char abc[] = "abc";
  // The length 3 leaves out the array's terminating null, which would change the digest. The
  // comparison runs only once the digest has been written.
  check(EVP_Digest(abc, 3, digest, &digestSize, EVP_sha256(), nullptr) == 1 &&
            hex(digest, digestSize) == "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
        "SHA-256 of \"abc\"");

  unsigned char random[32] = {};
  check(RAND_bytes(random, sizeof random) == 1, "RAND_bytes");

  EVP_PKEY* key = nullptr;
  EVP_PKEY_CTX* keyContext = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  check(keyContext && EVP_PKEY_keygen_init(keyContext) == 1 && EVP_PKEY_keygen(keyContext, &key) == 1,
        "Ed25519 key generated");
  EVP_PKEY_CTX_free(keyContext);
  // key stays null when generation fails, and everything below needs it.
  if (!key) return;

  const std::string message = "release statement";
  std::array<unsigned char, 64> signature{};
  // Goes in as the room available and comes back as the length written, which is 64 for Ed25519.
  size_t signatureSize = signature.size();
  EVP_MD_CTX* signing = EVP_MD_CTX_new();
  // The digest argument is null because Ed25519 does its own hashing. It also signs in one call
  // only, without separate update and final steps.
  check(EVP_DigestSignInit(signing, nullptr, nullptr, nullptr, key) == 1 &&
            EVP_DigestSign(signing, signature.data(), &signatureSize,
                           reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1 &&
            signatureSize == 64,
        "Ed25519 signature made");
  EVP_MD_CTX_free(signing);

  // Verified as the updater does: from the raw 32-byte public key.
  std::array<unsigned char, 32> publicKey{};
  size_t publicKeySize = publicKey.size();
  EVP_PKEY_get_raw_public_key(key, publicKey.data(), &publicKeySize);
  // The generated key is gone before verification starts, so verifyKey can come only from the raw
  // public bytes.
  EVP_PKEY_free(key);
  EVP_PKEY* verifyKey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKeySize);
  // Makes a fresh context for each text, so the two verifications below share only the key and the
  // signature.
  auto verifies = [&](const std::string& text) {
    EVP_MD_CTX* verifying = EVP_MD_CTX_new();
    bool ok = EVP_DigestVerifyInit(verifying, nullptr, nullptr, nullptr, verifyKey) == 1 &&
              EVP_DigestVerify(verifying, signature.data(), signatureSize,
                               reinterpret_cast<const unsigned char*>(text.data()), text.size()) == 1;
    EVP_MD_CTX_free(verifying);
    return ok;
  };
  check(verifyKey && verifies(message), "Ed25519 signature verified");
  // Shows that verification does not simply accept everything. Testing verifyKey first keeps a
  // missing key from passing as a refused signature.
  check(verifyKey && !verifies(message + "!"), "Ed25519 signature of other text refused");
  EVP_PKEY_free(verifyKey);
}

void checkZlib() {
  std::printf("zlib %s\n", zlibVersion());
  const std::string text(4000, 'z');
  // compressBound gives the largest size the packed text can take, so compress2 cannot run out of
  // room.
  std::vector<Bytef> packed(compressBound(text.size()));
  uLongf packedSize = packed.size();
  std::string unpacked(text.size(), '\0');
  uLongf unpackedSize = unpacked.size();
  // Both size variables enter as capacity and return as the length produced. The 4000 equal
  // characters must pack into fewer than 400 bytes, which shows that real compression took place.
  check(compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()), text.size(), 9) == Z_OK &&
            uncompress(reinterpret_cast<Bytef*>(unpacked.data()), &unpackedSize, packed.data(), packedSize) == Z_OK &&
            unpacked == text && packedSize < text.size() / 10,
        "zlib round trip");
}

// Returns the bytes of a one-member archive, or an empty vector when a step fails. The content is
// not copied by its source and is read when zip_close compresses it, so it must live until then.
std::vector<char> makeZip(const std::string& name, const std::string& content) {
  zip_error_t error;
  zip_error_init(&error);
  std::vector<char> bytes;
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = target ? zip_open_from_source(target, ZIP_TRUNCATE, &error) : nullptr;
  if (!archive) {
    // Opening failed, so the archive did not take over the source and it is still ours to free.
    zip_source_free(target);
    return bytes;
  }
  zip_source_keep(target);  // zip_close writes into it; it is read below
  zip_source_t* member = zip_source_buffer(archive, content.data(), content.size(), 0);
  zip_int64_t index = member ? zip_file_add(archive, name.c_str(), member, ZIP_FL_ENC_UTF_8) : -1;
  // zip_file_add takes over the member only when it succeeds.
  if (index < 0) zip_source_free(member);
  bool written = index >= 0 && zip_set_file_compression(archive, index, ZIP_CM_DEFLATE, 9) == 0 &&
                 zip_close(archive) == 0;
  // A failed zip_close leaves the archive open, so it needs discarding just as after an earlier
  // failure.
  if (!written) zip_discard(archive);
  zip_stat_t stat;
  // After the close, the source's size is that of the finished archive. A short read empties the
  // result rather than returning part of an archive.
  if (written && zip_source_stat(target, &stat) == 0 && zip_source_open(target) == 0) {
    bytes.resize(stat.size);
    if (zip_source_read(target, bytes.data(), bytes.size()) != static_cast<zip_int64_t>(bytes.size())) bytes.clear();
    zip_source_close(target);
  }
  // Drops the extra reference taken by zip_source_keep.
  zip_source_free(target);
  zip_error_fini(&error);
  return bytes;
}

void checkLibzip() {
  std::printf("libzip %s\n", zip_libzip_version());
  const std::string name = "program/read me.txt";
  const std::string content = std::string(3000, 'a') + "end";
  std::vector<char> bytes = makeZip(name, content);
  check(!bytes.empty(), "zip archive written in memory (" + std::to_string(bytes.size()) + " bytes)");
  if (bytes.empty()) return;

  zip_error_t error;
  zip_error_init(&error);
  // The source reads from bytes without copying or owning them (the 0), so the vector must outlive
  // the archive.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
  check(archive != nullptr, "zip archive opened from memory");
  if (!archive) {
    zip_source_free(source);
    zip_error_fini(&error);
    return;
  }
  zip_stat_t stat;
  // stat is read only after zip_stat has filled it. Its size is the uncompressed one, here 3003:
  // 3000 letters and "end".
  check(zip_get_num_entries(archive, 0) == 1 && zip_stat(archive, name.c_str(), 0, &stat) == 0 &&
            stat.comp_method == ZIP_CM_DEFLATE && stat.size == content.size(),
        "zip member found, deflated");
  std::string read(content.size(), '\0');
  zip_file_t* file = zip_fopen(archive, name.c_str(), 0);
  check(file && zip_fread(file, read.data(), read.size()) == static_cast<zip_int64_t>(read.size()) &&
            read == content,
        "zip member read back");
  if (file) zip_fclose(file);
  // Nothing was changed, so the archive is closed without writing; this also frees the source it
  // took over.
  zip_discard(archive);
  zip_error_fini(&error);
}

// curl may call this several times for one listing, with data that has no terminating null.
// Returning any count other than the one received would make curl abort the transfer.
size_t appendTo(char* data, size_t size, size_t count, void* text) {
  static_cast<std::string*>(text)->append(data, size * count);
  return size * count;
}

void checkListing(const char* url, const char* expected) {
  CURL* easy = curl_easy_init();
  std::string listing;
  curl_easy_setopt(easy, CURLOPT_URL, url);
  // Asks for the names alone, without sizes and dates.
  curl_easy_setopt(easy, CURLOPT_DIRLISTONLY, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendTo);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &listing);
  // At most 20 seconds to connect and 60 for the whole transfer, so an unresponsive server cannot
  // hang the run.
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 20L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, 60L);
  CURLcode result = curl_easy_perform(easy);
  curl_easy_cleanup(easy);
  std::printf("listing of %s:\n%s", url, listing.c_str());
  check(result == CURLE_OK, std::string("listed ") + url + ": " + curl_easy_strerror(result));
  if (expected) check(listing.find(expected) != std::string::npos, std::string("listing holds ") + expected);
}

}  // namespace

// The first argument is the URL to list and the second the name to look for; without the second,
// only the transfer itself is checked. The exit code is 1 however many checks failed.
int main(int argc, char** argv) {
  check(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK, "curl_global_init");
  checkCurl();
  checkOpenSsl();
  checkZlib();
  checkLibzip();
  if (argc > 1) checkListing(argv[1], argc > 2 ? argv[2] : nullptr);
  curl_global_cleanup();
  std::printf("%s: %d failed\n", failures ? "smoke FAILED" : "smoke passed", failures);
  return failures ? 1 : 0;
}

// Digests and HMAC on libcrypto. Each digest is fetched from the provider once for the program
// and each thread keeps one digest context: fetching by name on every call takes a lock and a
// lookup that cost more than hashing a short text (request signing hashes several a request).
#include "platform/crypto/digest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/core/log.h"

namespace platform {
namespace {

// Only an out-of-memory condition inside libcrypto gets here; a wrong digest must never pass
// for a right one.
[[noreturn]] void digestFailed() {
    logLine("crypto: digest failed");
    std::abort();
}

// Fetched once, kept for the program's life.
const EVP_MD* fetched(const char* name) {
    EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    if (md == nullptr) digestFailed();
    return md;
}

const EVP_MD* md5Digest() {
    static const EVP_MD* md = fetched("MD5");
    return md;
}
const EVP_MD* sha1Digest() {
    static const EVP_MD* md = fetched("SHA1");
    return md;
}
const EVP_MD* sha256Digest() {
    static const EVP_MD* md = fetched("SHA256");
    return md;
}

// The calling thread's digest context.
EVP_MD_CTX* threadContext() {
    thread_local struct Context {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        ~Context() { EVP_MD_CTX_free(ctx); }
    } context;
    if (context.ctx == nullptr) digestFailed();
    return context.ctx;
}

// The digest of the pieces, one after another, into `out`; its length is returned.
unsigned int digestInto(const EVP_MD* type, std::initializer_list<std::string_view> pieces, unsigned char* out) {
    EVP_MD_CTX* ctx = threadContext();
    unsigned int length = 0;
    if (EVP_DigestInit_ex2(ctx, type, nullptr) != 1) digestFailed();
    for (std::string_view piece : pieces)
        if (!piece.empty() && EVP_DigestUpdate(ctx, piece.data(), piece.size()) != 1) digestFailed();
    if (EVP_DigestFinal_ex(ctx, out, &length) != 1) digestFailed();
    return length;
}

Bytes digestOf(const EVP_MD* type, std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    const unsigned int length = digestInto(type, {data}, out);
    return Bytes(reinterpret_cast<const char*>(out), length);
}

std::string_view view(const unsigned char* bytes, size_t length) {
    return {reinterpret_cast<const char*>(bytes), length};
}

}  // namespace

Bytes md5(std::string_view data) { return digestOf(md5Digest(), data); }
Bytes sha1(std::string_view data) { return digestOf(sha1Digest(), data); }
Bytes sha256(std::string_view data) { return digestOf(sha256Digest(), data); }

// HMAC (RFC 2104) over SHA-256: H((K ^ opad) || H((K ^ ipad) || data)), with a key longer than
// the 64-byte block hashed first.
Bytes hmacSha256(std::string_view key, std::string_view data) {
    constexpr size_t kBlock = 64, kDigest = 32;
    unsigned char block[kBlock] = {};
    if (key.size() > kBlock)
        digestInto(sha256Digest(), {key}, block);
    else if (!key.empty())
        std::memcpy(block, key.data(), key.size());
    unsigned char pad[kBlock];
    for (size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ 0x36;
    unsigned char inner[EVP_MAX_MD_SIZE];
    digestInto(sha256Digest(), {view(pad, kBlock), data}, inner);
    for (size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ 0x5c;
    unsigned char out[EVP_MAX_MD_SIZE];
    digestInto(sha256Digest(), {view(pad, kBlock), view(inner, kDigest)}, out);
    OPENSSL_cleanse(block, sizeof block);
    OPENSSL_cleanse(pad, sizeof pad);
    return Bytes(reinterpret_cast<const char*>(out), kDigest);
}

}  // namespace platform

/*
 * Wraps OpenSSL's EVP interface for Ed25519: making a key pair, signing with a PEM private key,
 * verifying with a raw 32-byte public key, and deriving that key from a PEM. Each OpenSSL object
 * is held in a unique_ptr with its free function, so every early return releases what was
 * allocated.
 */
#include "signature.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using MdContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

constexpr size_t kPublicKeySize = 32;
constexpr size_t kSignatureSize = 64;

const unsigned char* Bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

} // namespace

bool GenerateSigningKey(std::string* privatePem, std::string* publicKey) {
    PKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free);
    if (!key) return false;
    Bio out(BIO_new(BIO_s_mem()), BIO_free);
    // The private key is written as unencrypted PEM, with no cipher or pass phrase.
    if (!out || !PEM_write_bio_PrivateKey(out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr))
        return false;
    char* pem = nullptr;
    const long pemSize = BIO_get_mem_data(out.get(), &pem);
    // BIO_get_mem_data points into the BIO's own memory, so the text is copied before the BIO is
    // freed. Both outputs must be non-null, and the PEM is already filled when a later step fails.
    privatePem->assign(pem, static_cast<size_t>(pemSize));
    size_t size = kPublicKeySize;
    publicKey->assign(kPublicKeySize, '\0');
    return EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(publicKey->data()),
                                       &size) &&
           size == kPublicKeySize;
}

std::string SignBytes(const std::string& privatePem, const std::string& data, std::string* error) {
    Bio in(BIO_new_mem_buf(privatePem.data(), static_cast<int>(privatePem.size())), BIO_free);
    PKey key(in ? PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
    // Reading a PEM of another key type succeeds, so the type is checked here.
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) {
        if (error) *error = "not an Ed25519 private key in PEM";
        return {};
    }
    MdContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::string signature(kSignatureSize, '\0');
    size_t size = kSignatureSize;
    // Ed25519 takes no digest and signs in one shot, so Init gets a null digest and EVP_DigestSign
    // replaces update/final calls; the 64-byte length is checked after.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size, Bytes(data),
                       data.size()) != 1 ||
        size != kSignatureSize) {
        if (error) *error = "signing failed";
        return {};
    }
    return signature;
}

bool VerifyBytes(const std::string& publicKey, const std::string& data, const std::string& signature) {
    // Wrong sizes are refused before any OpenSSL object is built.
    if (publicKey.size() != kPublicKeySize || signature.size() != kSignatureSize) return false;
    PKey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, Bytes(publicKey), publicKey.size()),
             EVP_PKEY_free);
    MdContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    return key && context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
           EVP_DigestVerify(context.get(), Bytes(signature), signature.size(), Bytes(data), data.size()) == 1;
}

std::string PublicKeyOfPem(const std::string& privatePem) {
    Bio in(BIO_new_mem_buf(privatePem.data(), static_cast<int>(privatePem.size())), BIO_free);
    PKey key(in ? PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
    std::string publicKey(kPublicKeySize, '\0');
    size_t size = kPublicKeySize;
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519 ||
        !EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(publicKey.data()), &size) ||
        size != kPublicKeySize)
        return {};
    return publicKey;
}

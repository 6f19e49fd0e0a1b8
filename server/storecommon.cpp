#include "storecommon.h"

#include "cipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace storecommon {

const char* const kLoginTaken = "Esta conta j\xE1 existe";
const char* const kNickTaken = "Este apelido j\xE1 est\xE1 em uso";
const char* const kStoreFailed = "Erro no servidor, tente mais tarde";

namespace {
constexpr uint64_t kScryptR = 8;
constexpr uint64_t kScryptP = 1;
constexpr uint64_t kScryptMaxMemory = 64u << 20;
constexpr size_t kHashSize = 32;
} // namespace

std::optional<std::string> PasswordHash(const std::string& passwordDigest, const std::string& salt,
                                        uint64_t work) {
    std::string hash(kHashSize, '\0');
    if (EVP_PBE_scrypt(passwordDigest.data(), passwordDigest.size(),
                       reinterpret_cast<const unsigned char*>(salt.data()), salt.size(), work, kScryptR,
                       kScryptP, kScryptMaxMemory, reinterpret_cast<unsigned char*>(hash.data()),
                       hash.size()) != 1)
        return std::nullopt;
    return hash;
}

std::optional<TNewPassword> NewPassword(const std::string& password, uint64_t work) {
    std::string salt(kSaltSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size())) != 1)
        return std::nullopt;
    const auto hash = PasswordHash(MD5Hex(password), salt, work);
    if (!hash) return std::nullopt;
    return TNewPassword{salt, *hash};
}

std::optional<TAccount> CheckPassword(const std::optional<TStoredLogin>& found,
                                      const std::string& passwordDigest, uint64_t work) {
    const auto hash = PasswordHash(passwordDigest, found ? found->salt : std::string(kSaltSize, '\0'),
                                   found ? found->work : work);
    if (!found || !hash || hash->size() != found->hash.size() ||
        CRYPTO_memcmp(hash->data(), found->hash.data(), found->hash.size()) != 0)
        return std::nullopt;
    return found->account;
}

std::string NickKey(const std::string& nick) {
    std::string key = nick;
    for (char& c : key) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
            c = static_cast<char>(u + 0x20);
        else if (u == 0x8A || u == 0x8C || u == 0x8E)
            c = static_cast<char>(u + 0x10);
        else if (u == 0x9F)
            c = static_cast<char>(0xFF);
    }
    return key;
}

std::string UpperHex(std::string digest) {
    for (char& c : digest)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    return digest;
}

} // namespace storecommon

#include "cipher.h"

#include "text.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>

namespace {

// Fetched once: an implicit fetch on every call costs more than hashing a short text.
// The handles live as long as the process.
const EVP_MD* Md5() {
    static EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return md;
}
const EVP_MD* Sha1() {
    static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    return md;
}
const EVP_CIPHER* Aes192Ecb() {
    static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-192-ECB", nullptr);
    return cipher;
}
const EVP_CIPHER* Aes192Cfb8() {
    static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-192-CFB8", nullptr);
    return cipher;
}

bool Digest(const EVP_MD* md, const void* data, size_t size, unsigned char* out) {
    return md && EVP_Digest(data, size, out, nullptr, md, nullptr) == 1;
}

struct CipherCtx {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

// The AES-192 key is SHA-1 of the stored key followed by four zero bytes; the IV is the
// encryption of a zero block under that key. Both depend on the key alone, so they are made
// once, when the key is set.
bool DeriveKeyAndIv(const std::string& storedKey, unsigned char* key, unsigned char* iv) {
    if (!Digest(Sha1(), storedKey.data(), storedKey.size(), key)) return false;
    CipherCtx c;
    if (!c.ctx || !Aes192Ecb()) return false;
    int produced = 0;
    std::fill(iv, iv + 16, 0);
    return EVP_EncryptInit_ex2(c.ctx, Aes192Ecb(), key, nullptr, nullptr) == 1 &&
           EVP_CIPHER_CTX_set_padding(c.ctx, 0) == 1 &&
           EVP_EncryptUpdate(c.ctx, iv, &produced, iv, 16) == 1 && produced == 16;
}

// AES-192 CFB-8 over `data` in place.
bool Cfb8(const unsigned char* key, const unsigned char* iv, unsigned char* data, size_t size, bool encrypt) {
    CipherCtx c;
    if (!c.ctx || !Aes192Cfb8()) return false;
    if (EVP_CipherInit_ex2(c.ctx, Aes192Cfb8(), key, iv, encrypt ? 1 : 0, nullptr) != 1) return false;
    // The register carries over between updates, so a text beyond INT_MAX goes in pieces.
    constexpr size_t piece = size_t{1} << 30;
    int produced = 0;
    for (size_t done = 0; done < size;) {
        const int n = static_cast<int>(std::min(piece, size - done));
        if (EVP_CipherUpdate(c.ctx, data + done, &produced, data + done, n) != 1 || produced != n)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

unsigned char* Bytes(std::string& s) {
    return reinterpret_cast<unsigned char*>(s.data());
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr signed char kPad = -2, kBad = -1;

constexpr std::array<signed char, 256> MakeDecodeTable() {
    std::array<signed char, 256> table{};
    for (auto& v : table)
        v = kBad;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    table['='] = kPad;
    return table;
}
constexpr auto kDecode = MakeDecodeTable();

// Writes the Base64 of `size` bytes to `out`, which has room for 4 * ceil(size / 3) characters.
void EncodeInto(const unsigned char* in, size_t size, char* out) {
    size_t i = 0;
    for (; i + 3 <= size; i += 3, out += 4) {
        const uint32_t v = uint32_t{in[i]} << 16 | uint32_t{in[i + 1]} << 8 | in[i + 2];
        out[0] = kAlphabet[v >> 18];
        out[1] = kAlphabet[v >> 12 & 63];
        out[2] = kAlphabet[v >> 6 & 63];
        out[3] = kAlphabet[v & 63];
    }
    if (const size_t rest = size - i) {
        const uint32_t v = uint32_t{in[i]} << 16 | (rest == 2 ? uint32_t{in[i + 1]} << 8 : 0);
        out[0] = kAlphabet[v >> 18];
        out[1] = kAlphabet[v >> 12 & 63];
        out[2] = rest == 2 ? kAlphabet[v >> 6 & 63] : '=';
        out[3] = '=';
    }
}

std::string Encode(const unsigned char* in, size_t size) {
    std::string out((size + 2) / 3 * 4, '\0');
    EncodeInto(in, size, out.data());
    return out;
}

} // namespace

std::string MD5Raw(const std::string& text) {
    std::string digest(16, '\0');
    if (!Digest(Md5(), text.data(), text.size(), Bytes(digest)))
        throw std::runtime_error("MD5 is not available");
    return digest;
}

std::string MD5Hex(const std::string& text) {
    return HexText(MD5Raw(text));
}

std::string Base64Encode(const std::string& bytes) {
    return Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string Base64Decode(const std::string& text) {
    const size_t groups = text.size() / 4; // a short final group is ignored
    std::string out(groups * 3, '\0');
    size_t length = 0;
    for (size_t g = 0; g < groups; ++g) {
        const auto* c = reinterpret_cast<const unsigned char*>(text.data()) + 4 * g;
        const signed char a = kDecode[c[0]], b = kDecode[c[1]], x = kDecode[c[2]], y = kDecode[c[3]];
        // "=" may only end a group: "xx==" or "xxx=".
        const int bad = a < 0                    ? 0
                        : b < 0                  ? 1
                        : x == kBad              ? 2
                        : y == kBad              ? 3
                        : x == kPad && y != kPad ? 2
                                                 : -1;
        if (bad >= 0)
            throw EConvertError("invalid Base64 character at offset " + std::to_string(4 * g + bad));
        const uint32_t v =
            uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(x < 0 ? 0 : x) << 6 | uint32_t(y < 0 ? 0 : y);
        out[length++] = static_cast<char>(v >> 16);
        if (x >= 0) out[length++] = static_cast<char>(v >> 8);
        if (y >= 0) out[length++] = static_cast<char>(v);
    }
    out.resize(length);
    return out;
}

TPakAES::TPakAES() {
    Derive();
}

TPakAES::~TPakAES() {
    OPENSSL_cleanse(key_.data(), key_.size());
    OPENSSL_cleanse(derived_.data(), derived_.size());
}

void TPakAES::Derive() {
    derivedOk_ = DeriveKeyAndIv(key_, derived_.data(), derived_.data() + 24);
}

bool TPakAES::Crypt(unsigned char* data, size_t size, bool encrypt) const {
    return derivedOk_ && Cfb8(derived_.data(), derived_.data() + 24, data, size, encrypt);
}

void TPakAES::SetKey(const std::string& keyText) {
    // Hashed straight into the key's own buffer, so no copy of it is left behind.
    OPENSSL_cleanse(key_.data(), key_.size());
    key_.assign(16, '\0');
    if (!Digest(Md5(), keyText.data(), keyText.size(), Bytes(key_))) {
        key_.clear();
        throw std::runtime_error("MD5 is not available");
    }
    Derive();
}

std::string TPakAES::EncryptText(const std::string& plain) const {
    try {
        if (plain.empty()) return {};
        std::string work = plain;
        if (!Crypt(Bytes(work), work.size(), true)) return {};
        return Encode(Bytes(work), work.size());
    } catch (...) {
        return {};
    }
}

std::string TPakAES::DecryptText(const std::string& text) const {
    std::string bytes = Base64Decode(text);
    if (!Crypt(Bytes(bytes), bytes.size(), false)) throw std::runtime_error("AES-192 CFB-8 failed");
    return bytes;
}

std::string TPakAES::SealText(const std::string& payload) const {
    try {
        if (payload.size() > 0xFFFF) return {};
        // The frame is built once and encrypted in place: length, payload, MD5 of the payload.
        std::string frame = PackLength(static_cast<uint16_t>(payload.size()));
        frame.reserve(2 + payload.size() + 16);
        frame += payload;
        frame.resize(frame.size() + 16);
        if (!Digest(Md5(), payload.data(), payload.size(), Bytes(frame) + 2 + payload.size())) return {};
        if (!Crypt(Bytes(frame), frame.size(), true)) return {};
        return Encode(Bytes(frame), frame.size());
    } catch (...) {
        return {};
    }
}

std::string TPakAES::OpenSealed(const std::string& text) const {
    auto payload = TryOpenSealed(text);
    return payload ? std::move(*payload) : std::string();
}

std::optional<std::string> TPakAES::TryOpenSealed(const std::string& text) const {
    try {
        std::string frame = DecryptText(text);
        const size_t n = UnpackLength(frame);
        // A frame too short for its length and tag cannot match; bytes after the tag are ignored.
        if (frame.size() < 2 + n + 16) return std::nullopt;
        unsigned char digest[16];
        if (!Digest(Md5(), frame.data() + 2, n, digest)) return std::nullopt;
        if (CRYPTO_memcmp(digest, frame.data() + 2 + n, sizeof digest) != 0) return std::nullopt;
        frame.resize(2 + n);
        frame.erase(0, 2);
        return frame;
    } catch (...) {
        return std::nullopt;
    }
}

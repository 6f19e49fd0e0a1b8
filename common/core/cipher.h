// The envelope cipher of every protected text (question records, records file, saved
// login, network frames) and the MD5 helpers. AES-192 in CFB-8 mode with a key and IV
// derived from the key text; the sealed form adds a length and an MD5 tag.
#pragma once

#include <array>
#include <optional>
#include <string>

std::string MD5Raw(const std::string& text); // 16 raw bytes
std::string MD5Hex(const std::string& text); // 32 upper-case hex digits

std::string Base64Encode(const std::string& bytes);
// Groups of four; a short final group is ignored. Raises EConvertError on a character
// outside the alphabet or a misplaced "=".
std::string Base64Decode(const std::string& text);

class TPakAES {
  public:
    TPakAES();
    ~TPakAES();
    TPakAES(const TPakAES&) = delete;
    TPakAES& operator=(const TPakAES&) = delete;

    void SetKey(const std::string& keyText);

    // Base64 of the CFB-8 ciphertext; empty for an empty text or on any failure.
    std::string EncryptText(const std::string& plain) const;
    // Inverse of EncryptText. Raises EConvertError on text that is not Base64.
    std::string DecryptText(const std::string& text) const;

    // EncryptText of: length (2 bytes, high first), payload, MD5 of the payload.
    // The payload must be shorter than 65536 bytes; longer gives an empty result.
    std::string SealText(const std::string& payload) const;
    // The payload of a valid sealed text, or empty. Never raises.
    std::string OpenSealed(const std::string& text) const;
    // As OpenSealed, but tells an invalid text (nullopt) from a sealed empty payload.
    std::optional<std::string> TryOpenSealed(const std::string& text) const;

  private:
    void Derive();
    bool Crypt(unsigned char* data, size_t size, bool encrypt) const;

    std::string key_;                         // MD5 of the key text
    std::array<unsigned char, 40> derived_{}; // the AES key (24 bytes) and the IV (16)
    bool derivedOk_ = false;
};

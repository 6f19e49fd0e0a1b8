// The envelope cipher rebuilt from the openssl and base64 command-line programs: an independent
// implementation that ours must match byte for byte. OPENSSL_PROGRAM and BASE64_PROGRAM are
// the programs' paths, defined by the build.
#pragma once

#include "tools/process.h"

#include <stdexcept>
#include <string>

inline std::string HexOf(const std::string& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

inline std::string Checked(const std::vector<std::string>& argv, const std::string& input) {
    ProcessResult r = RunProcess(argv, input);
    if (r.exitCode != 0) throw std::runtime_error(argv[0] + " " + argv[1] + " failed: " + r.err);
    return r.out;
}

struct OpensslKey {
    std::string aesKeyHex; // SHA-1 of MD5 of the key text, then four zero bytes
    std::string ivHex;     // that key's encryption of a zero block
};

inline OpensslKey OpensslDeriveKey(const std::string& keyText) {
    const std::string k0 = Checked({OPENSSL_PROGRAM, "dgst", "-md5", "-binary"}, keyText);
    const std::string d = Checked({OPENSSL_PROGRAM, "dgst", "-sha1", "-binary"}, k0);
    if (k0.size() != 16 || d.size() != 20) throw std::runtime_error("openssl dgst gave a digest of odd size");
    OpensslKey key{HexOf(d + std::string(4, '\0')), {}};
    const std::string iv = Checked({OPENSSL_PROGRAM, "enc", "-aes-192-ecb", "-nopad", "-K", key.aesKeyHex},
                                   std::string(16, '\0'));
    if (iv.size() != 16) throw std::runtime_error("openssl enc gave an IV of odd size");
    key.ivHex = HexOf(iv);
    return key;
}

// What EncryptText must give: Base64 (no line breaks) of AES-192 CFB-8 under the derived key.
inline std::string OpensslEncryptText(const std::string& keyText, const std::string& plain) {
    const OpensslKey key = OpensslDeriveKey(keyText);
    const std::string cipher =
        Checked({OPENSSL_PROGRAM, "enc", "-aes-192-cfb8", "-K", key.aesKeyHex, "-iv", key.ivHex}, plain);
    return Checked({BASE64_PROGRAM, "-w0"}, cipher);
}

// The envelope cipher's readers on any text: what arrives from the network or a file.
#include "cipher.h"
#include "text.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    TPakAES cipher;
    cipher.SetKey("fuzz key of the envelope");
    cipher.OpenSealed(input);
    cipher.TryOpenSealed(input);
    try {
        cipher.DecryptText(input);
    } catch (const EConvertError&) {
    }
    try {
        Base64Decode(input);
    } catch (const EConvertError&) {
    }
    // A sealed text whose inside is the input: the length and tag checks see any payload.
    if (size < 65536) cipher.OpenSealed(cipher.EncryptText(input));
    return 0;
}

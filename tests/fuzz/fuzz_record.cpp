// Question records: a stored text as it comes from the database or a package, and any
// plain record behind a valid encryption.
#include "cipher.h"
#include "record.h"
#include "settings.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string& key = Secrets().QuestionKey;
    DecodeQuestionRecord(input, key);
    TPakAES cipher;
    cipher.SetKey(key);
    if (const auto record = DecodeQuestionRecord(cipher.EncryptText(input), key)) PlainRecord(*record);
    return 0;
}

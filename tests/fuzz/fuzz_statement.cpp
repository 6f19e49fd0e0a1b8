// What a mirror serves beside each file and on the key list's path: a signature file read as a
// statement and checked against a key list, and a key list read and checked as the next one.
// Nothing a mirror writes may pass for a statement it did not sign; a key list read back must
// write out as it was read.
#include "keylist.h"
#include "statement.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // A key list of keys nobody holds: nothing can be signed by them.
    TKeyList keys = ShippedKeyList(std::string(32, '\x01'));
    keys.Version = 1;
    for (TRole role : {TRole::Index, TRole::Files, TRole::News, TRole::Offers})
        keys.Keys.push_back({role, std::string(32, static_cast<char>(role)), "2099-12-31"});
    if (const auto statement = ReadStatement(text)) {
        const TExpected expected{statement->Kind, statement->Name,         statement->Release,
                                 statement->From, statement->Installation, statement->Package};
        if (VerifySigned(keys, "2026-01-01", expected, {statement->Sha256, statement->Size}, text))
            std::abort();
    }
    if (VerifyNextKeyList(keys, text, text)) std::abort();
    if (const auto list = ReadKeyList(text)) {
        const auto again = ReadKeyList(WriteKeyList(*list));
        if (!again || WriteKeyList(*again) != WriteKeyList(*list)) std::abort();
    }
    return 0;
}

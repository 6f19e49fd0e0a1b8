// An operator's "secrets.cfg".
#include "fuzzfile.h"
#include "settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    LoadSecrets(FuzzFile("secrets.cfg", data, size), &error);
    return 0;
}

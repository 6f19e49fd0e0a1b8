// A question bank source file as an editor may leave it.
#include "bank.h"
#include "fuzzfile.h"

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = FuzzFile("categoria.txt", data, size);
    std::vector<std::string> errors;
    for (const auto& category : LoadBank(std::filesystem::path(file).parent_path().string(), &errors))
        for (const auto& q : category.questions)
            PlainRecord(RecordOf(q));
    return 0;
}

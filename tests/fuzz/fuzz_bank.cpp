// A question bank source file as an editor may leave it, loaded and linted.
#include "bank.h"
#include "fuzzfile.h"
#include "lint.h"

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = FuzzFile("categoria.txt", data, size);
    std::vector<std::string> errors;
    const auto bank = LoadBank(std::filesystem::path(file).parent_path().string(), &errors);
    for (const auto& category : bank)
        for (const auto& q : category.questions)
            PlainRecord(RecordOf(q));
    if (errors.empty()) LintBank(bank, [](TTextBox, const std::string& text) { return text.size() < 200; });
    return 0;
}

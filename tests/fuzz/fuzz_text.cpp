// The text utilities on any bytes: tokens, numbers, packed values, padding, lines, dates,
// Windows-1252.
#include "codepage.h"
#include "text.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string rest = input;
    while (!rest.empty()) {
        std::string token = CutToken(rest, '\t');
        try {
            std::string copy = token;
            CutTokenInt(copy, '|');
        } catch (const EConvertError&) {
        }
        try {
            UnpackNumber(token);
        } catch (const EConvertError&) {
        }
        try {
            UnpackLength(token);
        } catch (const EConvertError&) {
        }
        try {
            if (const auto date = ReadDayMonthYear(token)) FormatDayMonthYear(*date);
        } catch (const EConvertError&) {
        }
    }
    PadText(input, static_cast<int>(size % 64), '*', static_cast<int>(size % 3));
    TrimBlanks(input);
    SplitLines(input);
    bool exact = false;
    const std::string stored = Utf8ToCp1252(input, &exact);
    Cp1252ToUtf8(stored);
    CompareIgnoringCase(input, stored);
    return 0;
}

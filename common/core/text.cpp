/*
 * Converts between texts and the formats the programs store: tokens cut from delimited records,
 * integers, packed digit-pair numbers, two-byte lengths, dd/mm/yyyy dates, hex, padded and trimmed
 * text, and lines. Parsers that meet malformed input throw EConvertError. ReadDayMonthYear reads
 * each date part with CutTokenInt.
 */
#include "text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

// The separator itself is dropped: cutting "a;b;c" at ';' returns "a" and leaves "b;c".
std::string CutToken(std::string& text, char sep) {
    const auto at = text.find(sep);
    if (at == std::string::npos) {
        std::string token;
        token.swap(text);
        return token;
    }
    std::string token = text.substr(0, at);
    text.erase(0, at + 1);
    return token;
}

static bool AllDigits(const std::string& s) {
    for (unsigned char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

int32_t CutTokenInt(std::string& text, char sep) {
    // The "0" in front lets an empty token parse as 0; AllDigits then rejects signs and blanks,
    // and the message drops that "0" again.
    const std::string token = "0" + CutToken(text, sep);
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (!AllDigits(token) || ec != std::errc() || end != token.data() + token.size())
        throw EConvertError("'" + token.substr(1) + "' is not a valid integer value");
    return value;
}

std::string PackNumber(int64_t value) {
    if (value < 0) value = 0;
    std::string digits = std::to_string(value);
    // An odd digit count gets a leading zero so the digits pair up: 12345 becomes "012345", pairs
    // 1, 23 and 45, characters 33, 55 and 77.
    if (digits.size() % 2) digits.insert(0, 1, '0');
    std::string packed;
    packed.reserve(digits.size() / 2);
    for (size_t i = 0; i < digits.size(); i += 2)
        packed += static_cast<char>((digits[i] - '0') * 10 + (digits[i + 1] - '0') + 32);
    return packed;
}

int64_t UnpackNumber(const std::string& text) {
    // Only an all-blank text is 0; any other text is read in full, and a space inside it stands
    // for the pair 00.
    if (TrimBlanks(text).empty()) return 0;
    uint64_t value = 0;
    for (unsigned char c : text) {
        // Code 131 is the top because the largest pair, 99, plus 32 is 131.
        if (c < 32 || c > 131) throw EConvertError("packed number holds a character outside 32..131");
        const unsigned pair = c - 32;
        // Checks that value * 100 + pair stays within INT64_MAX before computing it.
        if (value > (uint64_t(INT64_MAX) - pair) / 100) throw EConvertError("packed number too large");
        value = value * 100 + pair;
    }
    return static_cast<int64_t>(value);
}

std::string PackLength(uint16_t value) {
    // 0x0102 gives the characters 1 then 2.
    return {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
}

uint16_t UnpackLength(const std::string& text) {
    if (text.size() < 2) throw EConvertError("a length needs two characters");
    return static_cast<uint16_t>(static_cast<unsigned char>(text[0]) * 256 +
                                 static_cast<unsigned char>(text[1]));
}

std::string PadText(const std::string& text, int width, char fill, int mode) {
    const int length = static_cast<int>(text.size());
    if (mode == 0) {
        // In centring mode a text wider than `width` gives a fixed message text in place of the
        // padded result.
        if (length > width) return "Quantidade menor que a string!";
        // "ab" centred in 7 gets 2 fill characters in front and 3 behind.
        const int each = (width - length) / 2;
        return std::string(each, fill) + text + std::string(width - length - each, fill);
    }
    // Any mode other than 0 and 1 pads behind; a text already at least `width` long is returned as
    // it is.
    if (length >= width) return text;
    const std::string pad(width - length, fill);
    return mode == 1 ? pad + text : text + pad;
}

std::string TrimBlanks(const std::string& text) {
    size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    return text.substr(first, last - first);
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        // CR LF counts as one line end, so "a\r\n\nb" gives "a", "", "b"; a final line end adds no
        // empty line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::optional<TDate> ReadDayMonthYear(const std::string& text) {
    if (TrimBlanks(text).empty()) return std::nullopt;
    std::string rest = text;
    TDate date;
    date.day = CutTokenInt(rest, '/');
    date.month = CutTokenInt(rest, '/');
    // Each part is cut at '/', so text after a third '/' is ignored, and a missing part reads as
    // 0, which the checks below reject.
    date.year = CutTokenInt(rest, '/');
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian leap rule: 2000 is a leap year, 1900 is not; the table allows 29 February, and
    // this test takes it back in other years.
    const bool leap = date.year % 4 == 0 && (date.year % 100 != 0 || date.year % 400 == 0);
    if (date.year < 1 || date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > kDays[date.month - 1] || (date.month == 2 && date.day == 29 && !leap))
        throw EConvertError("'" + text + "' is not a valid date");
    return date;
}

std::string FormatDayMonthYear(const TDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.day, date.month, date.year);
    return text;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

std::string HexText(const std::string& bytes, bool upperCase) {
    const char* const digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const unsigned char b : bytes)
        hex += {digits[b >> 4], digits[b & 15]};
    return hex;
}

std::string AsciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

void SortIgnoringCase(std::vector<std::string>& lines) {
    std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return AsciiLower(a) < AsciiLower(b);
    });
}

std::string AsciiUpper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

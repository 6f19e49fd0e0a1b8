#include "codepage.h"

#include <algorithm>

namespace {

// 0x80..0x9F of Windows-1252; 0 marks the five codes it leaves undefined.
const char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The next character of UTF-8 text at `i`, moving `i` past it; -1 for a broken sequence.
long NextUtf8(const std::string& text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i++);
    if (lead < 0x80) return lead;
    int extra = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
    if (extra < 0) return -1;
    long c = lead & (0x3F >> extra);
    for (; extra > 0; --extra) {
        if (i >= text.size() || (byte(i) & 0xC0) != 0x80) return -1;
        c = (c << 6) | (byte(i++) & 0x3F);
    }
    return c;
}

} // namespace

char32_t Cp1252Char(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 && kHigh[byte - 0x80] ? kHigh[byte - 0x80] : char32_t(byte);
}

int Cp1252Byte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] ? kHigh[i] == c : c == char32_t(0x80 + i)) return 0x80 + i;
    return -1;
}

std::string Cp1252ToUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes)
        AppendUtf8(out, Cp1252Char(b));
    return out;
}

std::string Utf8ToCp1252(const std::string& utf8, bool* exact) {
    std::string out;
    out.reserve(utf8.size());
    bool clean = true;
    for (size_t i = 0; i < utf8.size();) {
        const long c = NextUtf8(utf8, i);
        const int byte = c < 0 ? -1 : Cp1252Byte(static_cast<char32_t>(c));
        clean = clean && byte >= 0;
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    if (exact) *exact = clean;
    return out;
}

char32_t FoldedCp1252Char(unsigned char byte) {
    const char32_t c = Cp1252Char(byte);
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    switch (c) {
    case 0x0160:
        return 0x0161; // Š
    case 0x0152:
        return 0x0153; // Œ
    case 0x017D:
        return 0x017E; // Ž
    case 0x0178:
        return 0x00FF; // Ÿ
    case 0x00B5:
        return 0x03BC; // µ folds to the Greek letter
    default:
        return c;
    }
}

int CompareIgnoringCase(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char32_t x = FoldedCp1252Char(static_cast<unsigned char>(a[i]));
        const char32_t y = FoldedCp1252Char(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

std::string Cp1252Upper(std::string text) {
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7))
            c = static_cast<char>(byte - 0x20);
    }
    return text;
}

/*
 * Converts between Windows-1252 bytes and Qt's UTF-16 text, one code unit per byte. The table is
 * used only for 0x80..0x9F, and every other byte passes through as the code point of the same
 * value.
 */
#include "cp1252.h"

// 0x80..0x9F of Windows-1252; 0 marks the five codes it leaves undefined (kept as C1 controls).
static const char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QString FromCp1252(const std::string& bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (unsigned char c : bytes)
        *out++ = QChar((c >= 0x80 && c < 0xA0 && kHigh[c - 0x80]) ? kHigh[c - 0x80] : char16_t(c));
    return text;
}

static char ToByte(char16_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] ? kHigh[i] == u : u == 0x80 + i) return static_cast<char>(0x80 + i);
    return '?';
}

std::string ToCp1252(const QString& text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (QChar c : text) bytes += ToByte(c.unicode());
    return bytes;
}

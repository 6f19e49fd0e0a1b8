/*
 * Converts between Windows-1252 bytes and Qt text, one UTF-16 code unit per byte, leaving the
 * per-character mapping to Cp1252Char and Cp1252Byte.
 */
#include "cp1252.h"

#include "codepage.h"

QString FromCp1252(const std::string& bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (unsigned char c : bytes)
        *out++ = QChar(static_cast<char16_t>(Cp1252Char(c)));
    return text;
}

std::string ToCp1252(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    for (QChar c : text) {
        const int byte = Cp1252Byte(c.unicode());
        // A negative result means Windows-1252 has no byte for this character.
        bytes += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return bytes;
}

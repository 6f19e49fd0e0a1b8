/*
 * Cleans log lines in one pass over the bytes. Each well-formed UTF-8 character is kept, and any
 * byte that starts none is read as Windows-1252. Control characters from either path become \xNN
 * escapes, and ServerLog writes the result to stderr as one line.
 */
#include "serverlog.h"

#include "codepage.h"

#include <cstdio>

namespace {

// The length of the well-formed UTF-8 character at `i` and the character; 0 when the byte
// there starts none (broken, overlong, a surrogate, past U+10FFFF).
size_t Utf8At(const std::string& text, size_t i, char32_t* c) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    // Leads 0x80–0xC1 are continuation bytes or would give overlong two-byte forms, and leads from
    // 0xF5 up would pass U+10FFFF.
    const size_t size = lead < 0x80   ? 1
                        : lead < 0xC2 ? 0
                        : lead < 0xE0 ? 2
                        : lead < 0xF0 ? 3
                        : lead < 0xF5 ? 4
                                      : 0;
    if (size == 0 || i + size > text.size()) return 0;
    // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three and 0x07 for
    // four.
    char32_t value = size == 1 ? lead : lead & (0x7F >> size);
    for (size_t k = 1; k < size; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    static const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // For example, E0 80 80 decodes to 0, which is below 0x800 and so is rejected as overlong.
    if (value < least[size] || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) return 0;
    *c = value;
    return size;
}

bool Control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

void AppendEscape(std::string& out, char32_t c) {
    static const char hex[] = "0123456789abcdef";
    out += "\\x";
    out += hex[(c >> 4) & 0xF];
    // Only the low byte is written. Every caller passes a control below 0xA0, so two digits always
    // suffice.
    out += hex[c & 0xF];
}

} // namespace

std::string LogSafe(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        if (const size_t size = Utf8At(text, i, &c)) {
            if (Control(c))
                AppendEscape(out, c);
            else
                out.append(text, i, size);
            i += size;
            continue;
        }
        const auto byte = static_cast<unsigned char>(text[i++]);
        // A stray byte is judged by its Windows-1252 character. For example, 0x0A comes out as
        // "\x0a", while 0xE9 becomes "é".
        if (Control(Cp1252Char(byte)))
            AppendEscape(out, byte);
        else
            out += Cp1252ToUtf8(std::string(1, static_cast<char>(byte)));
    }
    return out;
}

void ServerLog(const std::string& line) {
    // One write per line, so that lines of several threads never mix.
    const std::string whole = "quibo-server: " + LogSafe(line) + "\n";
    std::fwrite(whole.data(), 1, whole.size(), stderr);
}

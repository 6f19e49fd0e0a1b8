/*
 * Checks the two name rules declared in the header: each byte, mapped through the code page, must
 * be printable, and no ordinary or no-break space may stand first or last.
 */
#include "accountnames.h"

#include "codepage.h"

bool PrintableCp1252(const std::string& text) {
    for (const unsigned char byte : text) {
        const char32_t c = Cp1252Char(byte);
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
    }
    return true;
}

bool BlankAtAnEnd(const std::string& text) {
    const auto blank = [](char c) { return c == ' ' || c == '\xA0'; };
    return !text.empty() && (blank(text.front()) || blank(text.back()));
}

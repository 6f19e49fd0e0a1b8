// Windows-1252, the code page of every text the programs store and send, against the
// Unicode of source files and terminals.
#pragma once

#include <string>

// The Unicode character of a Windows-1252 byte. The five codes the code page leaves
// undefined stay the C1 controls of the same number.
char32_t Cp1252Char(unsigned char byte);
// The byte of a Unicode character, or -1 when Windows-1252 cannot hold it.
int Cp1252Byte(char32_t c);

std::string Cp1252ToUtf8(const std::string& bytes);
// Characters the code page cannot hold, and broken UTF-8, become "?"; `exact` tells
// whether there were none.
std::string Utf8ToCp1252(const std::string& utf8, bool* exact = nullptr);

// The character of a Windows-1252 byte with its case folded away, as Unicode folds it.
char32_t FoldedCp1252Char(unsigned char byte);
// Two Windows-1252 texts compared character by character with case folded away: below,
// equal or above zero.
int CompareIgnoringCase(const std::string& a, const std::string& b);
// Windows-1252 text with a-z and the accented letters à-þ (not ÷) in upper case; ß and ÿ,
// whose capitals Latin-1 lacks, and every other byte stay.
std::string Cp1252Upper(std::string text);

// Text utilities shared by every program: record splitting, the packed-number and
// two-byte-length encodings, padding. Every text here is a Windows-1252 byte string.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Raised where a text that should hold a number (or an encoded value) does not.
// Callers that read outside input guard it and treat the input as unreadable.
class EConvertError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Token before the first `sep`; `text` keeps what follows it. Without `sep` the whole
// text is the token and `text` becomes empty.
std::string CutToken(std::string& text, char sep);

// CutToken read as a decimal integer with "0" put in front, so an empty token is 0.
// Anything that is not plain decimal digits within 32 bits raises EConvertError.
int32_t CutTokenInt(std::string& text, char sep);

// Non-negative integer as packed digit pairs: one character per pair, code = pair + 32.
std::string PackNumber(int64_t value);
// Inverse of PackNumber; a text of blanks and control characters only is 0.
// A character outside codes 32..131, or a value beyond 64 bits, raises EConvertError.
int64_t UnpackNumber(const std::string& text);

// 16-bit value as two characters, high byte first.
std::string PackLength(uint16_t value);
// Needs at least two characters; raises EConvertError otherwise.
uint16_t UnpackLength(const std::string& text);

// Mode 1 pads in front, mode 2 behind, mode 0 centres (the extra fill goes behind).
std::string PadText(const std::string& text, int width, char fill, int mode);

// The text with A-Z turned into a-z; other bytes kept.
std::string AsciiLower(std::string text);

// The text with a-z turned into A-Z; other bytes kept.
std::string AsciiUpper(std::string text);

// Sorted by their text, case ignored (A-Z as a-z); equal ones keep their order.
void SortIgnoringCase(std::vector<std::string>& lines);

// Leading and trailing blanks and control characters (codes 0..32) removed.
std::string TrimBlanks(const std::string& text);

// The lines of a text ending in CR LF, CR or LF; a last line without an end counts too.
std::vector<std::string> SplitLines(const std::string& text);
// The lines as a text, each followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);

// The bytes as hexadecimal digits, two per byte.
std::string HexText(const std::string& bytes, bool upperCase = true);

struct TDate {
    int year = 0, month = 0, day = 0;
    bool operator==(const TDate&) const = default;
};
// "dd/mm/yyyy" (day and month may have one digit). An empty or blank text is no date;
// anything else that is not a valid date raises EConvertError.
std::optional<TDate> ReadDayMonthYear(const std::string& text);
std::string FormatDayMonthYear(const TDate& date);

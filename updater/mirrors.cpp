/*
 * Formats and reads entries of the mirror probe list, each a five-wide time key, ") " and an
 * address. OrderMirrors sorts these entries and returns, in that order, the addresses of those
 * with a measured time.
 */
#include "mirrors.h"

#include "text.h"

#include <cmath>
#include <cstdio>

std::string NormalizeHost(const std::string& text) {
    const std::string lower = AsciiLower(text);
    return lower.compare(0, 7, "http://") == 0 ? lower : "http://" + lower;
}

std::string ProbeTimeText(double averageMs) {
    const long long ms = static_cast<long long>(std::floor(std::max(0.0, averageMs)));
    char text[32];
    // The minutes field (mod 60) is followed by the milliseconds as three digits. For example,
    // 65,250 ms gives "1" and "250", so "1250".
    std::snprintf(text, sizeof text, "%lld%03lld", (ms / 60000) % 60, ms % 1000);
    return text;
}

std::string ProbeEntry(const std::string& timeText, const std::string& address) {
    std::string key = timeText;
    // A zero or unparsable time becomes "-----", which OrderMirrors leaves out.
    if (std::atoll(key.c_str()) <= 0) key = "-----";
    return PadText(key, 5, ' ', 1) + ") " + address;
}

std::string ProbeAddress(const std::string& entry) {
    // The address begins at offset 7, after the five-wide key and ") ". A text without that shape
    // is returned whole.
    return entry.size() >= 7 && entry[5] == ')' ? entry.substr(7) : entry;
}

std::string WithSlash(const std::string& address) {
    return !address.empty() && address.back() == '/' ? address : address + "/";
}

std::vector<std::string> OrderMirrors(std::vector<std::string>& entries) {
    SortIgnoringCase(entries);
    std::vector<std::string> candidates;
    for (const std::string& entry : entries)
        if (entry.size() >= 7 && entry[5] == ')' && entry.compare(0, 5, "-----") != 0)
            candidates.push_back(WithSlash(entry.substr(7)));
    return candidates;
}

/*
 * Reads and writes the key-list text and answers which keys count for a role on a given day. The
 * lines come in a fixed order: a header, the version, the index-days limit, then one line per root
 * or role key. ReadKeyList refuses the whole text at the first wrong line; WriteKeyList emits the
 * same order, so its output reads back. Dates stay "YYYY-MM-DD" strings: IsDate and DaysAfter go
 * through UTC time conversion, while KeysOf compares them as text.
 */
#include "keylist.h"

#include "text.h"

#include <algorithm>
#include <ctime>

namespace {

constexpr const char* kHeader = "quibo key list";
constexpr size_t kPublicKeySize = 32;
// Caps roots and role keys together; ReadKeyList checks it before adding each key.
constexpr size_t kMostKeys = 64;

struct TRoleName {
    TRole role;
    const char* name;
};
constexpr TRoleName kRoles[] = {{TRole::Root, "root"},
                                {TRole::Index, "index"},
                                {TRole::Files, "files"},
                                {TRole::News, "news"},
                                {TRole::Offers, "offers"}};

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// Up to 15 digits keeps std::stoll from overflowing before the cap applies; an empty text, a sign
// or a space gives nothing.
std::optional<long long> Count(const std::string& text, long long most) {
    if (text.empty() || text.size() > 15 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const long long value = std::stoll(text);
    if (value > most) return std::nullopt;
    return value;
}

bool ToDay(const std::string& text, std::tm* day) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return false;
    *day = {};
    day->tm_year = std::stoi(text.substr(0, 4)) - 1900;
    day->tm_mon = std::stoi(text.substr(5, 2)) - 1;
    day->tm_mday = std::stoi(text.substr(8, 2));
    // Noon is used, so a day built here and moved by whole days of seconds in DaysAfter stays at
    // noon of its UTC day.
    day->tm_hour = 12;
    return true;
}

std::string DayText(const std::tm& day) {
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &day);
    return text;
}

} // namespace

const char* RoleName(TRole role) {
    for (const TRoleName& r : kRoles)
        if (r.role == role) return r.name;
    return "";
}

std::optional<TRole> RoleOfName(const std::string& name) {
    for (const TRoleName& r : kRoles)
        if (name == r.name) return r.role;
    return std::nullopt;
}

bool IsDate(const std::string& text) {
    std::tm day{};
    if (!ToDay(text, &day)) return false;
    std::tm normal = day;
    // timegm normalizes out-of-range fields instead of failing, so the round trip is what refuses
    // impossible days: "2027-02-30" comes back as "2027-03-02" and no longer matches.
    const std::time_t when = timegm(&normal);
    std::tm back{};
    gmtime_r(&when, &back);
    return when != -1 && DayText(back) == text;
}

std::string DaysAfter(const std::string& date, int days) {
    std::tm day{};
    if (!IsDate(date) || !ToDay(date, &day)) return {};
    // Example: "2027-12-14" and 60 give "2028-02-12"; a negative count moves back.
    const std::time_t when = timegm(&day) + static_cast<std::time_t>(days) * 24 * 60 * 60;
    std::tm after{};
    gmtime_r(&when, &after);
    return DayText(after);
}

std::vector<std::string> TKeyList::KeysOf(TRole role, const std::string& today) const {
    std::vector<std::string> keys;
    // Root keys carry no expiry and are returned on any day. The string comparison follows
    // calendar order because both sides are zero-padded "YYYY-MM-DD", and a key still counts on
    // its expiry day.
    if (role == TRole::Root) return Roots;
    for (const TRoleKey& key : Keys)
        if (key.Role == role && today <= key.Expires) keys.push_back(key.PublicKey);
    return keys;
}

std::optional<TRole> TKeyList::RoleOf(const std::string& publicKey) const {
    // Roots are searched first, so a key listed both as a root and under a role reports Root.
    if (std::find(Roots.begin(), Roots.end(), publicKey) != Roots.end()) return TRole::Root;
    for (const TRoleKey& key : Keys)
        if (key.PublicKey == publicKey) return key.Role;
    return std::nullopt;
}

TKeyList ShippedKeyList(const std::string& rootPublicKey) {
    TKeyList list;
    list.Roots = {rootPublicKey};
    return list;
}

std::string WriteKeyList(const TKeyList& list) {
    std::string text = std::string(kHeader) + "\nversion=" + std::to_string(list.Version) +
                       "\nindex-days=" + std::to_string(list.IndexDays) + "\n";
    for (const std::string& root : list.Roots)
        text += "root=" + HexText(root, false) + "\n";
    for (const TRoleKey& key : list.Keys)
        text +=
            std::string(RoleName(key.Role)) + "=" + HexText(key.PublicKey, false) + " " + key.Expires + "\n";
    return text;
}

std::optional<TKeyList> ReadKeyList(const std::string& text, std::string* error) {
    std::vector<std::string> lines = SplitLines(text);
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    // Four lines is the smallest whole list: header, version, index-days and one key. Trailing
    // empty lines are dropped first, so a final newline is allowed.
    if (lines.size() < 4 || lines[0] != kHeader) {
        Fail(error, "not a key list");
        return std::nullopt;
    }
    TKeyList list;
    bool version = false, days = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string value = lines[i];
        const std::string name = CutToken(value, '=');
        const std::string where = "key list line " + std::to_string(i + 1) + ": ";
        if (name == "version" && !version && i == 1) {
            const auto v = Count(value, 999999999);
            if (!v || *v < 1) return Fail(error, where + "not a version"), std::nullopt;
            list.Version = *v;
            version = true;
        } else if (name == "index-days" && !days && i == 2) {
            const auto d = Count(value, 3660);
            if (!d || *d < 1) return Fail(error, where + "not a number of days"), std::nullopt;
            list.IndexDays = static_cast<int>(*d);
            days = true;
        } else if (const auto role = RoleOfName(name); role && version && days) {
            std::string rest = value;
            const std::string keyHex = CutToken(rest, ' ');
            // Only exactly 64 lower-case hex digits pass; whatever follows the space is the
            // expiry, which a root line must leave empty.
            const auto key = BytesOfHex(keyHex, kPublicKeySize);
            if (!key) return Fail(error, where + "not a public key"), std::nullopt;
            if (list.Roots.size() + list.Keys.size() >= kMostKeys)
                return Fail(error, where + "too many keys"), std::nullopt;
            if (*role == TRole::Root) {
                if (!rest.empty()) return Fail(error, where + "a root key has no expiry"), std::nullopt;
                list.Roots.push_back(*key);
            } else {
                if (!IsDate(rest)) return Fail(error, where + "not an expiry date"), std::nullopt;
                list.Keys.push_back({*role, *key, rest});
            }
        } else {
            Fail(error, where + "not a key list line");
            return std::nullopt;
        }
    }
    // A list with role keys but no root is refused.
    if (list.Roots.empty()) {
        Fail(error, "the key list names no root key");
        return std::nullopt;
    }
    return list;
}

std::optional<std::string> BytesOfHex(const std::string& hex, size_t size) {
    // Example: "0aff" with size 2 gives the bytes 0x0a and 0xff; upper-case digits or a wrong
    // length give nothing.
    if (hex.size() != 2 * size || hex.find_first_not_of("0123456789abcdef") != std::string::npos)
        return std::nullopt;
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

std::string KeyListName(long long version) {
    return "keys/" + std::to_string(version) + ".txt";
}

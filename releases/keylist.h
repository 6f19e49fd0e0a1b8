// The key list: which public keys may sign each kind of published file, until when, and the
// root keys that sign the list itself. The root key stays offline; the updater ships its
// public half and accepts a newer list only when the roots of the list it holds sign it (and
// the new list's own roots, so a root is rotated by the old and the new key together).
//
//   quibo key list
//   version=2
//   index-days=60
//   root=<64 hex digits>
//   index=<64 hex digits> 2027-12-14
//   files=<64 hex digits> 2027-12-14
//   news=<64 hex digits> 2027-12-14
//   offers=<64 hex digits> 2027-12-14
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class TRole { Root, Index, Files, News, Offers };

// "root", "index", "files", "news", "offers".
const char* RoleName(TRole role);
std::optional<TRole> RoleOfName(const std::string& name);

struct TRoleKey {
    TRole Role = TRole::Index;
    std::string PublicKey; // 32 bytes
    std::string Expires;   // "YYYY-MM-DD": the last day its signatures count
};

struct TKeyList {
    long long Version = 0;
    // How many days ahead of today an index may say it stays good.
    int IndexDays = 60;
    std::vector<std::string> Roots; // 32-byte public keys
    std::vector<TRoleKey> Keys;

    // The keys of the role that still count on `today` ("YYYY-MM-DD").
    std::vector<std::string> KeysOf(TRole role, const std::string& today) const;
    // The role a public key has in the list, if any (a root key counts as Root).
    std::optional<TRole> RoleOf(const std::string& publicKey) const;
};

// The list a fresh installation trusts: version 0, the shipped root and no other key.
TKeyList ShippedKeyList(const std::string& rootPublicKey);

std::string WriteKeyList(const TKeyList& list);
// Nothing, with the reason in `error`, for a text that is not a whole key list.
std::optional<TKeyList> ReadKeyList(const std::string& text, std::string* error = nullptr);

// Exactly `size` bytes written as lower-case hex digits; nothing for anything else.
std::optional<std::string> BytesOfHex(const std::string& hex, size_t size);

// Where a mirror keeps key list `version`: "keys/<version>.txt" (and its ".sig").
std::string KeyListName(long long version);

// A day written "YYYY-MM-DD" that exists in the calendar.
bool IsDate(const std::string& text);
// `days` after the day `date` ("YYYY-MM-DD"); empty when it is not a date.
std::string DaysAfter(const std::string& date, int days);

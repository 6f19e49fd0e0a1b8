// What every store does alike with an account: the password's slow salted hash, the key that
// makes nicks unique whatever their case, and the texts the player reads when a store says no.
#pragma once

#include "store.h"

#include <cstdint>
#include <optional>
#include <string>

namespace storecommon {

// The player reads these as "ERRO: " + reason + "!"; Windows-1252 like every text he sees.
extern const char* const kLoginTaken;
extern const char* const kNickTaken;
extern const char* const kStoreFailed;

constexpr size_t kSaltSize = 16;

// scrypt of the password's digest; nothing when it cannot be made.
std::optional<std::string> PasswordHash(const std::string& passwordDigest, const std::string& salt,
                                        uint64_t work);
// A new account's password as typed: a random salt and the hash of its digest; nothing when
// either cannot be made.
struct TNewPassword {
    std::string salt, hash;
};
std::optional<TNewPassword> NewPassword(const std::string& password, uint64_t work);
// An account as a login finds it: its hash, and the cost it was made with.
struct TStoredLogin {
    TAccount account;
    std::string salt, hash;
    uint64_t work = 0;
};
// The account found, when `passwordDigest` hashes to what it keeps. An unknown login (nothing
// found) costs the same hash as a known one, at the cost `work`, so the answer's time does not
// tell which logins exist.
std::optional<TAccount> CheckPassword(const std::optional<TStoredLogin>& found,
                                      const std::string& passwordDigest, uint64_t work);

// Nicks are unique regardless of case, the accented letters of Windows-1252 included.
std::string NickKey(const std::string& nick);
// Digests come as upper-case hex; a client that sends lower case means the same login.
std::string UpperHex(std::string digest);

} // namespace storecommon

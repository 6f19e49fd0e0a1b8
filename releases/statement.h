// Signed statements: what a signature vouches for. Every file published for the updater is
// served with its signature file beside it (its name + ".sig"), a statement of what the
// bytes are, signed by a key that the key list allows for that kind:
//
//   quibo signed statement 1
//   kind=packlist
//   name=upquibo101_102.vpx
//   release=102
//   from=101
//   sha256=<64 hex digits>
//   size=1834
//   signature=<public key, 64 hex digits> <signature, 128 hex digits>
//
// The signature covers the lines above it as written. A statement of one kind never
// verifies as another, nor for another name, release or set of bytes.
#pragma once

#include "keylist.h"

#include <optional>
#include <string>
#include <vector>

// The kinds, and the role whose keys sign each.
enum class TKind { Keys, Index, PackList, File, News, Offer };
const char* KindName(TKind kind);
TRole RoleOfKind(TKind kind);

struct TStatement {
    TKind Kind = TKind::File;
    std::string Name{};         // the name it is published under
    long long Release = 0;      // the release; a key list's version; an offer's serial
    std::string From{};         // a package list: the version it updates from
    std::string Installation{}; // an offer: the installation's key it is made for
    long long Package = 0;      // an offer: the question package's number
    std::string Sha256{};       // of the bytes, 64 lower-case hex digits
    long long Size = 0;         // of the bytes
};

// Bytes as a statement names them: their SHA-256 (64 lower-case hex digits) and size.
struct TBytesId {
    std::string Sha256{};
    long long Size = 0;
};
TBytesId BytesIdOf(const std::string& data);
// The same of a file, read in blocks; nothing when it cannot be read.
std::optional<TBytesId> FileBytesId(const std::string& file);

// The statement of `data` with the bytes' SHA-256 and size filled in.
TStatement StatementOf(TStatement statement, const std::string& data);
// SHA-256 as 64 lower-case hex digits.
std::string Sha256Hex(const std::string& data);

// The signature file: the statement signed by each of the PEM private keys. Empty, with the
// reason in `error`, when a key cannot sign.
std::string SignStatement(const TStatement& statement, const std::vector<std::string>& privatePems,
                          std::string* error = nullptr);

// The most a signature file may hold.
constexpr long long kSignatureFileCap = 8 * 1024;

// What the reader of a signed file expects the statement to say. Fields left empty (or 0)
// are not checked here; the caller reads them from the statement returned.
struct TExpected {
    TKind Kind = TKind::File;
    std::string Name{};
    std::optional<long long> Release{};
    std::string From{};
    std::string Installation{};
    std::optional<long long> Package{};
};

// What a signature file says, not checked against any key: for a publisher that numbers
// what it publishes after what it published before.
std::optional<TStatement> ReadStatement(const std::string& signatureFile);

// The statement of the signature file when it says what `expected` says about the bytes,
// and a key the list allows for its kind, still good on `today`, signed it. Nothing, with
// the reason in `why`, otherwise.
std::optional<TStatement> VerifySigned(const TKeyList& keys, const std::string& today,
                                       const TExpected& expected, const TBytesId& bytes,
                                       const std::string& signatureFile, std::string* why = nullptr);

// The key list `data` when it is the one that follows `current` (its version one higher),
// signed by a root of `current` and by a root of its own. Nothing, with the reason, otherwise.
std::optional<TKeyList> VerifyNextKeyList(const TKeyList& current, const std::string& data,
                                          const std::string& signatureFile, std::string* why = nullptr);

// The newest key list of a folder of key lists ("1.txt", "2.txt", ... each with its ".sig"),
// each checked against the one before from the first, whose own roots vouch for it; nothing,
// with the reason, when the folder holds none or one does not follow.
std::optional<TKeyList> NewestKeyList(const std::string& folder, std::string* error = nullptr);

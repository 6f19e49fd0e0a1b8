/*
 * Makes and checks signed statements: a fixed-format text giving a kind, name, release, optional
 * from, installation and package fields, and the SHA-256 and size of the bytes, followed by
 * "signature=" lines. SignStatement appends one signature per private key to StatementText's
 * output. ReadSigned accepts a file only when StatementText rebuilds exactly the bytes before its
 * signatures. VerifySigned matches the fields against the caller's expectation and the bytes, then
 * needs a signature by a key of the kind's role good today. VerifyNextKeyList and NewestKeyList
 * advance key lists one version at a time.
 */
#include "statement.h"

#include "files.h"
#include "signature.h"
#include "text.h"

#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

namespace {

constexpr const char* kHeader = "quibo signed statement 1";
constexpr size_t kMostSignatures = 8;

struct TKindName {
    TKind kind;
    const char* name;
    TRole role;
};
// Each kind has its field text and the role whose keys must sign it; "packlist" and "file" both
// need Files keys, key lists need roots.
constexpr TKindName kKinds[] = {
    {TKind::Keys, "keys", TRole::Root},          {TKind::Index, "index", TRole::Index},
    {TKind::PackList, "packlist", TRole::Files}, {TKind::File, "file", TRole::Files},
    {TKind::News, "news", TRole::News},          {TKind::Offer, "offer", TRole::Offers}};

bool Fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

// Up to 18 digits always fits a long long, so std::stoll cannot overflow; an empty text, a sign or
// a space gives nothing.
std::optional<long long> Count(const std::string& text) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(text);
}

// A name travels on one line: no control characters.
bool OneLine(const std::string& text) {
    // Refusing bytes below space and DEL keeps newlines out, so a value cannot add a line of its
    // own to the signed text.
    return std::none_of(text.begin(), text.end(), [](unsigned char c) { return c < ' ' || c == 127; });
}

// The signed text: the header and the fields in their one order.
std::string StatementText(const TStatement& s) {
    // Example: kind Index, name "idx", release 3 and no optional fields give the header,
    // "kind=index", "name=idx", "release=3", "sha256=...", "size=...", each ending "\n"; package
    // is written only when non-zero.
    std::string text = std::string(kHeader) + "\nkind=" + KindName(s.Kind) + "\nname=" + s.Name +
                       "\nrelease=" + std::to_string(s.Release) + "\n";
    if (!s.From.empty()) text += "from=" + s.From + "\n";
    if (!s.Installation.empty()) text += "installation=" + s.Installation + "\n";
    if (s.Package) text += "package=" + std::to_string(s.Package) + "\n";
    return text + "sha256=" + s.Sha256 + "\nsize=" + std::to_string(s.Size) + "\n";
}

struct TSigned {
    TStatement statement;
    std::vector<std::pair<std::string, std::string>> signatures; // public key, signature
};

// The signature file read back; its statement must be written exactly as StatementText
// writes it, so that what was signed is what is read.
std::optional<TSigned> ReadSigned(const std::string& file, std::string* why) {
    if (file.size() > static_cast<size_t>(kSignatureFileCap))
        return Fail(why, "signature file too long"), std::nullopt;
    const size_t cut = file.find("signature=");
    // The first "signature=" must start a line; what comes before it is the statement, what
    // follows it the signature lines.
    if (cut == std::string::npos || (cut > 0 && file[cut - 1] != '\n'))
        return Fail(why, "no signature"), std::nullopt;
    TSigned result;
    TStatement& s = result.statement;
    std::map<std::string, std::string> fields;
    std::vector<std::string> lines = SplitLines(file.substr(0, cut));
    if (lines.empty() || lines[0] != kHeader) return Fail(why, "not a signed statement"), std::nullopt;
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string value = lines[i];
        const std::string name = CutToken(value, '=');
        // A name seen twice is refused; unknown names are stored, and only the comparison below
        // refuses them.
        if (!fields.emplace(name, value).second) return Fail(why, "a field twice"), std::nullopt;
    }
    // operator[] adds an empty value for a missing field, so a missing from or installation reads
    // as empty, while a missing kind, release or size fails. A missing package reads as 0, which
    // StatementText also omits.
    const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                   [&](const TKindName& k) { return fields["kind"] == k.name; });
    const auto release = Count(fields["release"]), size = Count(fields["size"]);
    const auto package = fields.count("package") ? Count(fields["package"]) : std::optional<long long>(0);
    if (kind == std::end(kKinds) || !release || !size || !package || !OneLine(fields["name"]))
        return Fail(why, "a statement field is missing or wrong"), std::nullopt;
    s.Kind = kind->kind;
    s.Name = fields["name"];
    s.Release = *release;
    s.From = fields["from"];
    s.Installation = fields["installation"];
    s.Package = *package;
    s.Sha256 = fields["sha256"];
    s.Size = *size;
    // The rebuilt text must equal the signed part byte for byte, which refuses reordered or
    // unknown fields, extra blank lines and "release=03", rewritten as "3".
    if (StatementText(s) != file.substr(0, cut))
        return Fail(why, "the statement is not written as signed"), std::nullopt;
    for (const std::string& line : SplitLines(file.substr(cut))) {
        if (line.empty()) continue;
        std::string value = line;
        if (CutToken(value, '=') != "signature") return Fail(why, "not a signature line"), std::nullopt;
        const std::string keyHex = CutToken(value, ' ');
        const auto key = BytesOfHex(keyHex, 32), signature = BytesOfHex(value, 64);
        // Each line needs 64 lower-case hex digits of key, a space and 128 of signature; empty
        // lines are skipped, and a ninth signature fails the file.
        if (!key || !signature || result.signatures.size() >= kMostSignatures)
            return Fail(why, "a signature line is wrong"), std::nullopt;
        result.signatures.push_back({*key, *signature});
    }
    return result;
}

// Whether one of `keys` signed the statement.
bool SignedByOneOf(const TSigned& s, const std::vector<std::string>& keys) {
    const std::string text = StatementText(s.statement);
    // Signatures by keys outside `keys` are skipped, not treated as errors, and one verifying
    // signature is enough.
    for (const auto& [key, signature] : s.signatures)
        if (std::find(keys.begin(), keys.end(), key) != keys.end() && VerifyBytes(key, text, signature))
            return true;
    return false;
}

bool SaysAbout(const TStatement& s, const TExpected& e, const TBytesId& bytes, std::string* why) {
    const std::string what = std::string(KindName(s.Kind)) + " " + s.Name;
    if (s.Kind != e.Kind) return Fail(why, "a " + what + " is not a " + KindName(e.Kind));
    if (s.Name != e.Name) return Fail(why, what + " is not " + e.Name);
    // Release, installation and package are compared only when the caller gives them, but from
    // must always match, so an expected empty from refuses a statement that names one.
    if (e.Release && s.Release != *e.Release)
        return Fail(why, what + " is of release " + std::to_string(s.Release) + ", not " +
                             std::to_string(*e.Release));
    if (s.From != e.From) return Fail(why, what + " updates from " + s.From + ", not from " + e.From);
    if (!e.Installation.empty() && s.Installation != e.Installation)
        return Fail(why, what + " is made for another installation");
    if (e.Package && s.Package != *e.Package) return Fail(why, what + " is another package");
    if (s.Size != bytes.Size || s.Sha256 != bytes.Sha256)
        return Fail(why, what + ": the bytes are not the ones signed");
    return true;
}

} // namespace

const char* KindName(TKind kind) {
    for (const TKindName& k : kKinds)
        if (k.kind == kind) return k.name;
    return "";
}

TRole RoleOfKind(TKind kind) {
    for (const TKindName& k : kKinds)
        if (k.kind == kind) return k.role;
    return TRole::Root;
}

std::string Sha256Hex(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr);
    return HexText(std::string(reinterpret_cast<const char*>(digest), size), false);
}

TBytesId BytesIdOf(const std::string& data) {
    return {Sha256Hex(data), static_cast<long long>(data.size())};
}

std::optional<TBytesId> FileBytesId(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::error_code error;
    // The error_code overload keeps is_directory from throwing; a directory is refused even if the
    // stream opened.
    if (!in || std::filesystem::is_directory(file, error)) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
    std::vector<char> block(1 << 16);
    long long size = 0;
    // Each 64 KiB block is hashed, including the short final one, through gcount. End of file ends
    // the loop without error; only badbit counts as a failure.
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        EVP_DigestUpdate(context.get(), block.data(), static_cast<size_t>(in.gcount()));
        size += in.gcount();
    }
    if (in.bad()) return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    return TBytesId{HexText(std::string(reinterpret_cast<const char*>(digest), length), false), size};
}

TStatement StatementOf(TStatement statement, const std::string& data) {
    const TBytesId id = BytesIdOf(data);
    statement.Sha256 = id.Sha256;
    statement.Size = id.Size;
    return statement;
}

std::string SignStatement(const TStatement& statement, const std::vector<std::string>& privatePems,
                          std::string* error) {
    // Checked before signing because StatementText writes these fields verbatim.
    if (!OneLine(statement.Name) || !OneLine(statement.From) || !OneLine(statement.Installation)) {
        if (error) *error = "a statement's fields are one line each";
        return {};
    }
    const std::string text = StatementText(statement);
    std::string file = text;
    for (const std::string& pem : privatePems) {
        // The public key comes from the same PEM, so each line names the key that verifies it. The
        // fallback message covers a key SignBytes accepted but whose public half could not be
        // read. No PEMs give a file without signatures, which ReadSigned refuses.
        const std::string publicKey = PublicKeyOfPem(pem), signature = SignBytes(pem, text, error);
        if (publicKey.empty() || signature.empty()) {
            if (error && error->empty()) *error = "not an Ed25519 private key in PEM";
            return {};
        }
        file += "signature=" + HexText(publicKey, false) + " " + HexText(signature, false) + "\n";
    }
    return file;
}

std::optional<TStatement> ReadStatement(const std::string& signatureFile) {
    const auto read = ReadSigned(signatureFile, nullptr);
    return read ? std::optional<TStatement>(read->statement) : std::nullopt;
}

std::optional<TStatement> VerifySigned(const TKeyList& keys, const std::string& today,
                                       const TExpected& expected, const TBytesId& bytes,
                                       const std::string& signatureFile, std::string* why) {
    const auto read = ReadSigned(signatureFile, why);
    if (!read || !SaysAbout(read->statement, expected, bytes, why)) return std::nullopt;
    // Fields are checked before signatures; keys of the kind's role count as of `today`, and for
    // key lists that means every root on any day.
    if (!SignedByOneOf(*read, keys.KeysOf(RoleOfKind(expected.Kind), today))) {
        Fail(why, std::string(KindName(expected.Kind)) + " " + expected.Name +
                      " is not signed by a key of key list " + std::to_string(keys.Version) +
                      " good today for " + RoleName(RoleOfKind(expected.Kind)));
        return std::nullopt;
    }
    return read->statement;
}

std::optional<TKeyList> VerifyNextKeyList(const TKeyList& current, const std::string& data,
                                          const std::string& signatureFile, std::string* why) {
    // Only the very next version is accepted. Example: the shipped version-0 list accepts only a
    // statement naming "keys/1.txt", release 1, with no from.
    const long long version = current.Version + 1;
    const auto read = ReadSigned(signatureFile, why);
    if (!read || !SaysAbout(read->statement, {TKind::Keys, KeyListName(version), version, {}, {}, {}},
                            BytesIdOf(data), why))
        return std::nullopt;
    std::string error;
    auto next = ReadKeyList(data, &error);
    if (!next || next->Version != version) {
        Fail(why, KeyListName(version) + ": " + (next ? "another version inside" : error));
        return std::nullopt;
    }
    if (!SignedByOneOf(*read, current.Roots)) {
        Fail(why, KeyListName(version) + " is not signed by a root of key list " +
                      std::to_string(current.Version));
        return std::nullopt;
    }
    // The two root sets are searched separately, so one key present in both lists satisfies both
    // checks.
    if (!SignedByOneOf(*read, next->Roots)) {
        Fail(why, KeyListName(version) + " is not signed by a root of its own");
        return std::nullopt;
    }
    return next;
}

std::optional<TKeyList> NewestKeyList(const std::string& folder, std::string* error) {
    // From the first list on, as an installation that never updated walks them: the first
    // one's own roots vouch for it.
    std::string text, signature;
    const auto read = [&](long long version) {
        // Only the file name of KeyListName is kept, so version N is read as "N.txt" with
        // "N.txt.sig" in `folder`. Both files fill the shared text and signature strings.
        const std::filesystem::path file =
            std::filesystem::path(folder) / std::filesystem::path(KeyListName(version)).filename();
        return ReadFileText(file.string(), &text) && ReadFileText(file.string() + ".sig", &signature);
    };
    if (!read(1)) return Fail(error, folder + " holds no key list 1.txt with its .sig"), std::nullopt;
    std::string why;
    const auto first = ReadKeyList(text, &why);
    if (!first) return Fail(error, folder + "/1.txt: " + why), std::nullopt;
    // The walk starts from a version-0 list holding 1.txt's first root, so 1.txt must carry that
    // root's signature.
    TKeyList list = ShippedKeyList(first->Roots.front());
    // The loop reads 1.txt again and stops at the first version missing its text or signature. Any
    // version that fails verification fails the whole walk instead of returning the last good
    // list.
    for (long long version = 1; read(version); ++version) {
        const auto next = VerifyNextKeyList(list, text, signature, &why);
        if (!next) return Fail(error, folder + ": " + why), std::nullopt;
        list = *next;
    }
    return list;
}

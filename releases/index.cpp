/*
 * Turns the index file the mirrors serve into plaintext lines and back, then reads those lines
 * into a TUpdateIndex. OpenIndex joins the file's lines, Base64-decodes them and runs RC4 keyed by
 * the raw 20-byte SHA-1 of the pass phrase that IndexPassphrase builds. SealIndex runs the same
 * two steps in reverse for the publisher. ParseIndex walks the plaintext by its bracketed headers,
 * and PackageRefOf reads one package's digest and size from the [PACKAGES] lines collected there.
 */
#include "index.h"

#include "cipher.h"
#include "settings.h"
#include "text.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cctype>

std::string Rc4(const std::string& key, const std::string& data) {
    std::array<uint8_t, 256> s{};
    for (size_t i = 0; i < 256; ++i)
        s[i] = static_cast<uint8_t>(i);
    // With an empty key the modulo below would divide by zero, so the shuffle is skipped and the
    // table stays the identity permutation; uint8_t arithmetic wraps modulo 256 as RC4 needs.
    if (!key.empty()) {
        uint8_t j = 0;
        for (size_t i = 0; i < 256; ++i) {
            j = static_cast<uint8_t>(j + s[i] + static_cast<uint8_t>(key[i % key.size()]));
            std::swap(s[i], s[j]);
        }
    }
    std::string out(data.size(), '\0');
    uint8_t i = 0, j = 0;
    // Each output byte is the input byte XORed with the next key-stream byte, so the output keeps
    // the input's length.
    for (size_t n = 0; n < data.size(); ++n) {
        i = static_cast<uint8_t>(i + 1);
        j = static_cast<uint8_t>(j + s[i]);
        std::swap(s[i], s[j]);
        out[n] = static_cast<char>(static_cast<uint8_t>(data[n]) ^ s[static_cast<uint8_t>(s[i] + s[j])]);
    }
    return out;
}

namespace {

std::string Sha1(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha1(), nullptr);
    return std::string(reinterpret_cast<const char*>(digest), size);
}

} // namespace

std::string IndexPassphrase(const std::string& baseName) {
    return AsciiLower(baseName) + Secrets().IndexPassphraseSuffix;
}

std::optional<std::vector<std::string>> OpenIndex(const std::vector<std::string>& fileLines,
                                                  const std::string& passphrase) {
    try {
        // Only Base64Decode's EConvertError is caught; a wrong pass phrase throws nothing and
        // yields garbage lines, which ParseIndex refuses unless the first happens to read
        // "[VERSION]".
        return SplitLines(Rc4(Sha1(passphrase), Base64Decode(JoinLines(fileLines))));
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

std::string SealIndex(const std::string& plaintext, const std::string& passphrase) {
    return Base64Encode(Rc4(Sha1(passphrase), plaintext));
}

std::string UtcDate(std::time_t when) {
    std::tm day{};
    gmtime_r(&when, &day);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &day);
    return text;
}

// ParseIndex takes the number from the line after the header and the expiry from the line after
// that, so these three lines must stay in this order.
std::vector<std::string> ReleaseSection(int release, const std::string& expires) {
    return {"[RELEASE]", std::to_string(release), expires};
}

TIndexProblem ParseIndex(const std::vector<std::string>& lines, TUpdateIndex& index) {
    if (lines.empty() || lines[0] != "[VERSION]") return TIndexProblem::Corrupt;
    index.Hosts.clear();
    index.FilesMd5.clear();
    index.Servers.clear();
    index.Release = 0;
    index.Expires.clear();
    index.Packages.clear();
    // Every line is tested as a header, so a list section takes the following lines, empty ones
    // included, up to the next line starting with "[". Example: "[TARGET]", "a=1", "[FILES]",
    // "b=2" leaves FilesMd5 as "a=1", "b=2".
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const auto next = [&] { return i + 1 < lines.size() ? lines[i + 1] : std::string(); };
        std::vector<std::string>* list = line == "[LINKS]"                         ? &index.Hosts
                                         : line == "[TARGET]" || line == "[FILES]" ? &index.FilesMd5
                                         : line == "[SERVERS]"                     ? &index.Servers
                                         : line == "[PACKAGES]"                    ? &index.Packages
                                                                                   : nullptr;
        if (line == "[VERSION]") index.ServerVersion = next();
        if (line == "[SWITCH]") index.Switches = next();
        if (line == "[RELEASE]") {
            const std::string number = next();
            // At most nine digits keeps std::stoi from overflowing. A Corrupt return here leaves
            // the index partly filled, and a repeated [RELEASE] overwrites the earlier one.
            if (number.empty() || number.size() > 9 ||
                number.find_first_not_of("0123456789") != std::string::npos)
                return TIndexProblem::Corrupt;
            index.Release = std::stoi(number);
            index.Expires = i + 2 < lines.size() ? lines[i + 2] : std::string();
        }
        if (!list) continue;
        for (size_t k = i + 1; k < lines.size() && (lines[k].empty() || lines[k][0] != '['); ++k)
            list->push_back(lines[k]);
    }
    // The URL check runs first, so an index lacking both lists reports NoUrl.
    if (index.Hosts.empty()) return TIndexProblem::NoUrl;
    if (index.FilesMd5.empty()) return TIndexProblem::NoFiles;
    return TIndexProblem::None;
}

std::optional<TPackageRef> PackageRefOf(const TUpdateIndex& index, const std::string& packageName) {
    for (const std::string& line : index.Packages) {
        std::string value = line;
        // Only the first line naming the package decides, so a malformed one gives nothing even if
        // a later line would parse. Example: "a.vpx=<64 lower-case hex> 1048576" gives that digest
        // and 1048576.
        if (CutToken(value, '=') != packageName) continue;
        const std::string sha256 = CutToken(value, ' ');
        if (sha256.size() != 64 || sha256.find_first_not_of("0123456789abcdef") != std::string::npos ||
            value.empty() || value.size() > 15 || value.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        return TPackageRef{sha256, std::stoll(value)};
    }
    return std::nullopt;
}

std::string PackageRefLine(const std::string& packageName, const std::string& sha256, long long size) {
    return packageName + "=" + sha256 + " " + std::to_string(size);
}

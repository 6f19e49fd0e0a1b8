/*
 * Builds and signs, for each installation, a copy of one served question package whose questions
 * are encoded with that installation's local key, and writes it with its signature into the offer
 * folder. Open checks the configuration, the signing key and the folder once, and test-builds the
 * package before any connection is served. Publish then queues each request onto the single worker
 * thread. There Prepare either finds a valid signed file already in place, or builds the archive,
 * signs a statement of it and writes both files. PackageText turns the pool's package source into
 * package lines for one key.
 */
#include "offer.h"

#include "compress.h"
#include "files.h"
#include "package.h"
#include "record.h"
#include "serverlog.h"
#include "signature.h"
#include "statement.h"
#include "text.h"

#include <asio/post.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kMember = "package.zqp";

void Log(const std::string& line) {
    ServerLog(line);
}

bool Fail(std::string* error, const std::string& why) {
    *error = why;
    return false;
}

// Owner-only like the config: whoever reads it can sign question packages for every
// installation (and nothing else: it is the offers key of the key list).
bool ReadSigningKey(const std::string& file, std::string* pem, std::string* error) {
    struct stat info {};
    // The file is checked with stat before it is read, so a key open to group or others is refused
    // with no byte read; any group or other permission bit, even execute, fails the check.
    if (stat(file.c_str(), &info) != 0) return Fail(error, "OfferSigningKey: " + file + ": no such file");
    if (info.st_mode & (S_IRWXG | S_IRWXO))
        return Fail(error, "OfferSigningKey: " + file +
                               ": others may read it; keep the signing key readable by its owner only "
                               "(chmod 600)");
    std::string why;
    if (!ReadFileText(file, pem, &why)) return Fail(error, "OfferSigningKey: " + why);
    // A PEM from which no public key can be derived is not taken as a usable private key.
    if (PublicKeyOfPem(*pem).empty())
        return Fail(error, "OfferSigningKey: " + file + ": not an Ed25519 private key in PEM");
    return true;
}

bool WritableFolder(const std::string& folder, std::string* error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return Fail(error, "OfferFolder: cannot make " + folder + ": " + ec.message());
    // The folder is proved writable by making a uniquely named file in it with mkstemp, which
    // fills in the XXXXXX in place, then closing and removing that file.
    std::string probe = (fs::path(folder) / ".quibo-probe-XXXXXX").string();
    const int fd = mkstemp(probe.data());
    if (fd < 0) return Fail(error, "OfferFolder: " + folder + " cannot be written");
    close(fd);
    unlink(probe.c_str());
    return true;
}

} // namespace

bool IsClientLocalKey(const std::string& key) {
    // Only upper-case hexadecimal counts: a key with lower-case letters, or of any other length,
    // is refused.
    return key.size() == 32 && key.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// Example: key 0123456789ABCDEF0123456789ABCDEF with number 7 gives
// fedcba9876543210fedcba9876543210_7.zqx.
std::string OfferFileName(const std::string& localKey, int64_t number) {
    return AsciiLower(std::string(localKey.rbegin(), localKey.rend())) + "_" + std::to_string(number) +
           ".zqx";
}

std::unique_ptr<TPackageOffer> TPackageOffer::Open(const TServerConfig& config, const TQuestionPool& pool,
                                                   std::string* error) {
    const std::string number = std::to_string(config.offerNumber);
    // A number of zero or below, or an empty location, means no offer is configured.
    if (config.offerNumber <= 0 || config.offerLocation.empty()) {
        *error = "OfferFolder publishes the package of OfferPackage = N | LOCATION, which is not set";
        return nullptr;
    }
    if (AsciiLower(config.offerLocation) != config.offerLocation) {
        *error = "OfferPackage: the updater asks for " + AsciiLower(config.offerLocation) +
                 "; write the location in lower case";
        return nullptr;
    }
    auto source = pool.Source(config.offerNumber);
    if (!source) {
        *error = "OfferPackage: package " + number + " is not among the packages this server serves";
        return nullptr;
    }
    std::string pem;
    // The key is read before the folder is checked and made; the first failure leaves its reason
    // in error.
    if (!ReadSigningKey(config.offerSigningKey, &pem, error) || !WritableFolder(config.offerFolder, error))
        return nullptr;
    std::unique_ptr<TPackageOffer> offer(new TPackageOffer(std::move(*source), config.offerFolder, pem));
    // What every installation will get, tried once with a key of the right shape.
    std::string why;
    // Thirty-two zeros pass IsClientLocalKey, so this builds the kind of package Publish would
    // make and checks it with the package reader before any client asks.
    if (!CheckPackageFile(ReadPackageFile(offer->PackageText(std::string(32, '0'))), &why)) {
        *error = "OfferPackage: package " + number + " cannot be offered: " + why;
        return nullptr;
    }
    return offer;
}

TPackageOffer::TPackageOffer(TPackageSource source, std::string folder, std::string signingKey)
    : source_(std::move(source)), folder_(std::move(folder)), signingKey_(std::move(signingKey)) {}

TPackageOffer::~TPackageOffer() {
    // Waits for builds already posted, whose tasks hold this, before the members they use are
    // destroyed.
    worker_.join();
}

void TPackageOffer::Publish(const std::string& localKey, const std::string& peer,
                            std::function<void(bool ready)> done) {
    // The key and peer are copied into the task because it runs later; done is called on the
    // worker thread, not on the caller's.
    asio::post(worker_, [this, localKey, peer, done = std::move(done)] {
        std::string logLine;
        const bool ready = Prepare(localKey, &logLine);
        Log(logLine + " (" + peer + ")");
        done(ready);
    });
}

bool TPackageOffer::Prepare(const std::string& localKey, std::string* logLine) {
    const int64_t number = source_.package.number;
    if (!IsClientLocalKey(localKey)) {
        *logLine = "offer: no package " + std::to_string(number) + " for a local key no client makes";
        return false;
    }
    const std::string name = OfferFileName(localKey, number);
    const std::string file = (fs::path(folder_) / name).string(), signatureFile = file + kSignatureSuffix;
    // Made once per installation; made again when the signing key has changed since. The
    // statement names the installation, the package and a serial that only grows, so the
    // updater takes no older package, nor another installation's, in its place.
    const TExpected expected{TKind::Offer, name, {}, {}, localKey, number};
    TKeyList ours;
    // The check trusts only the offer's current signing key, so a file signed by a replaced key
    // fails and is made again.
    ours.Keys = {{TRole::Offers, PublicKeyOfPem(signingKey_), "9999-12-31"}};
    std::string signature, why;
    // A missing archive skips the check and leads on to a fresh build.
    const auto bytes = FileBytesId(file);
    ReadFileText(signatureFile, &signature);
    if (bytes && VerifySigned(ours, "0000-01-01", expected, *bytes, signature)) {
        *logLine = "offer: " + name + " is published already";
        return true;
    }
    // The serial continues from the last statement when one can be read. Example: an earlier
    // Release of 1000 with a clock reading 900 gives 1001, so the serial still grows if the clock
    // goes back; with no earlier statement it is the current time in milliseconds.
    const auto earlier = ReadStatement(signature);
    const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    const TStatement statement{.Kind = TKind::Offer,
                               .Name = name,
                               .Release = std::max(now, earlier ? earlier->Release + 1 : 0),
                               .Installation = localKey,
                               .Package = number};
    std::string archive;
    // The archive, the signature and the two files are made in this order, and the first failure
    // stops the rest with its reason. The signature file is written only after the archive it
    // signs.
    if (!ZipToMemory({{kMember, {}, PackageText(localKey)}}, &archive, &why) ||
        (signature = SignStatement(StatementOf(statement, archive), {signingKey_}, &why)).empty() ||
        !WriteFileAtomically(file, archive, &why) || !WriteFileAtomically(signatureFile, signature, &why)) {
        *logLine = "offer: cannot publish " + name + ": " + why;
        return false;
    }
    *logLine = "offer: package " + std::to_string(number) + " published as " + name;
    return true;
}

std::string TPackageOffer::PackageText(const std::string& localKey) const {
    using TKind = TPackageLine::TKind;
    std::string categories, groups;
    // Each group keeps only the questions whose group number matches its own, encoded for this
    // key; a group with none is left out.
    for (const TPackageLine& group : source_.groups) {
        std::string questions;
        int64_t total = 0;
        for (const auto& q : source_.questions)
            if (q.group == group.number) {
                ++total;
                questions += WritePackageLine({.kind = TKind::Question,
                                               .number = group.number,
                                               .level = std::string(1, q.level),
                                               .stored = EncodeQuestion(q.record, localKey)});
            }
        if (total == 0) continue;
        TPackageLine keyed = group;
        keyed.total = total;
        // Marked server-only with its question count: TQuestionPool::Read keeps the questions of
        // groups with this mark out of the pool.
        keyed.serverOnly = "T";
        groups += WritePackageLine(keyed) + questions;
    }
    for (const TPackageLine& category : source_.categories)
        categories += WritePackageLine(category);
    // Order in the text: the package line, every category, then each group followed by its
    // questions.
    return WritePackageLine(source_.package) + categories + groups;
}

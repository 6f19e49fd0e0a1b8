// Publishing an update: from the installed program folders and the new one, the complete
// tree that every mirror serves (the update index, one update package per installed version,
// one small archive per changed file, the probe file and the news), each archive signed.
#pragma once

#include "compress.h"

#include <string>
#include <vector>

constexpr const char* kBaseName = "quibo";

// A program folder as players have it installed, and its version.
struct TInstalledRelease {
    std::string folder;
    std::string version;
};

struct TRelease {
    std::vector<TInstalledRelease> installed; // one update package each
    std::string folder;                       // the new program folder
    std::string version;                      // three digits, like every version
    std::string switches;
    std::vector<std::string> links;   // mirror base addresses
    std::vector<std::string> servers; // "host:port" of the account server
    std::string signingKey;           // Ed25519 private key, PEM
    std::string news;                 // a news text file, or empty
    std::string out;                  // the mirror tree's folder, made by the publisher
    int expiresDays = 30;             // how long the index stays good
};

struct TPublished {
    struct TPackage {
        std::string name;
        int fetched = 0;
        int deleted = 0;
    };
    std::vector<TPackage> packages;
    int fileArchives = 0;
    int signatures = 0;
};

// Versions are three digits, 100 to 999.
bool IsReleaseVersion(const std::string& text);

// Writes the whole tree into a temporary folder beside `out` and renames it to `out` only
// when complete; `out` must not exist yet or be an empty folder. False, with the reason in
// `error`, when anything is wrong; nothing is left behind then.
bool PublishRelease(const TRelease& release, TPublished* published, std::string* error);

// Renews the expiry of a published mirror tree's index ("quibo.ufx") to `expiresDays`
// from today and signs it again; the release it names stays as it was.
bool ResignIndex(const std::string& mirror, const std::string& signingKey, int expiresDays,
                 std::string* error);

// The archive at `file` and its signature at `file` + ".sig", both complete or neither.
bool WriteSignedArchive(const std::string& file, const std::vector<TZipMember>& members,
                        const std::string& signingKey, std::string* error);

// A new signing key pair: the private key's PEM in `file` (owner-only) and the public key's
// 32 bytes as 64 lower-case hex digits and a line break in `file` + ".pub". An existing key
// is never replaced: losing it would leave every installation unable to take updates.
bool WriteSigningKeyPair(const std::string& file, std::string* error);

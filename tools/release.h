// Publishing an update: from the installed program folders and the new one, the complete
// tree that every mirror serves (the update index, one update package per installed version,
// one small archive per changed file, the probe file and the news), each archive signed.
#pragma once

#include "compress.h"
#include "keylist.h"
#include "statement.h"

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
    std::vector<std::string> links;          // mirror base addresses
    std::vector<std::string> servers;        // "host:port" of the account server
    std::string keyLists;                    // the folder of the key lists ("N.txt" and "N.txt.sig")
    std::string indexKey, filesKey, newsKey; // the roles' Ed25519 private keys, PEM
    std::string news;                        // a news text file, or empty
    std::string out;                         // the mirror tree's folder, made by the publisher
    int expiresDays = 30;                    // how long the index stays good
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
// from today and signs it again with the index key; the release it names stays as it was.
bool ResignIndex(const std::string& mirror, const std::string& indexKey, int expiresDays, std::string* error);

// The archive at `file` and its signature at `file` + ".sig" (the statement, its bytes
// filled in, signed with the PEM key), both complete or neither.
bool WriteSignedArchive(const std::string& file, const std::vector<TZipMember>& members,
                        const TStatement& statement, const std::string& signingKey, std::string* error);

// The private key `pem` is one of `list`'s keys for `role` and good today; the reason
// otherwise (a root key is never used for anything but key lists).
bool KeyServesRole(const TKeyList& list, const std::string& pem, TRole role, std::string* error);

// The keys: `init` makes the root key at `rootFile` (never beside the other keys or a mirror
// tree), a key for each role in `out` ("index.pem", "files.pem", "news.pem", "offers.pem",
// owner-only) and key list 1 in `out`/keys; `rotate` puts a new key for the role into
// `newKey` (for the root, signed by the old and the new) and `revoke` takes the role's keys
// out, each writing the next key list into `lists`. Role keys are good for `days` days.
bool InitKeys(const std::string& rootFile, const std::string& out, int days, std::string* error);
bool RotateKey(const std::string& rootFile, const std::string& lists, TRole role, const std::string& newKey,
               int days, std::string* error);
bool RevokeKeys(const std::string& rootFile, const std::string& lists, TRole role, std::string* error);

// A new private key in `file`, owner-only; an existing file is never replaced: losing a key
// could leave every installation unable to take updates.
bool WritePrivateKey(const std::string& file, std::string* publicKey, std::string* error);

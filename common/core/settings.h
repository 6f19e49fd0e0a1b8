// Built-in passwords and keys, in one place. Each has the value the shipped files and
// the servers were made with; an operator can override any of them in a settings file
// of "name=value" lines (value "hex:..." for binary keys) kept owner-readable only.
#pragma once

#include <string>

struct TSecrets {
    std::string DatabaseUser;
    std::string DatabasePassword;
    std::string QuestionKey;           // 32 bytes: ordinary question records
    std::string RecordsKey;            // 21 control characters: the records file
    std::string StartupPassphrase;     // 4 lower-case letters: transport key before any conversation
    std::string AccountServerKey;      // 26 bytes
    std::string RoomServerKey;         // 26 bytes
    std::string IndexPassphraseSuffix; // update index: base name + this suffix
    std::string MirrorUser;            // HTTP mirrors, Basic authentication
    std::string MirrorPassword;
    std::string UpdateBase;  // where the update index is fetched, without a trailing "/"
    std::string NewsAddress; // the news text fetched before the index
    // 32 bytes: the Ed25519 root key the updater trusts first; it signs the key list that names
    // the keys of every published file. "ReleasePublicKey", its older name, sets it too.
    std::string RootPublicKey;
};

const char* const kSecretsFileName = "secrets.cfg";

TSecrets DefaultSecrets();
// The secrets in force: the defaults until LoadSecrets replaces some of them.
const TSecrets& Secrets();
// Reads overrides from the file; a missing file keeps the defaults and is no error.
// Returns false, naming the file and line in `error`, when the file or a line of it cannot
// be read; nothing is changed then.
bool LoadSecrets(const std::string& fileName, std::string* error = nullptr);
// True when others than the owner may read or change the file: it should be owner-only.
bool SecretsOpenToOthers(const std::string& fileName);

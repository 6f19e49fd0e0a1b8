// Signed update archives: every archive the publisher writes is served with the raw 64-byte
// Ed25519 signature of its bytes beside it (its name + ".sig"); the updater opens no archive
// whose signature does not check against the release key.
#pragma once
#include <string>

constexpr const char* kSignatureSuffix = ".sig";

// A new key pair: the private key as PEM, the public key as its 32 raw bytes.
bool GenerateSigningKey(std::string* privatePem, std::string* publicKey);
// The 64-byte signature of the data under a PEM private key; empty, with the reason in
// `error`, when the key cannot be read.
std::string SignBytes(const std::string& privatePem, const std::string& data, std::string* error = nullptr);
// The data's signature checks against the 32-byte public key.
bool VerifyBytes(const std::string& publicKey, const std::string& data, const std::string& signature);
// The file's signature, read from `signatureFile`, checks against the public key.
bool VerifyFileSignature(const std::string& file, const std::string& signatureFile,
                         const std::string& publicKey);

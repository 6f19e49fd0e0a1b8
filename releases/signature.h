// Ed25519 through OpenSSL: the keys, the signatures and their checks that the signed
// statements (statement.h) are made of.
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
// The 32-byte public key of a PEM private key; empty when it is not an Ed25519 key.
std::string PublicKeyOfPem(const std::string& privatePem);

// Ed25519 signatures of update archives: the published vectors, the openssl command line as
// an independent signer and verifier both ways, and every way a signature must fail.
#include "signature.h"

#include "cipher.h"
#include "filebytes.h"
#include "tools/openssl_reference.h"
#include "tools/process.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A raw 32-byte private key as the PEM (PKCS#8) that SignBytes reads.
std::string PemOfSeed(const std::string& seed) {
    const std::string der = FromHex("302e020100300506032b657004220420") + seed;
    return "-----BEGIN PRIVATE KEY-----\n" + Base64Encode(der) + "\n-----END PRIVATE KEY-----\n";
}

ProcessResult Openssl(std::vector<std::string> args) {
    args.insert(args.begin(), OPENSSL_PROGRAM);
    return RunProcess(args);
}

class Signatures : public testing::Test {
  protected:
    void SetUp() override {
        root = fs::path(testing::TempDir()) / ("signature-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    // The raw public key of a PEM private key file, as openssl derives it: the last 32 bytes
    // of its SubjectPublicKeyInfo.
    std::string OpensslPublicKey(const fs::path& privateKey) {
        const ProcessResult der = Openssl({"pkey", "-in", privateKey.string(), "-pubout", "-outform", "DER"});
        EXPECT_EQ(der.exitCode, 0) << der.err;
        return der.out.size() >= 32 ? der.out.substr(der.out.size() - 32) : std::string();
    }
    fs::path root;
};

} // namespace

TEST_F(Signatures, ThePublishedVectorsSignAndVerify) {
    // The first two test vectors of RFC 8032, section 7.1.
    const struct {
        const char *seed, *publicKey, *message, *signature;
    } vectors[] = {
        {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
         "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
         "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25"
         "bf5f"
         "0595bbe24655141438e7a100b"},
        {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
         "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
         "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387"
         "b2eae"
         "b4302aeeb00d291612bb0c00"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.publicKey);
        const std::string message = FromHex(v.message);
        std::string error;
        EXPECT_EQ(HexOf(SignBytes(PemOfSeed(FromHex(v.seed)), message, &error)), v.signature) << error;
        EXPECT_TRUE(VerifyBytes(FromHex(v.publicKey), message, FromHex(v.signature)));
    }
}

TEST_F(Signatures, OurKeysAndOpensslsAgreeBothWays) {
    std::string pem, publicKey;
    ASSERT_TRUE(GenerateSigningKey(&pem, &publicKey));
    ASSERT_EQ(publicKey.size(), 32u);
    const fs::path ours = root / "ours.pem", data = root / "data.bin", signature = root / "data.sig";
    WriteAll(ours, pem);
    EXPECT_EQ(HexOf(OpensslPublicKey(ours)), HexOf(publicKey));
    std::string bytes(100000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7919 >> 3);
    WriteAll(data, bytes);

    // Ours signs, openssl verifies: the archive and a tampered copy.
    WriteAll(signature, SignBytes(pem, bytes));
    const ProcessResult verified = Openssl({"pkeyutl", "-verify", "-inkey", ours.string(), "-rawin", "-in",
                                            data.string(), "-sigfile", signature.string()});
    EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
    std::string tampered = bytes;
    tampered[5000] ^= 1;
    WriteAll(root / "tampered.bin", tampered);
    EXPECT_NE(Openssl({"pkeyutl", "-verify", "-inkey", ours.string(), "-rawin", "-in",
                       (root / "tampered.bin").string(), "-sigfile", signature.string()})
                  .exitCode,
              0);

    // Openssl makes a key and signs; ours verifies and, Ed25519 being deterministic, signs alike.
    const fs::path theirs = root / "theirs.pem", theirSignature = root / "theirs.sig";
    ASSERT_EQ(Openssl({"genpkey", "-algorithm", "ed25519", "-out", theirs.string()}).exitCode, 0);
    const ProcessResult signedByThem = Openssl({"pkeyutl", "-sign", "-inkey", theirs.string(), "-rawin",
                                                "-in", data.string(), "-out", theirSignature.string()});
    ASSERT_EQ(signedByThem.exitCode, 0) << signedByThem.err;
    const std::string theirPublicKey = OpensslPublicKey(theirs);
    EXPECT_TRUE(VerifyBytes(theirPublicKey, bytes, ReadAll(theirSignature)));
    EXPECT_TRUE(VerifyFileSignature(data.string(), theirSignature.string(), theirPublicKey));
    EXPECT_EQ(HexOf(SignBytes(ReadAll(theirs), bytes)), HexOf(ReadAll(theirSignature)));
    EXPECT_FALSE(VerifyBytes(publicKey, bytes, ReadAll(theirSignature)));
}

TEST_F(Signatures, AnythingButTheRightSignatureOfTheRightBytesFails) {
    std::string pem, publicKey, otherPem, otherKey;
    ASSERT_TRUE(GenerateSigningKey(&pem, &publicKey));
    ASSERT_TRUE(GenerateSigningKey(&otherPem, &otherKey));
    EXPECT_NE(publicKey, otherKey);
    const std::string data = "upquibo101_102.vpx bytes";
    const std::string signature = SignBytes(pem, data);
    ASSERT_EQ(signature.size(), 64u);
    ASSERT_TRUE(VerifyBytes(publicKey, data, signature));

    const auto flipped = [](std::string s, size_t at) {
        s[at] ^= 0x01;
        return s;
    };
    const struct {
        const char* what;
        std::string publicKey, data, signature;
    } cases[] = {
        {"a flipped data byte", publicKey, flipped(data, 3), signature},
        {"one byte more of data", publicKey, data + '\0', signature},
        {"no data", publicKey, "", signature},
        {"another key", otherKey, data, signature},
        {"a flipped signature byte", publicKey, data, flipped(signature, 40)},
        {"a short signature", publicKey, data, signature.substr(0, 63)},
        {"a long signature", publicKey, data, signature + '\0'},
        {"no signature", publicKey, data, ""},
        {"a short key", publicKey.substr(0, 31), data, signature},
        {"no key", "", data, signature},
        {"the signature as hex", publicKey, data, HexOf(signature)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(VerifyBytes(c.publicKey, c.data, c.signature)) << c.what;
}

TEST_F(Signatures, OnlyAnEd25519PrivateKeySigns) {
    const fs::path ec = root / "ec.pem", ed = root / "ed.pem", edPublic = root / "ed.pub.pem";
    ASSERT_EQ(
        Openssl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", ec.string()})
            .exitCode,
        0);
    ASSERT_EQ(Openssl({"genpkey", "-algorithm", "ed25519", "-out", ed.string()}).exitCode, 0);
    ASSERT_EQ(Openssl({"pkey", "-in", ed.string(), "-pubout", "-out", edPublic.string()}).exitCode, 0);
    const std::string good = ReadAll(ed);
    const struct {
        const char* what;
        std::string pem;
    } cases[] = {
        {"an EC key", ReadAll(ec)},
        {"an Ed25519 public key", ReadAll(edPublic)},
        {"a cut key", good.substr(0, good.size() / 2)},
        {"text", "not a key"},
        {"nothing", ""},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(SignBytes(c.pem, "data", &error), "") << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    EXPECT_EQ(SignBytes(good, "data").size(), 64u);
}

TEST_F(Signatures, AFileSignatureNeedsBothFilesWhole) {
    std::string pem, publicKey;
    ASSERT_TRUE(GenerateSigningKey(&pem, &publicKey));
    const fs::path archive = root / "quibo.ufx", signature = root / "quibo.ufx.sig";
    WriteAll(archive, "index archive");
    WriteAll(signature, SignBytes(pem, "index archive"));
    EXPECT_TRUE(VerifyFileSignature(archive.string(), signature.string(), publicKey));

    fs::create_directory(root / "folder");
    WriteAll(root / "with-newline.sig", ReadAll(signature) + "\n");
    const struct {
        const char* what;
        fs::path archive, signature;
    } cases[] = {
        {"no signature file", archive, root / "missing.sig"},
        {"no archive", root / "missing", signature},
        {"a folder for the archive", root / "folder", signature},
        {"a line break after the signature", archive, root / "with-newline.sig"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(VerifyFileSignature(c.archive.string(), c.signature.string(), publicKey)) << c.what;
}

// Ed25519 signatures of update archives: the published vectors, the openssl command line as
// an independent signer and verifier both ways, and every way a signature must fail.
#include "signature.h"
#include "statement.h"
#include "text.h"

#include "cipher.h"
#include "filebytes.h"
#include "tools/openssl_reference.h"
#include "tools/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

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
    EXPECT_EQ(HexOf(PublicKeyOfPem(ReadAll(theirs))), HexOf(theirPublicKey));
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

// A signed statement vouches for one kind, name, release, step, installation and package of
// one set of bytes, signed by a key the list gives that kind's role, good on the day.
TEST_F(Signatures, AStatementVouchesOnlyForWhatItSays) {
    std::map<TRole, std::string> pems;
    TKeyList keys;
    keys.Version = 3;
    for (TRole role : {TRole::Root, TRole::Index, TRole::Files, TRole::Offers}) {
        std::string publicKey;
        ASSERT_TRUE(GenerateSigningKey(&pems[role], &publicKey));
        if (role == TRole::Root)
            keys.Roots.push_back(publicKey);
        else
            keys.Keys.push_back({role, publicKey, "2030-01-31"});
    }
    const std::string data = "packlist bytes", today = "2030-01-31";
    const TStatement statement = StatementOf(
        {.Kind = TKind::PackList, .Name = "upquibo101_102.vpx", .Release = 102, .From = "101"}, data);
    const std::string good = SignStatement(statement, {pems[TRole::Files]});
    const TExpected expected{TKind::PackList, "upquibo101_102.vpx", 102, "101"};
    ASSERT_TRUE(VerifySigned(keys, today, expected, BytesIdOf(data), good));
    EXPECT_EQ(ReadStatement(good)->From, "101");

    const auto with = [](TExpected e, const std::function<void(TExpected&)>& change) {
        change(e);
        return e;
    };
    const auto edit = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct {
        const char* what;
        TExpected expected;
        std::string data, signatureFile, today;
    } cases[] = {
        {"another kind", with(expected, [](auto& e) { e.Kind = TKind::File; }), data, good, today},
        {"another name", with(expected, [](auto& e) { e.Name = "upquibo100_102.vpx"; }), data, good, today},
        {"another release", with(expected, [](auto& e) { e.Release = 103; }), data, good, today},
        {"another step", with(expected, [](auto& e) { e.From = "100"; }), data, good, today},
        {"other bytes", expected, data + "x", good, today},
        {"the day after the key's last", expected, data, good, "2030-02-01"},
        {"signed by a key of another role", expected, data, SignStatement(statement, {pems[TRole::Index]}),
         today},
        {"signed by the root", expected, data, SignStatement(statement, {pems[TRole::Root]}), today},
        {"a statement changed after signing", expected, data, edit("release=102", "release=0102"), today},
        {"a field added", expected, data, edit("size=", "serial=1\nsize="), today},
        {"a field twice", expected, data, edit("size=", "from=101\nsize="), today},
        {"another header", expected, data, edit("statement 1", "statement 2"), today},
        {"no signature", expected, data, good.substr(0, good.find("signature=")), today},
        {"a cut signature", expected, data, good.substr(0, good.size() - 3), today},
        {"a signature in capitals", expected, data,
         good.substr(0, good.size() - 20) + AsciiUpper(good.substr(good.size() - 20)), today},
        {"a line after the signatures", expected, data, good + "trailer\n", today},
        {"too long", expected, data, good + std::string(kSignatureFileCap, '\n'), today},
        {"nothing", expected, data, "", today},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(VerifySigned(keys, c.today, c.expected, BytesIdOf(c.data), c.signatureFile, &why))
            << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

// A key list follows the one before only when it is the next version and both the old roots
// and its own sign it; its text is read whole or not at all.
TEST_F(Signatures, AKeyListFollowsOnlyFromItsRoots) {
    std::string oldRoot, oldPublic, newRoot, newPublic, other, otherPublic;
    ASSERT_TRUE(GenerateSigningKey(&oldRoot, &oldPublic));
    ASSERT_TRUE(GenerateSigningKey(&newRoot, &newPublic));
    ASSERT_TRUE(GenerateSigningKey(&other, &otherPublic));
    TKeyList one = ShippedKeyList(oldPublic);
    one.Version = 1;
    one.Keys = {{TRole::Index, otherPublic, "2030-01-01"}};
    const auto listFile = [](const TKeyList& list, const std::vector<std::string>& signers) {
        const std::string text = WriteKeyList(list);
        return std::pair{text, SignStatement(StatementOf({.Kind = TKind::Keys,
                                                          .Name = KeyListName(list.Version),
                                                          .Release = list.Version},
                                                         text),
                                             signers)};
    };
    const TKeyList shipped = ShippedKeyList(oldPublic);
    const auto [text1, sig1] = listFile(one, {oldRoot});
    const auto first = VerifyNextKeyList(shipped, text1, sig1);
    ASSERT_TRUE(first);
    EXPECT_EQ(WriteKeyList(*first), text1);

    TKeyList rotated = one;
    rotated.Version = 2;
    rotated.Roots = {newPublic};
    TKeyList skipped = one;
    skipped.Version = 3;
    const struct {
        const char* what;
        std::pair<std::string, std::string> file;
        bool follows;
    } cases[] = {
        {"a new root, signed by the old and the new", listFile(rotated, {oldRoot, newRoot}), true},
        {"a new root, signed by the old alone", listFile(rotated, {oldRoot}), false},
        {"a new root, signed by the new alone", listFile(rotated, {newRoot}), false},
        {"signed by a role key", listFile(rotated, {other}), false},
        {"a version skipped", listFile(skipped, {oldRoot}), false},
        {"the same version again", listFile(one, {oldRoot}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VerifyNextKeyList(*first, c.file.first, c.file.second).has_value(), c.follows) << c.what;

    const std::string header =
        "quibo key list\nversion=1\nindex-days=60\nroot=" + HexText(oldPublic, false) + "\n";
    for (const std::string& text : std::vector<std::string>{
             header + "boss=" + HexText(otherPublic, false) + " 2030-01-01\n",
             header + "index=" + HexText(otherPublic, false) + " 2030-02-30\n",
             header + "index=" + HexText(otherPublic, false) + "\n",
             header + "root=" + HexText(otherPublic, false) + " 2030-01-01\n",
             header + "index=abc 2030-01-01\n",
             "quibo key list\nversion=0\nindex-days=60\nroot=" + HexText(oldPublic, false),
             "quibo key list\nindex-days=60\nversion=1\nroot=" + HexText(oldPublic, false),
             "quibo key list\nversion=1\nindex-days=60\n", ""})
        EXPECT_FALSE(ReadKeyList(text)) << text;
    EXPECT_TRUE(ReadKeyList(header));
}

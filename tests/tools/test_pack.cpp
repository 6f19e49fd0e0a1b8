// quibo-pack run as a real process (QUIBO_PACK is its path) on real standard input and output.
#include "cipher.h"
#include "text.h"
#include "tools/openssl_reference.h"
#include "tools/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace {

ProcessResult Pack(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), QUIBO_PACK);
    return RunProcess(args, input);
}

std::string RandomBytes(std::mt19937& random, size_t size) {
    std::string bytes(size, '\0');
    for (auto& b : bytes)
        b = static_cast<char>(random());
    return bytes;
}

// Prints the result on failure, so a broken case shows what the tool said.
testing::AssertionResult Succeeded(const ProcessResult& r) {
    if (r.exitCode == 0 && r.err.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "exit " << r.exitCode << ", stderr: " << r.err;
}

TEST(QuiboPack, EveryPairRoundTripsExactBytes) {
    std::mt19937 random(7);
    const struct {
        std::string name, keyOption, input;
    } cases[] = {
        {"empty input", "--key=6b6579", ""},
        {"text ending in a line break", "--key=6B6579", "linha 1\nlinha 2\n"},
        {"binary key and text", "--key=" + HexOf(RandomBytes(random, 16)), RandomBytes(random, 1000)},
        {"NUL key", "--key=00", std::string(3, '\0')},
        {"ends in blanks and CR", "--key=414243", "texto \r\n\t "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [there, back] : {std::pair{"encrypt", "decrypt"}, std::pair{"seal", "open"}}) {
            SCOPED_TRACE(there);
            const ProcessResult text = Pack({there, c.keyOption}, c.input);
            ASSERT_TRUE(Succeeded(text));
            ASSERT_FALSE(text.out.empty());
            EXPECT_EQ(text.out.back(), '\n');
            // Base64 arriving with a line break, CR LF or trailing blanks still reads.
            const std::string bare = text.out.substr(0, text.out.size() - 1);
            for (const std::string& ending :
                 {std::string(), std::string("\n"), std::string("\r\n"), std::string(" \t\r\n\n")}) {
                const ProcessResult plain = Pack({back, c.keyOption}, bare + ending);
                ASSERT_TRUE(Succeeded(plain));
                EXPECT_EQ(plain.out, c.input);
            }
        }
    }
}

TEST(QuiboPack, OutputMatchesTheLibraryAndTheOpensslCommandLine) {
    std::mt19937 random(11);
    const std::string key = RandomBytes(random, 20), text = RandomBytes(random, 257);
    const std::string keyOption = "--key=" + HexOf(key);
    TPakAES aes;
    aes.SetKey(key);

    const ProcessResult encrypted = Pack({"encrypt", "--key", HexOf(key)}, text);
    ASSERT_TRUE(Succeeded(encrypted));
    EXPECT_EQ(encrypted.out, OpensslEncryptText(key, text) + "\n");

    const ProcessResult sealed = Pack({"seal", keyOption}, text);
    ASSERT_TRUE(Succeeded(sealed));
    const std::string frame = PackLength(static_cast<uint16_t>(text.size())) + text + MD5Raw(text);
    EXPECT_EQ(sealed.out, OpensslEncryptText(key, frame) + "\n");
    EXPECT_EQ(sealed.out, aes.SealText(text) + "\n");

    const ProcessResult digest = Pack({"md5hex"}, text);
    ASSERT_TRUE(Succeeded(digest));
    std::string expected = HexOf(Checked({OPENSSL_PROGRAM, "dgst", "-md5", "-binary"}, text));
    std::transform(expected.begin(), expected.end(), expected.begin(), ::toupper);
    EXPECT_EQ(digest.out, expected + "\n");
}

TEST(QuiboPack, MisuseAndBadInputFailWithOneLine) {
    TPakAES keyNul;
    keyNul.SetKey(std::string(1, '\0'));
    const std::string sealedUnderOther = keyNul.SealText("payload") + "\n";
    ASSERT_EQ(keyNul.OpenSealed(sealedUnderOther), "payload");
    const struct {
        std::vector<std::string> args;
        std::string input;
        int exitCode;
        std::string message;
    } cases[] = {
        {{}, "", 2, "no command"},
        {{"frobnicate"}, "", 2, "unknown command 'frobnicate'"},
        {{"two\nlines"}, "", 2, "unknown command 'two?lines'"},
        {{"encrypt"}, "x", 2, "missing --key"},
        {{"seal", "--key"}, "x", 2, "--key needs a value"},
        {{"decrypt", "--key", ""}, "", 2, "--key is empty"},
        {{"open", "--key=abc"}, "", 2, "odd number of hex digits"},
        {{"encrypt", "--key=0g"}, "x", 2, "'g' at position 2, which is not a hex digit"},
        {{"encrypt", "--key=00", "--key=01"}, "x", 2, "--key given twice"},
        {{"encrypt", "--key=00", "--verbose"}, "x", 2, "unknown option '--verbose'"},
        {{"seal", "--key=00", "file.txt"}, "x", 2, "unexpected argument 'file.txt'"},
        {{"md5hex", "--key=00"}, "x", 2, "unknown option '--key=00'"},
        {{"decrypt", "--key=00"}, "Zm!v\n", 1, "not Base64"},
        {{"decrypt", "--key=00"}, "Zm9vY", 1, "not Base64"},
        {{"open", "--key=00"}, "Zm9v Zm9v", 1, "not Base64"},
        {{"open", "--key=01"}, sealedUnderOther, 1, "does not open under this key"},
        {{"open", "--key=00"}, "", 1, "does not open under this key"},
        {{"open", "--key=00"}, Base64Encode("not a sealed frame"), 1, "does not open under this key"},
        {{"seal", "--key=00"}, std::string(65536, 'x'), 1, "65536 bytes is too long to seal"},
    };
    for (const auto& c : cases) {
        std::string command;
        for (const auto& a : c.args)
            command += " " + a;
        SCOPED_TRACE("quibo-pack" + command);
        const ProcessResult r = Pack(c.args, c.input);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("quibo-pack: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.back(), '\n');
        if (c.exitCode == 2) {
            EXPECT_NE(r.err.find("usage: quibo-pack"), std::string::npos) << r.err;
        }
    }
}

TEST(QuiboPack, HelpListsTheCommands) {
    const ProcessResult help = Pack({"--help"});
    ASSERT_TRUE(Succeeded(help));
    EXPECT_NE(help.out.find("usage: quibo-pack <command>"), std::string::npos);
    for (const char* name : {"encrypt", "decrypt", "seal", "open", "md5hex"})
        EXPECT_NE(help.out.find(std::string("\n  ") + name + " "), std::string::npos) << name;

    for (const auto& args :
         {std::vector<std::string>{"seal", "--help"}, std::vector<std::string>{"help", "seal"}}) {
        const ProcessResult one = Pack(args);
        ASSERT_TRUE(Succeeded(one));
        EXPECT_NE(one.out.find("usage: quibo-pack seal --key HEX"), std::string::npos) << one.out;
    }
}

} // namespace

// The envelope cipher and digests: published vectors for MD5 and Base64, the sealed frame byte
// for byte, tampering, and EncryptText against the openssl command line.
#include "cipher.h"
#include "text.h"
#include "tools/openssl_reference.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace {

// Fills a string of `size` bytes with values drawn uniformly from [lowest, highest]. Because every
// caller seeds its generator with a fixed number, each run produces the same cases. Bytes are
// taken in call order, so which values a case gets depends on how many bytes were drawn before it.
std::string RandomBytes(std::mt19937& random, size_t size, int lowest = 0, int highest = 255) {
    std::uniform_int_distribution<int> byte(lowest, highest);
    std::string bytes(size, '\0');
    for (auto& b : bytes)
        b = static_cast<char>(byte(random));
    return bytes;
}

// Uses a fresh TPakAES keyed by SetKey, so each sealed text depends only on the key text and the
// payload.
std::string Sealed(const std::string& keyText, const std::string& payload) {
    TPakAES aes;
    aes.SetKey(keyText);
    return aes.SealText(payload);
}

// --- digests and Base64 --------------------------------------------------------------------

TEST(MD5, MatchesTheReferenceSuite) {
    // Digests are in uppercase hex. The last input is built with an explicit length, because a
    // plain literal would stop at the NUL and hash an empty string.
    const struct {
        std::string text, hex;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
        {std::string("\0\xFF", 2), "D07D34EFAC6328007AD67C7E0A985E00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text '" + c.text + "'");
        EXPECT_EQ(MD5Hex(c.text), c.hex);
        // MD5Raw must give the same 16 bytes that MD5Hex spells out. HexOf's output is uppercased
        // first, so the comparison holds whichever letter case HexOf uses.
        const std::string raw = MD5Raw(c.text);
        ASSERT_EQ(raw.size(), 16u);
        std::string upper = HexOf(raw);
        for (auto& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(upper, c.hex);
    }
}

TEST(Base64, EncodesAndDecodesTheReferenceVectors) {
    // Padding follows the length modulo 3: one byte ends in "==", two bytes in "=", three bytes in
    // nothing. The last case checks the two non-alphanumeric characters of the alphabet.
    const struct {
        std::string bytes, text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\0\0", 3), "AAAA"},
        {"\xFB\xFF\xBF", "+/+/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text '" + c.text + "'");
        EXPECT_EQ(Base64Encode(c.bytes), c.text);
        EXPECT_EQ(Base64Decode(c.text), c.bytes);
    }
}

// Decoding goes four characters at a time, and a trailing group shorter than four is dropped
// unread. For example, "Zm9vYg" decodes "Zm9v" to "foo" and discards "Yg". Padding is allowed
// inside each group, so "Zg==" in front still yields its one byte.
TEST(Base64, DecodesGroupByGroup) {
    const struct {
        std::string text, bytes, why;
    } cases[] = {
        {"Zm9vYg", "foo", "a final group of two characters is ignored"},
        {"Zm9vYmF", "foo", "a final group of three characters is ignored"},
        {"Zm9", "", "a lone short group gives nothing"},
        {"Zm9v!", "foo", "a short final group is not even looked at"},
        {"Zg==Zm9v", "ffoo", "each group carries its own padding"},
        {"Zh==", "f", "unused low bits are dropped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Base64Decode(c.text), c.bytes);
    }
}

// Text no encoder produces: Base64Decode and DecryptText raise, the sealed form reads as invalid.
TEST(Base64, RejectsForeignCharactersAndMisplacedPadding) {
    // The inputs are: foreign punctuation, a space or newline between groups, the '-' and '_'
    // variants, an embedded NUL, non-ASCII bytes, and '=' in positions where padding may not
    // stand.
    const std::string cases[] = {
        "Zm!v",       "Zm9v Zm9v", "Zm9v\nZm9v", "Zm9-", "Zm9_",     std::string("Zm\0v", 4),
        "\xC3\xA9YQ", "=m9v",      "Z=9v",       "Zm=v", "Zm9vZ===", "Zm9v====",
    };
    TPakAES aes;
    aes.SetKey("key");
    // The throwing calls must raise EConvertError. OpenSealed must report failure as an empty
    // string, and TryOpenSealed as an empty optional.
    for (const auto& text : cases) {
        SCOPED_TRACE("text '" + text + "'");
        EXPECT_THROW(Base64Decode(text), EConvertError);
        EXPECT_THROW(aes.DecryptText(text), EConvertError);
        EXPECT_EQ(aes.OpenSealed(text), "");
        EXPECT_FALSE(aes.TryOpenSealed(text).has_value());
    }
}

// --- EncryptText and DecryptText -------------------------------------------------------------

TEST(EncryptText, LengthAndPaddingFollowThePlainLength) {
    // The cipher adds no bytes, so the text is the Base64 of exactly `plain` bytes. That gives
    // 4·ceil(plain/3) characters with (3 − plain%3)%3 '=' signs; for example, 4 bytes give 8
    // characters ending in "==", and 384 bytes give 512 characters with none.
    const struct {
        size_t plain;
        size_t length;
        int padding;
    } cases[] = {{0, 0, 0}, {1, 4, 2}, {2, 4, 1}, {3, 4, 0}, {4, 8, 2}, {5, 8, 1}, {6, 8, 0}, {384, 512, 0}};
    std::mt19937 random(1);
    TPakAES aes;
    aes.SetKey("quibo");
    for (const auto& c : cases) {
        SCOPED_TRACE("plain length " + std::to_string(c.plain));
        const std::string plain = RandomBytes(random, c.plain);
        const std::string text = aes.EncryptText(plain);
        ASSERT_EQ(text.size(), c.length);
        // Counts the characters after the last non-'=' one. An empty text has no such character,
        // so the next line substitutes 0 for it.
        const size_t padding = text.size() - text.find_last_not_of('=') - 1;
        EXPECT_EQ(text.empty() ? 0 : padding, static_cast<size_t>(c.padding));
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        EXPECT_EQ(aes.DecryptText(text), plain);
    }
}

// The same key must give the same text from one object called twice and from two objects.
TEST(EncryptText, DependsOnlyOnTheKeyAndTheText) {
    const std::string plain = "Qual e a capital do Brasil?\tBrasilia";
    TPakAES first, second;
    first.SetKey("room key");
    second.SetKey("room key");
    const std::string text = first.EncryptText(plain);
    EXPECT_EQ(first.EncryptText(plain), text) << "no state carries over between calls";
    EXPECT_EQ(second.EncryptText(plain), text) << "the IV comes from the key alone";

    // A reused object given a new key must encrypt exactly as a fresh object with that key.
    // Otherwise some state from the old key would still be in use.
    second.SetKey("other key");
    const std::string other = second.EncryptText(plain);
    EXPECT_NE(other, text);
    TPakAES fresh;
    fresh.SetKey("other key");
    EXPECT_EQ(fresh.EncryptText(plain), other) << "SetKey switches keys completely";
    // Decrypting under the wrong key still returns bytes instead of throwing, so only a sealed
    // frame's digest can detect a wrong key.
    EXPECT_NE(second.DecryptText(text), plain) << "another key reads garbage, without an error";
}

// --- sealed frames ---------------------------------------------------------------------------

TEST(SealText, FrameIsLengthPayloadAndDigest) {
    std::mt19937 random(2);
    const struct {
        std::string name, payload;
    } cases[] = {
        {"empty", ""},
        {"one byte", "c"},
        {"message", std::string("2\t\x22", 3)},
        {"high bytes and NULs", RandomBytes(random, 300)},
        {"longest", RandomBytes(random, 65535)},
    };
    TPakAES aes;
    aes.SetKey("127.0.0.1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sealed = aes.SealText(c.payload);
        // The frame is the 2-byte length from PackLength, then the payload, then its 16-byte raw
        // MD5. EncryptText of that frame must equal SealText byte for byte.
        const std::string frame =
            PackLength(static_cast<uint16_t>(c.payload.size())) + c.payload + MD5Raw(c.payload);
        EXPECT_EQ(aes.DecryptText(sealed), frame);
        EXPECT_EQ(sealed, aes.EncryptText(frame));
        EXPECT_EQ(aes.OpenSealed(sealed), c.payload);
        const auto opened = aes.TryOpenSealed(sealed);
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(*opened, c.payload);
    }
    // An empty payload leaves 2 + 16 = 18 bytes, which is six 3-byte groups and so 24 characters.
    EXPECT_EQ(aes.SealText("").size(), 24u) << "18 bytes of frame";
}

// The length field holds 16 bits, so 65535 bytes is the largest payload that can be sealed.
// Anything longer yields an empty string instead of a frame.
TEST(SealText, RefusesPayloadsOf65536BytesOrMore) {
    TPakAES aes;
    aes.SetKey("key");
    for (size_t size : {size_t{65536}, size_t{65537}, size_t{200000}}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(aes.SealText(std::string(size, 'x')), "");
    }
}

// The frame is decrypted and re-encrypted with bytes appended. Opening must still succeed, because
// only the length, the payload and the tag that follows it are read.
TEST(OpenSealed, IgnoresBytesAfterTheTag) {
    TPakAES aes;
    aes.SetKey("key");
    for (const std::string& payload : {std::string(), std::string("payload")}) {
        const std::string frame = aes.DecryptText(aes.SealText(payload));
        for (const std::string& extra : {std::string("x"), std::string(40, '\0'), std::string("\xFF\xFE")}) {
            const std::string longer = aes.EncryptText(frame + extra);
            EXPECT_EQ(aes.OpenSealed(longer), payload);
            EXPECT_TRUE(aes.TryOpenSealed(longer).has_value());
        }
    }
}

TEST(OpenSealed, RejectsDamagedOrForeignTexts) {
    // A 12-byte payload makes a frame of 2 + 12 + 16 = 30 bytes. That is ten full groups, so 40
    // characters with no padding.
    const std::string key = "room key", payload = "abcdefghijkl"; // 30-byte frame: 40 characters, no padding
    const std::string sealed = Sealed(key, payload);
    ASSERT_EQ(sealed.size(), 40u);

    // Each text below must fail to open: the wrong key, truncation at the end or start, or a frame
    // that was Base64-encoded but never encrypted.
    std::vector<std::pair<std::string, std::string>> cases = {
        {"sealed under another key", Sealed("room kez", payload)},
        {"sealed under an empty key", Sealed("", payload)},
        {"empty", ""},
        {"last character cut (short group ignored)", sealed.substr(0, 39)},
        {"last group cut", sealed.substr(0, 36)},
        {"only the first group", sealed.substr(0, 4)},
        {"first group cut", sealed.substr(4)},
        {"not encrypted", Base64Encode(PackLength(12) + payload + MD5Raw(payload))},
    };
    // Every position is swapped to 'A', or to 'B' where it already was 'A', so each text differs
    // from `sealed` in exactly one character. With no padding, all six bits of every character
    // belong to the frame, so each swap changes the decrypted bytes.
    for (size_t at = 0; at < sealed.size(); ++at) {
        std::string changed = sealed;
        changed[at] = changed[at] == 'A' ? 'B' : 'A';
        cases.emplace_back("character " + std::to_string(at) + " changed", changed);
    }

    TPakAES aes;
    aes.SetKey(key);
    // Shows the intact text opens, so the failures below come from the damage alone.
    ASSERT_EQ(aes.OpenSealed(sealed), payload);
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(aes.OpenSealed(text), "");
        EXPECT_FALSE(aes.TryOpenSealed(text).has_value());
    }
}

// --- against the openssl command line ----------------------------------------------------------

struct CrossCase {
    std::string name;
    std::string key;
    std::string plain;
};
// Lets gtest print a failing parameter by its case name instead of dumping its bytes.
void PrintTo(const CrossCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixed seed and the left-to-right order of the braced list fix each case's bytes. Inserting a
// case changes the data of every case after it.
std::vector<CrossCase> CrossCases() {
    std::mt19937 random(0x5EED);
    return {
        {"empty_text", RandomBytes(random, 12, 32, 126), ""},
        {"one_byte", RandomBytes(random, 8, 32, 126), RandomBytes(random, 1)},
        {"two_bytes", RandomBytes(random, 16, 32, 126), RandomBytes(random, 2)},
        {"one_block", RandomBytes(random, 32, '0', 'F'), RandomBytes(random, 16, 32, 126)},
        {"empty_key", "", RandomBytes(random, 17)},
        {"high_bytes", RandomBytes(random, 10, 0x80, 0xFF), RandomBytes(random, 100, 0x80, 0xFF)},
        {"nuls", std::string(5, '\0'), std::string(33, '\0')},
        {"binary_key_and_text", RandomBytes(random, 24), RandomBytes(random, 384)},
        {"long_key", RandomBytes(random, 300), RandomBytes(random, 1000)},
        {"every_byte_value", RandomBytes(random, 7),
         [] {
             // Holds each byte value from 0 to 255 once, in ascending order.
             std::string all(256, '\0');
             for (int i = 0; i < 256; ++i)
                 all[i] = static_cast<char>(i);
             return all;
         }()},
    };
}

class AgainstOpenssl : public testing::TestWithParam<CrossCase> {};

TEST_P(AgainstOpenssl, EncryptTextMatchesAndDecryptsBack) {
    const auto& c = GetParam();
    // The expected text comes from the openssl helper. EncryptText must reproduce it exactly, and
    // DecryptText must turn it back into the plain bytes.
    const std::string expected = OpensslEncryptText(c.key, c.plain);
    TPakAES aes;
    aes.SetKey(c.key);
    EXPECT_EQ(aes.EncryptText(c.plain), expected);
    EXPECT_EQ(aes.DecryptText(expected), c.plain);
}

// Each case name becomes the test's name suffix, which is why the names use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, AgainstOpenssl, testing::ValuesIn(CrossCases()),
                         [](const auto& info) { return info.param.name; });

} // namespace

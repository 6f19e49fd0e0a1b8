// Frames and the message catalogue: exact bytes, a stream in pieces, and hostile input,
// which is the normal case for a server.
#include "catalogue.h"
#include "frame.h"
#include "text.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Encoding failure is recorded as a non-fatal expectation and turns into an empty string, so the
// test goes on and fails later on sizes or frame counts instead of stopping here.
std::string Frame(const TPakAES& cipher, uint8_t code, const std::string& body) {
    const auto frame = EncodeFrame(cipher, code, body);
    EXPECT_TRUE(frame.has_value());
    return frame.value_or("");
}

} // namespace

TEST(Frames, TheLengthPrefixThenTheSealedPayload) {
    TPakAES cipher;
    cipher.SetKey("room key");
    const std::string frame = Frame(cipher, 50, "c\tR");
    ASSERT_GE(frame.size(), 2u);
    // The two-byte prefix is big-endian, high byte first: a 300-byte payload would be prefixed
    // 0x01 0x2C. It counts only the sealed payload, not the prefix itself.
    const size_t length = static_cast<unsigned char>(frame[0]) << 8 | static_cast<unsigned char>(frame[1]);
    EXPECT_EQ(length, frame.size() - 2);
    // Opening the payload gives the code byte followed by the body, so code 50 comes back as the
    // character 0x32 in front of "c\tR".
    EXPECT_EQ(cipher.OpenSealed(frame.substr(2)), std::string("\x32") + "c\tR");
}

TEST(Frames, AStreamInAnyPiecesGivesTheFramesInOrder) {
    TPakAES cipher;
    cipher.SetKey("room key");
    const std::string stream =
        Frame(cipher, 49, "c\tQual?\ta\tb\tc\td") + Frame(cipher, 3, "") + Frame(cipher, 9, "Ana\tol\xe1");
    // The piece sizes are the whole stream at once, then 1, 2 and 7 bytes, which split prefixes
    // and payloads at many offsets. After each Feed the inner loop drains every complete frame,
    // because one piece may finish several frames or none.
    for (const size_t piece : {stream.size(), size_t{1}, size_t{2}, size_t{7}}) {
        TFrameReader reader;
        std::vector<TFrame> frames;
        for (size_t at = 0; at < stream.size(); at += piece) {
            reader.Feed(stream.substr(at, piece));
            TFrame frame;
            while (reader.Next(cipher, &frame) == TFrameReader::TStatus::Frame)
                frames.push_back(frame);
        }
        ASSERT_EQ(frames.size(), 3u) << piece;
        EXPECT_EQ(frames[0].code, 49);
        EXPECT_EQ(frames[1].code, 3);
        EXPECT_EQ(frames[1].body, ""); // the code byte alone
        EXPECT_EQ(frames[2].body, "Ana\tol\xe1");
        // Once the last frame is taken, no partial bytes may remain in the reader.
        EXPECT_EQ(reader.Buffered(), 0u);
    }
}

TEST(Frames, AFrameThatDoesNotOpenIsConsumedAndTheNextOneReads) {
    TPakAES room;
    room.SetKey("room key");
    TFrameReader reader;
    TPakAES other;
    other.SetKey("another key");
    // The stream holds three frames: one sealed under another key, a well-formed 4-byte frame
    // whose payload is not sealed text at all, and a good one. Each bad frame must be consumed
    // whole so that the reader stays aligned on the next prefix.
    reader.Feed(Frame(other, 8, "c\tx\ty") +
                std::string("\x00\x04"
                            "AAAA",
                            6) +
                Frame(room, 9, "ok"));
    TFrame frame;
    EXPECT_EQ(reader.Next(room, &frame), TFrameReader::TStatus::Unopened);
    EXPECT_EQ(reader.Next(room, &frame), TFrameReader::TStatus::Unopened); // not a sealed text at all
    ASSERT_EQ(reader.Next(room, &frame), TFrameReader::TStatus::Frame);
    EXPECT_EQ(frame.body, "ok");
    // An empty buffer reports NeedMore rather than an error.
    EXPECT_EQ(reader.Next(room, &frame), TFrameReader::TStatus::NeedMore);
}

TEST(Frames, ANegativeLengthBreaksTheStreamForGood) {
    TPakAES room;
    room.SetKey("room key");
    TFrameReader reader;
    // Read as a signed 16-bit length, 0xFFFE is -2. The valid frame after it must never be
    // reached.
    reader.Feed(std::string("\xff\xfe", 2) + Frame(room, 9, "after"));
    TFrame frame;
    EXPECT_EQ(reader.Next(room, &frame), TFrameReader::TStatus::BadLength);
    // The reader does not resynchronise after a bad length: the same status comes back on every
    // call.
    EXPECT_EQ(reader.Next(room, &frame), TFrameReader::TStatus::BadLength);
}

TEST(Frames, TheLargestPayloadFitsAndOneMoreByteDoesNot) {
    TPakAES room;
    room.SetKey("room key");
    // A body one byte under kMaxPayload, plus the code byte, is the largest accepted. Its frame is
    // pinned at 32764 payload bytes after the prefix.
    const std::string body(kMaxPayload - 1, 'x');
    const std::string frame = Frame(room, 9, body);
    EXPECT_EQ(frame.size(), 2u + 32764u);
    TFrameReader reader;
    reader.Feed(frame);
    TFrame read;
    ASSERT_EQ(reader.Next(room, &read), TFrameReader::TStatus::Frame);
    EXPECT_EQ(read.body, body);
    // One more body byte makes EncodeFrame refuse, returning no value rather than a truncated
    // frame.
    EXPECT_FALSE(EncodeFrame(room, 9, body + "x").has_value());
}

TEST(Catalogue, OneEntryPerMessageAndTheClientSendsOnlyItsCodes) {
    std::set<int> sent;
    std::set<std::string> names;
    // Names must be unique, Spec(id) must return the catalogue's own entry (address equality, not
    // a copy), and only ToServer codes are gathered.
    for (const auto& spec : Catalogue()) {
        EXPECT_TRUE(names.insert(spec.name).second) << spec.name;
        EXPECT_EQ(&Spec(spec.id), &spec);
        if (spec.direction == TDirection::ToServer) sent.insert(spec.code);
    }
    EXPECT_EQ(sent, (std::set<int>{1, 4, 5, 8, 10, 20, 22, 24, 26, 28, 32, 40, 50, 54, 56}));
    // Every code that maps to a notice must map back to that spec's code. The one exception is
    // 255, which is mapped to ServerDown.
    for (int code = 0; code < 256; ++code) {
        const auto id = NoticeByCode(static_cast<uint8_t>(code));
        if (id) {
            EXPECT_TRUE(Spec(*id).code == code || (code == 255 && *id == TMessageId::ServerDown)) << code;
        }
    }
    EXPECT_EQ(NoticeByCode(255), TMessageId::ServerDown);
    EXPECT_EQ(NoticeByCode(49), TMessageId::QuestionNotice);
    EXPECT_FALSE(NoticeByCode(50).has_value()); // a request, never a notice
}

TEST(Catalogue, BodiesByteForByte) {
    const struct {
        TMessage message;
        std::string body;
    } cases[] = {
        {{TMessageId::AnswerRequest, {std::string("c"), int64_t{99}}, {}}, "c\t\x83"},
        {{TMessageId::AnswerRequest, {std::string("c"), int64_t{50}}, {}}, "c\tR"},
        {{TMessageId::LifelineRequest, {std::string("c"), std::string("e")}, {}}, "c\te"},
        {{TMessageId::JoinRoomRequest, {std::string("c"), int64_t{12}, std::string()}, {}}, "c\t12\t"},
        {{TMessageId::PlayerInfo,
          {std::string("c"), int64_t{2}, int64_t{1000}, std::string("Ana"), int64_t{1}, int64_t{0}},
          {}},
         "c\t\"\t\x2a\x20\tAna\t!\t "},
        {{TMessageId::RoundResults, {std::string("c")}, {{int64_t{7}, int64_t{50000}, int64_t{11}}}},
         "c\t'\t%\x20\x20\t+"},
        {{TMessageId::RoomList, {std::string("c")}, {}}, "c"},
    };
    // Each case is built and compared byte for byte, then read back strictly and compared field by
    // field. A failed build shows its error in angle brackets instead of a body.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(BuildBody(c.message, &error).value_or("<" + error + ">"), c.body)
            << Spec(c.message.id).name;
        // The field kind in the catalogue decides whether a number goes out as a single character
        // or as decimal text, as "R" and "12" show. The round trip checks that reading inverts
        // building.
        const auto back = ReadBody(c.message.id, c.body, true, &error);
        ASSERT_TRUE(back.has_value()) << error;
        EXPECT_EQ(back->fields, c.message.fields) << Spec(c.message.id).name;
        EXPECT_EQ(back->groups, c.message.groups) << Spec(c.message.id).name;
    }
}

TEST(Catalogue, RepeatedGroupsAndFreeData) {
    // The fields after LoginReply's fixed ones form one repeated group of host, port, room name
    // and number.
    const auto login =
        ReadBody(TMessageId::LoginReply,
                 "\xc7\tBem-vindo\tAna\t!\t01/01/2026\t \t\tlocalhost\t7771\tSala Principal\t'", false);
    ASSERT_TRUE(login.has_value());
    // Marker returns a char, so it is cast to unsigned char before being compared with the status
    // constant.
    EXPECT_EQ(static_cast<unsigned char>(login->Marker(0)), kStatusOk);
    ASSERT_EQ(login->groups.size(), 1u);
    EXPECT_EQ(login->groups[0], (std::vector<TValue>{std::string("localhost"), int64_t{7771},
                                                     std::string("Sala Principal"), int64_t{7}}));
    const auto cards = ReadBody(TMessageId::LifelineResult, "f\tc\t2\t1\t3", false);
    ASSERT_TRUE(cards.has_value());
    EXPECT_EQ(cards->Marker(0), 'f');
    // Each repeated value after the marker is a group of its own, kept as text rather than as a
    // number.
    ASSERT_EQ(cards->groups.size(), 3u); // the card value and the two answers to blank
    EXPECT_EQ(std::get<std::string>(cards->groups[2][0]), "3");
    const auto catalogue = ReadBody(TMessageId::PackageCatalogue, "\"\t1)Pacote B\xe1sico\r\n2)Outro", true);
    ASSERT_TRUE(catalogue.has_value());
    EXPECT_EQ(catalogue->Number(0), 2);
    // The last field is free data: the line break inside it survives as part of the text.
    EXPECT_EQ(catalogue->Text(1), "1)Pacote B\xe1sico\r\n2)Outro");
}

TEST(Catalogue, AnOptionalFieldAtTheEndMayBeLeftOut) {
    // StartState's reason came later: only a refusal carries it, and a reader without it sees
    // it empty.
    std::string error;
    // Leaving out the trailing optional reason builds just the marker.
    EXPECT_EQ(BuildBody({TMessageId::StartState, {std::string("c")}, {}}, &error).value_or(error), "c");
    EXPECT_EQ(
        BuildBody({TMessageId::StartState, {std::string(1, kStartRefused), std::string("Nem todos")}, {}},
                  &error)
            .value_or(error),
        "r\tNem todos");
    // With no fields at all the build fails: only the trailing optional field may be omitted.
    EXPECT_FALSE(BuildBody({TMessageId::StartState, {}, {}}, &error).has_value());
    // Strict and lenient reads both pad the missing reason with an empty string.
    for (const bool strict : {false, true}) {
        const auto routine = ReadBody(TMessageId::StartState, "n", strict, &error);
        ASSERT_TRUE(routine.has_value()) << error;
        EXPECT_EQ(routine->fields, (std::vector<TValue>{std::string("n"), std::string()}));
    }
    const auto refused = ReadBody(TMessageId::StartState, "r\tNem todos", false);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->Marker(0), kStartRefused);
    EXPECT_EQ(refused->Text(1), "Nem todos");
}

TEST(Catalogue, HostileBodiesAreErrorValues) {
    const struct {
        TMessageId id;
        std::string body;
        bool strict;
        const char* says;
    } cases[] = {
        {TMessageId::PlayerInfo, "c\t)\t!\tAna\t \t ", false, "slot 9 is outside 1-8"},
        {TMessageId::PlayerInfo, "c\t \t!\tAna\t \t ", false, "slot 0 is outside 1-8"},
        {TMessageId::CreateRoomRequest, "c\tSala\tdois\t", true, "field \"limit\""},
        {TMessageId::CreateRoomRequest, "c\tSala\t99999999999\t", true, "field \"limit\""},
        {TMessageId::AnswerRequest, "c\t\x90", true, "field \"choice\""},
        {TMessageId::AnswerRequest, "c", true, "field \"choice\" is missing"},
        {TMessageId::ChatRequest, "x\tAna\toi", true, "\"c\" is expected"},
        {TMessageId::KickRequest, "", true, "is missing"},
    };
    // Errors are matched by substring, so a message may say more than the listed phrase but must
    // contain it.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ReadBody(c.id, c.body, c.strict, &error).has_value()) << Spec(c.id).name;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    // Without strictness a missing field reads as empty or 0, as the client reads notices.
    const auto partial = ReadBody(TMessageId::QuestionNotice, "c\tQual?", false);
    ASSERT_TRUE(partial.has_value());
    EXPECT_EQ(partial->Text(2), "");
    EXPECT_EQ(partial->Number(8), 0);

    std::string error;
    const struct {
        TMessage message;
        const char* says;
    } unbuildable[] = {
        {{TMessageId::ChatRequest, {std::string("c"), std::string("Ana"), std::string("a\tb")}, {}}, "TAB"},
        {{TMessageId::KickRequest, {std::string("c"), int64_t{-1}}, {}}, "negative"},
        {{TMessageId::PlayerInfo,
          {std::string("c"), int64_t{9}, int64_t{1}, std::string("A"), int64_t{0}, int64_t{0}},
          {}},
         "slot"},
        {{TMessageId::LoginRequest,
          {std::string("A"), std::string("t"), std::string("abc"), std::string(32, 'F'), std::string("k")},
          {}},
         "digest"},
        {{TMessageId::KickRequest, {std::string("c")}, {}}, "2 fields, 1 given"},
    };
    // Each build must be refused with the named reason. A TAB in text would split the field, and a
    // negative number, slot 9, a bad digest and too few fields are all rejected.
    for (const auto& c : unbuildable) {
        EXPECT_FALSE(BuildBody(c.message, &error).has_value()) << Spec(c.message.id).name;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

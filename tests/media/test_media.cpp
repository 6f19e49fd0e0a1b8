// The media check: the build's program folder, installed the way a player gets it, holds every
// file the media manifests (media/<kind>/manifest.txt) list, under the name the programs ask
// for, and each file is what it claims: sounds that are heard and do not clip, pictures of
// their size, films the player can open. Beside it, the desktop's icon of the game, drawn
// for the Debian package and kept out of the program folder.
//
// A manifest line is a program-folder name and its expected properties, separated by blanks:
//   images/main.jpg 800x600      sfx/certa01.wav wav      videos/tvnet.avi 640x480 mgxv
// Blank lines and "#" comments are ignored.
#include "gamesession.h"
#include "online.h"
#include "platform.h"
#include "tools/process.h"

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <vorbis/vorbisfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Sounds: louder than this RMS (about -40 dBFS) is more than silence.
constexpr double kSilenceRms = 0.01;
// Films: how long a film may play, in seconds.
constexpr double kShortestFilm = 3.0;
constexpr double kLongestFilm = 8.0;

struct Entry {
    std::string where; // manifest file and line, for the messages
    std::string name;  // as the programs ask for it
    std::vector<std::string> properties;
};

struct Size {
    int width = 0, height = 0;
};

const std::regex& SizePattern() {
    static const std::regex size(R"((\d+)x(\d+))");
    return size;
}

std::optional<Size> SizeOf(const std::vector<std::string>& properties) {
    for (const auto& p : properties) {
        std::smatch m;
        if (std::regex_match(p, m, SizePattern())) return Size{std::stoi(m[1]), std::stoi(m[2])};
    }
    return std::nullopt;
}

std::vector<Entry> ReadManifest(const fs::path& file) {
    std::vector<Entry> entries;
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        Entry entry;
        if (!(words >> entry.name)) continue;
        for (std::string word; words >> word;)
            entry.properties.push_back(word);
        entry.where = file.parent_path().filename().string() + "/" + file.filename().string() + ":" +
                      std::to_string(number);
        entries.push_back(entry);
    }
    return entries;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// What a check found: a problem (empty when the file is fine) and what was measured.
struct Verdict {
    std::string problem;
    std::string measured;
};

// The first line a program wrote, enough to say what went wrong.
std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

std::string Format(double value, int decimals) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(decimals) << value;
    return out.str();
}

// Loudness of decoded samples in [-1, 1].
struct Level {
    double peak = 0, sumSquares = 0;
    uint64_t samples = 0;
    void Add(double s) {
        peak = std::max(peak, std::fabs(s));
        sumSquares += s * s;
        ++samples;
    }
    double Rms() const { return samples ? std::sqrt(sumSquares / samples) : 0; }
};

// fullScale: the largest magnitude a sample can hold; reaching it counts as clipping.
Verdict JudgeLevel(const Level& level, double seconds, double fullScale) {
    Verdict v;
    v.measured = Format(seconds, 2) + " s, peak " + Format(level.peak, 3) + ", rms " + Format(level.Rms(), 3);
    if (level.samples == 0 || seconds <= 0)
        v.problem = "no samples";
    else if (level.peak >= fullScale)
        v.problem = "reaches full scale (clipped)";
    else if (level.Rms() < kSilenceRms)
        v.problem = "too quiet: rms " + Format(level.Rms(), 4) + " is below " + Format(kSilenceRms, 2);
    return v;
}

uint32_t Le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const unsigned char* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// A RIFF/WAVE file with integer PCM (8 to 32 bits) or 32-bit float samples.
Verdict CheckWav(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return {"not a RIFF/WAVE file", {}};

    uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    uint32_t rate = 0;
    const unsigned char* samples = nullptr;
    size_t sampleBytes = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const size_t size = Le32(data + at + 4);
        const size_t body = at + 8;
        if (size > bytes.size() - body) return {"chunk \"" + id + "\" runs past the end of the file", {}};
        if (id == "fmt ") {
            if (size < 16) return {"fmt chunk too short", {}};
            format = Le16(data + body);
            channels = Le16(data + body + 2);
            rate = Le32(data + body + 4);
            blockAlign = Le16(data + body + 12);
            bits = Le16(data + body + 14);
            if (format == 0xFFFE && size >= 26) format = Le16(data + body + 24); // extensible: its subformat
        } else if (id == "data") {
            samples = data + body;
            sampleBytes = size;
        }
        at = body + size + (size & 1);
    }
    if (!format) return {"no fmt chunk", {}};
    if (!samples) return {"no data chunk", {}};
    const bool isInteger = format == 1 && bits >= 8 && bits <= 32 && bits % 8 == 0;
    const bool isFloat = format == 3 && bits == 32;
    if (!isInteger && !isFloat)
        return {"unsupported sample format " + std::to_string(format) + "/" + std::to_string(bits), {}};
    const unsigned width = bits / 8;
    if (channels == 0 || rate == 0 || blockAlign != channels * width) return {"inconsistent fmt chunk", {}};
    if (sampleBytes % blockAlign != 0) return {"data chunk is not whole frames", {}};

    Level level;
    const double scale = std::ldexp(1.0, bits - 1);
    for (size_t i = 0; i + width <= sampleBytes; i += width) {
        const unsigned char* p = samples + i;
        if (isFloat) {
            float f;
            std::memcpy(&f, p, 4);
            level.Add(f);
        } else if (bits == 8) {
            level.Add((p[0] - 128) / scale);
        } else {
            uint32_t raw = 0;
            for (unsigned b = 0; b < width; ++b)
                raw |= uint32_t(p[b]) << (8 * b);
            raw <<= 32 - bits; // sign-extend through the top bit
            level.Add(double(int32_t(raw) >> (32 - bits)) / scale);
        }
    }
    // The largest integer code is one step below 1.0; a sample there has hit the rail.
    const double fullScale = isFloat ? 1.0 : (scale - 1) / scale;
    Verdict v = JudgeLevel(level, double(sampleBytes / blockAlign) / rate, fullScale);
    v.measured = std::to_string(rate) + " Hz " + std::to_string(channels) + " ch " + std::to_string(bits) +
                 " bit, " + v.measured;
    return v;
}

Verdict CheckOgg(const fs::path& file) {
    OggVorbis_File vf;
    if (ov_fopen(file.c_str(), &vf) != 0) return {"libvorbisfile cannot open it as Ogg Vorbis", {}};
    const vorbis_info* info = ov_info(&vf, -1);
    const double seconds = ov_time_total(&vf, -1);
    Level level;
    std::string problem;
    for (int section = 0;;) {
        float** pcm = nullptr;
        const long got = ov_read_float(&vf, &pcm, 4096, &section);
        if (got == 0) break;
        if (got < 0) {
            problem = "decoding failed (" + std::to_string(got) + ")";
            break;
        }
        const int channels = ov_info(&vf, section)->channels;
        for (int c = 0; c < channels; ++c)
            for (long i = 0; i < got; ++i)
                level.Add(pcm[c][i]);
    }
    const std::string header = std::to_string(info->rate) + " Hz " + std::to_string(info->channels) + " ch, ";
    ov_clear(&vf);
    Verdict v = JudgeLevel(level, seconds, 1.0);
    v.measured = header + v.measured;
    if (!problem.empty()) v.problem = problem;
    return v;
}

Verdict CheckPicture(const fs::path& file, const Entry& entry) {
    const auto size = SizeOf(entry.properties);
    if (!size) return {"the manifest gives no size", {}};
    const QImage image(QString::fromStdString(file.string()));
    if (image.isNull()) return {"QImage cannot load it", {}};
    Verdict v;
    v.measured = std::to_string(image.width()) + "x" + std::to_string(image.height());
    if (image.width() != size->width || image.height() != size->height) {
        v.problem = "size " + v.measured + ", the manifest says " + std::to_string(size->width) + "x" +
                    std::to_string(size->height);
        return v;
    }
    // A picture of one flat colour is a placeholder, not a drawing.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = pixels.pixel(0, 0);
    bool varies = false;
    for (int y = 0; y < pixels.height() && !varies; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        varies = std::any_of(line, line + pixels.width(), [&](QRgb p) { return p != first; });
    }
    if (!varies) v.problem = "one flat colour";
    return v;
}

Verdict CheckFilm(const fs::path& file, const Entry& entry) {
    const auto size = SizeOf(entry.properties);
    std::string tag;
    for (const auto& p : entry.properties)
        if (!std::regex_match(p, SizePattern())) tag = p;
    if (!size || tag.empty()) return {"the manifest gives no size or no codec tag", {}};

    const ProcessResult probe = RunProcess({FFPROBE_PROGRAM, "-v", "error", "-print_format", "json",
                                            "-show_format", "-show_streams", file.string()});
    if (probe.exitCode != 0) return {"ffprobe cannot open it: " + FirstLine(probe.err), {}};
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(probe.out)).object();
    std::optional<QJsonObject> video, audio;
    for (const auto& s : root["streams"].toArray()) {
        const QJsonObject stream = s.toObject();
        const QString type = stream["codec_type"].toString();
        if (type == "video" && !video) video = stream;
        if (type == "audio" && !audio) audio = stream;
    }
    const double seconds = root["format"].toObject()["duration"].toString().toDouble();
    Verdict v;
    if (!video) return {"no picture stream", {}};
    const std::string gotTag = video->value("codec_tag_string").toString().toStdString();
    const int width = video->value("width").toInt(), height = video->value("height").toInt();
    v.measured = std::to_string(width) + "x" + std::to_string(height) + " " + gotTag + ", " +
                 (audio ? "sound " + audio->value("codec_name").toString().toStdString() : "no sound") +
                 ", " + Format(seconds, 2) + " s";
    if (width != size->width || height != size->height)
        v.problem = "picture is " + std::to_string(width) + "x" + std::to_string(height) +
                    ", the manifest says " + std::to_string(size->width) + "x" + std::to_string(size->height);
    else if (Lower(gotTag) != Lower(tag))
        v.problem = "codec tag \"" + gotTag + "\", the manifest says \"" + tag + "\"";
    else if (!audio)
        v.problem = "no sound track";
    else if (!(seconds >= kShortestFilm && seconds <= kLongestFilm))
        v.problem = "plays " + Format(seconds, 2) + " s, not " + Format(kShortestFilm, 0) + " to " +
                    Format(kLongestFilm, 0) + " s";
    if (!v.problem.empty()) return v;

    // The tag names our registration of the MPEG-4 Part 2 decoder: with it, every frame and the
    // sound must decode cleanly, the way the client plays them.
    const ProcessResult decode = RunProcess(
        {FFMPEG_PROGRAM, "-nostdin", "-v", "error", "-c:v", "mpeg4", "-i", file.string(), "-f", "null", "-"});
    if (decode.exitCode != 0 || !decode.err.empty())
        v.problem = "does not decode as MPEG-4 Part 2: " + FirstLine(decode.err);
    return v;
}

Verdict Check(const fs::path& file, const Entry& entry) {
    const std::string extension = Lower(fs::path(entry.name).extension().string());
    if (extension == ".wav") return CheckWav(file);
    if (extension == ".ogg") return CheckOgg(file);
    if (extension == ".jpg" || extension == ".jpeg" || extension == ".png" || extension == ".bmp" ||
        extension == ".gif")
        return CheckPicture(file, entry);
    if (extension == ".avi") return CheckFilm(file, entry);
    return {"no check for \"" + extension + "\" files", {}};
}

class MediaKind : public testing::TestWithParam<const char*> {
  protected:
    // The program folder, installed once for all kinds.
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "quibo-media-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            installProblem = "cannot create a temporary folder";
            return;
        }
        folder = pattern;
        const ProcessResult install =
            RunProcess({CMAKE_PROGRAM, "--install", QUIBO_BINARY_DIR, "--prefix", folder.string()});
        installProblem = install.exitCode == 0 ? ""
                                               : "cmake --install failed (" +
                                                     std::to_string(install.exitCode) + "): " + install.err;
    }
    static void TearDownTestSuite() {
        if (!folder.empty()) fs::remove_all(folder);
    }

    static inline fs::path folder;
    static inline std::string installProblem = "not installed";
};

TEST_P(MediaKind, EveryListedFileIsInstalledAndSound) {
    ASSERT_TRUE(installProblem.empty()) << installProblem;
    const fs::path manifest = fs::path(QUIBO_SOURCE_DIR) / "media" / GetParam() / "manifest.txt";
    ASSERT_TRUE(fs::is_regular_file(manifest)) << "no manifest " << manifest;
    const std::vector<Entry> entries = ReadManifest(manifest);
    ASSERT_FALSE(entries.empty()) << manifest << " lists no file";

    // The table of files, then one failure naming every file that fails and why.
    std::cout << "[" << GetParam() << "] " << entries.size() << " files in " << folder.string() << "\n";
    std::string failures;
    for (const Entry& entry : entries) {
        const std::string resolved = ResolveIn(folder.string(), entry.name);
        Verdict v;
        if (resolved.empty() || !fs::is_regular_file(resolved))
            v.problem = "missing: no file answers to this name";
        else
            v = Check(resolved, entry);
        std::cout << "  " << std::left << std::setw(40) << entry.name
                  << (v.problem.empty() ? "ok    " : "FAILED") << "  " << v.measured << "\n";
        if (!v.problem.empty()) failures += "\n  " + entry.where + ": " + entry.name + ": " + v.problem;
    }
    EXPECT_TRUE(failures.empty()) << "files of " << GetParam() << " that fail:" << failures;
}

INSTANTIATE_TEST_SUITE_P(Manifests, MediaKind, testing::Values("pictures", "sounds", "music", "films"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// The desktop's icon: at each size the hicolor theme looks it up at, under the name the
// desktop entry gives, a rounded tile whose corners show the desktop behind it; and nowhere in
// the program folder, which the updater publishes file by file.
TEST(DesktopIcon, EverySizeIsThereUnderTheDesktopEntrysName) {
    std::ifstream entry(fs::path(QUIBO_SOURCE_DIR) / "packaging" / "br.com.quibo.Zanfar2006.desktop");
    std::string icon;
    for (std::string line; std::getline(entry, line);)
        if (line.rfind("Icon=", 0) == 0) icon = line.substr(5);
    ASSERT_FALSE(icon.empty()) << "the desktop entry names no icon";

    std::string failures;
    for (const int size : {48, 64, 128, 256}) {
        const std::string n = std::to_string(size);
        const fs::path file =
            fs::path(QUIBO_ICONS_DIR) / "hicolor" / (n + "x" + n) / "apps" / (icon + ".png");
        const QImage image(QString::fromStdString(file.string()));
        std::string problem;
        if (image.isNull())
            problem = "missing or not a picture";
        else if (image.width() != size || image.height() != size)
            problem = "drawn at " + std::to_string(image.width()) + "x" + std::to_string(image.height());
        else if (!image.hasAlphaChannel())
            problem = "no transparency";
        else {
            const int last = size - 1;
            for (const auto& [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}})
                if (qAlpha(image.pixel(x, y)) != 0) problem = "a corner is not clear";
            for (const auto& [x, y] :
                 {std::pair{size / 2, size / 2}, {size / 2, size / 8}, {size / 8, size / 2}})
                if (qAlpha(image.pixel(x, y)) != 255)
                    problem = "the tile has a hole at " + std::to_string(x) + "," + std::to_string(y);
        }
        std::cout << "  " << (problem.empty() ? "ok    " : "FAILED") << "  " << file.string() << "\n";
        if (!problem.empty()) failures += "\n  " + file.string() + ": " + problem;
    }
    EXPECT_TRUE(failures.empty()) << "icons that fail:" << failures;

    const fs::path programFolder = fs::path(QUIBO_BINARY_DIR) / "programfolder";
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(programFolder, ec); !ec && it != fs::end(it);
         it.increment(ec))
        EXPECT_NE(Lower(it->path().filename().string()), Lower(icon + ".png"))
            << it->path() << ": the desktop icon does not belong in the program folder";
}

} // namespace

// What the client plays after a question arrives and before its countdown starts fits the
// allowance the game server adds to the question's deadline: the last verdict's cue (with
// the pause after a right one), the announcement's screen coming up and the cue that speaks
// the question's value, for every value of the ladder and each of its cues.
TEST(Announcement, EveryVerdictAndValueCueFitsTheServersAllowance) {
    const fs::path sfx = fs::path(QUIBO_BINARY_DIR) / "programfolder" / "sfx";
    // The length of a 16-bit PCM cue; 0 when it cannot be read.
    const auto seconds = [&](const std::string& cue) {
        std::ifstream in(sfx / (cue + ".wav"), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        uint32_t rate = 0, blockAlign = 0, sampleBytes = 0;
        for (size_t at = 12; at + 8 <= bytes.size();
             at += 8 + Le32(data + at + 4) + (Le32(data + at + 4) & 1)) {
            if (bytes.compare(at, 4, "fmt ") == 0 && at + 24 <= bytes.size()) {
                rate = Le32(data + at + 12);
                blockAlign = Le16(data + at + 20);
            } else if (bytes.compare(at, 4, "data") == 0) {
                sampleBytes = Le32(data + at + 4);
            }
        }
        return rate && blockAlign ? double(sampleBytes / blockAlign) / rate : 0.0;
    };
    const auto in = [](std::chrono::milliseconds span) {
        return std::chrono::duration<double>(span).count();
    };
    const std::pair<const char*, double> verdicts[] = {{"certa01", 0.1}, {"certa02", 0.1}, {"errou", 0.0}};
    TGameSession ladder;
    std::string failures;
    for (int question = 1; question <= 16; ++question) {
        ladder.AdvanceLadder();
        const int32_t value = ladder.ValueRight;
        for (const std::string& cue : std::set<std::string>{ValueCue(value, false), ValueCue(value, true)}) {
            const double spoken = seconds(cue);
            if (spoken <= 0) failures += "\n  " + cue + ".wav cannot be read";
            for (const auto& [verdict, pause] : verdicts) {
                const double played = seconds(verdict) + pause + in(announce::kScreenUp) + spoken;
                const double allowed = in(AnnounceAllowance(value, false));
                std::cout << "  " << std::left << std::setw(10) << verdict << std::setw(10) << cue
                          << Format(played, 2) << " s of " << Format(allowed, 2) << " s\n";
                if (!(played <= allowed))
                    failures += "\n  " + std::string(verdict) + " then " + cue + ": " + Format(played, 2) +
                                " s, the server allows " + Format(allowed, 2) + " s";
            }
        }
    }
    EXPECT_TRUE(failures.empty()) << "announcements longer than the server's allowance:" << failures;
}

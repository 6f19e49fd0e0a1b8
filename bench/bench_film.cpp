// CPU spent decoding a 640x480 film and converting every picture to RGB32 through the
// client's film engine, against the ffmpeg command line decoding the same file.
#include "cine.h"
#include "filmplayer.h"
#include "platform.h"

#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/time.h>

#include <cstdio>
#include <string>

namespace {

// Converts a timeval to seconds: 2 s and 500000 µs gives 2.5.
double Seconds(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// User plus system CPU this process has used so far; callers take the difference of two readings.
double CpuSelf() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return Seconds(u.ru_utime) + Seconds(u.ru_stime);
}

// RUSAGE_CHILDREN counts only children that have ended and been waited for, so a reading taken
// after RunProgram can include that ffmpeg run.
double CpuChildren() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return Seconds(u.ru_utime) + Seconds(u.ru_stime);
}

} // namespace

int main() {
    QTemporaryDir dir;
    const std::string film = dir.path().toStdString() + "/bench.avi";
    // A 10 s clip at 25 pictures a second, 250 pictures, tagged with the fourcc registered below.
    if (!RunProgram({"ffmpeg",     "-nostdin", "-y",
                     "-loglevel",  "error",    "-f",
                     "lavfi",      "-i",       "testsrc2=size=640x480:rate=25,noise=alls=12:allf=t",
                     "-t",         "10",       "-c:v",
                     "mpeg4",      "-q:v",     "4",
                     "-vtag",      "mgxv",     "-strict",
                     "unofficial", film},
                    true, true)) {
        std::fprintf(stderr, "ffmpeg could not make the film\n");
        return 1;
    }

    // Registered before Open, matching the -vtag given to ffmpeg.
    InstallVideoHandler(FourCC("mgxv"));
    TFilmPlayer player;
    if (!player.Open(film)) {
        std::fprintf(stderr, "film engine: %s\n", player.Error().c_str());
        return 1;
    }
    // Best of three runs of each side, so a busy moment of the machine weighs less.
    double ours = 1e9, theirs = 1e9;
    int pictures = 0;
    for (int run = 0; run < 3; ++run) {
        const double before = CpuSelf();
        // Overwritten each run, so the last run's count is printed.
        pictures = player.DecodeAll();
        ours = std::min(ours, CpuSelf() - before);

        const double childBefore = CpuChildren();
        // The null muxer throws the output away, so only decoding is timed.
        RunProgram(
            {"ffmpeg", "-nostdin", "-loglevel", "error", "-c:v", "mpeg4", "-i", film, "-f", "null", "-"},
            true, true);
        theirs = std::min(theirs, CpuChildren() - childBefore);
    }
    // 1.2 s against 1.0 s gives 1.20, which still prints ok.
    const double ratio = ours / theirs;
    std::printf("pictures %d\n", pictures);
    std::printf("film-cpu-ours %.3f s\n", ours);
    std::printf("film-cpu-ffmpeg %.3f s\n", theirs);
    std::printf("ratio film-cpu-ours/ffmpeg %.2f goal<=1.20 %s\n", ratio, ratio <= 1.20 ? "ok" : "ABOVE");
    return 0;
}

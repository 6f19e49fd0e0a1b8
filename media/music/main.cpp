// quibo-music: renders one piece of the game's music to a 32-bit float WAV file, to be encoded
// to Ogg Vorbis by the build.
//   quibo-music NAME OUT.wav     render the piece
//   quibo-music --list           print the names of all pieces
//   quibo-music --stems NAME     print the level of each track of the piece (for mixing)
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "tracks.h"

namespace {

void printStems(const std::string& name) {
    const music::Song full = music::compose(name);
    auto measure = [](const music::Stereo& a, double& rms, double& peak) {
        double sum = 0.0;
        peak = 0.0;
        for (std::size_t k = 0; k < a.size(); ++k) {
            sum += a.l[k] * a.l[k] + a.r[k] * a.r[k];
            peak = std::max<double>(peak, std::max(std::fabs(a.l[k]), std::fabs(a.r[k])));
        }
        rms = std::sqrt(sum / (2.0 * a.size()));
    };
    double mixRms = 0.0, mixPeak = 0.0;
    measure(music::render(full, false), mixRms, mixPeak);
    const double gain = std::pow(10.0, -1.0 / 20.0) / mixPeak; // the gain the real render applies
    std::printf("%-16s rms %6.1f dBFS\n", "(whole mix)", 20.0 * std::log10(mixRms * gain));
    for (std::size_t i = 0; i < full.tracks.size(); ++i) {
        music::Song one = full;
        one.tracks.clear();
        one.tracks.push_back(full.tracks[i]);
        double rms = 0.0, peak = 0.0;
        measure(music::render(one, false), rms, peak);
        std::printf("%-16s notes %4zu  rms %6.1f dBFS  peak %6.1f dBFS\n", full.tracks[i].name.c_str(),
                    full.tracks[i].notes.size(), 20.0 * std::log10(rms * gain + 1e-12),
                    20.0 * std::log10(peak * gain + 1e-12));
    }
}

} // namespace

int main(int argc, char** argv) {
    try {
        const std::string first = argc > 1 ? argv[1] : "";
        if (first == "--list" && argc == 2) {
            for (const auto& n : music::trackNames())
                std::printf("%s\n", n.c_str());
            return 0;
        }
        if (first == "--stems" && argc == 3) {
            printStems(argv[2]);
            return 0;
        }
        if (argc != 3) {
            std::fprintf(stderr, "usage: quibo-music NAME OUT.wav | --list | --stems NAME\n");
            return 2;
        }
        const music::Stereo audio = music::render(music::compose(first));
        if (!music::writeWav(argv[2], audio)) {
            std::fprintf(stderr, "quibo-music: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quibo-music: %s\n", e.what());
        return 1;
    }
}

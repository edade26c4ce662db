/*
 * Mixes a short stereo test signal from plucks, drum hits and a chord, writes it as a 24-bit WAV
 * file, then passes that file to renderFile() once for each preset. The generators add into two
 * shared buffers, so sounds may overlap freely. One Noise object runs through the plucks and
 * drums, which makes the order of those calls part of the result: swapping two of them changes the
 * samples. The first failure ends the run with 1, a bad argument gives 2.
 */
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/commands.h"
#include "tools/render_command.h"
#include "tools/sound_file.h"

namespace plomir::tool {

namespace {

constexpr int kRate = 48000;
constexpr double kPi = 3.141592653589793;

// The order here sets the number in each output file name, and the text itself is handed to the
// renderer as the preset to use. The loop in demoCommand() counts to 8 on its own, so both sizes
// must change together.
const char* const kPresetNames[8] = {"LIQUID METAL",  "GLASS TEETH",    "RUBBER BASS",   "SPLINTER VOICE",
                                     "CRYSTAL BLOOM", "BROKEN CIRCUIT", "STEEL CHAMBER", "SOFT CHROME"};

// A small deterministic noise source, so every run writes the same input.
struct Noise {
    uint32_t state = 0x2545F491u;
    double next() {
        // Unsigned arithmetic wraps at 2^32 by definition, so the sequence is the same on every
        // platform.
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2^23 give 0 up to just under 2, and the subtraction moves
        // that to -1.0 up to just under 1.0. A shifted value of 0 gives -1.0, 8388608 gives 0.0.
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }
};

// Adds to what is already there, and drops frames past the end, so a sound may run over the end of
// the buffer. The length of left is the one tested, so right must be at least as long.
void addAt(std::vector<double>& left, std::vector<double>& right, size_t at, double l, double r) {
    if (at < left.size()) {
        left[at] += l;
        right[at] += r;
    }
}

// A plucked string: a noise burst circulating in a damped delay loop.
void pluck(std::vector<double>& left, std::vector<double>& right, double start, double freq, double gain, Noise& noise) {
    // Cut to whole samples: 48000 / 196 is 244.9 and becomes 244. freq must not exceed kRate,
    // since a period of 0 would leave nothing to take i modulo.
    const size_t period = static_cast<size_t>(kRate / freq);
    std::vector<double> loop(period);
    for (double& v : loop) v = noise.next();
    const size_t begin = static_cast<size_t>(start * kRate);
    double previous = 0.0;
    for (size_t i = 0; i < static_cast<size_t>(1.6 * kRate); ++i) {
        const size_t k = i % period;
        const double out = loop[k];
        // Each pass averages a sample with its neighbour, which wears down high tones faster than
        // low ones, and the factor 0.996 makes even the lowest fade. previous keeps the neighbour
        // as it was before damping, because its slot in the loop has already been overwritten.
        loop[k] = 0.996 * 0.5 * (out + previous);
        previous = out;
        addAt(left, right, begin + i, gain * out, gain * 0.8 * out);
    }
}

// A drum-like hit: a sine that falls in pitch plus a short noise burst.
void drum(std::vector<double>& left, std::vector<double>& right, double start, double gain, Noise& noise) {
    const size_t begin = static_cast<size_t>(start * kRate);
    double phase = 0.0;
    for (size_t i = 0; i < static_cast<size_t>(0.5 * kRate); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double freq = 55.0 + 110.0 * std::exp(-t * 30.0);
        // The phase is summed step by step because the pitch moves, from 165 Hz at the start to
        // about 60 Hz after 0.1 s. Computing sin(2 * pi * freq * t) from the current pitch would
        // bend the tone wrongly.
        phase += 2.0 * kPi * freq / kRate;
        const double body = std::sin(phase) * std::exp(-t * 9.0);
        // The noise fades much faster than the body: after 0.05 s it is down to about 0.05, the
        // body to about 0.64.
        const double snap = noise.next() * std::exp(-t * 60.0);
        addAt(left, right, begin + i, gain * (body + 0.5 * snap), gain * (body + 0.4 * snap));
    }
}

// A sustained minor chord with a soft attack and release.
void chord(std::vector<double>& left, std::vector<double>& right, double start, double length, double gain) {
    const double freqs[3] = {220.0, 261.63, 329.63};
    const size_t begin = static_cast<size_t>(start * kRate);
    const size_t frames = static_cast<size_t>(length * kRate);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Rises over the first 0.3 s and falls over the last 0.5 s. With a length of 3.0 it is 0.5
        // at t = 0.15, 1.0 in the middle and 0.5 again at t = 2.75.
        const double envelope = std::fmin(1.0, t / 0.3) * std::fmin(1.0, (length - t) / 0.5);
        double l = 0.0;
        double r = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double tone = std::sin(2.0 * kPi * freqs[k] * t) + 0.3 * std::sin(4.0 * kPi * freqs[k] * t);
            // The lowest note is weaker on the right and the highest weaker on the left, so the
            // two channels differ.
            l += tone * (k == 2 ? 0.6 : 1.0);
            r += tone * (k == 0 ? 0.6 : 1.0);
        }
        addAt(left, right, begin + i, gain * envelope * l, gain * envelope * r);
    }
}

bool writeInput(const std::string& path, std::string& error) {
    // The chord ends at 3.5 + 3.0 = 6.5 s, which leaves one second of silence in the 360000
    // frames.
    const size_t frames = static_cast<size_t>(7.5 * kRate);
    std::vector<double> left(frames, 0.0);
    std::vector<double> right(frames, 0.0);
    Noise noise;
    pluck(left, right, 0.1, 196.0, 0.5, noise);
    pluck(left, right, 0.6, 293.66, 0.4, noise);
    drum(left, right, 2.0, 0.55, noise);
    drum(left, right, 2.5, 0.4, noise);
    drum(left, right, 2.75, 0.45, noise);
    chord(left, right, 3.5, 3.0, 0.12);

    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    OutputFile file;
    if (!file.open(path, info, error)) return false;
    std::vector<double> interleaved(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        // Frame i takes slots 2i and 2i + 1. write() below is given the number of frames, not the
        // 720000 single samples.
        interleaved[2 * i] = left[i];
        interleaved[2 * i + 1] = right[i];
    }
    return file.write(interleaved.data(), static_cast<long long>(frames), error) && file.finish(error);
}

// Index 0 with "LIQUID METAL" gives "1-liquid-metal.wav". The letter arithmetic holds for A to Z
// and the space, so a preset name with digits or lower-case letters would need more cases.
std::string fileNameOf(int index, const char* preset) {
    std::string name = std::to_string(index + 1) + "-";
    for (const char* c = preset; *c; ++c) name += *c == ' ' ? '-' : static_cast<char>(*c - 'A' + 'a');
    return name + ".wav";
}

constexpr const char* kUsage =
    "usage: plomir demo [--out DIR] [--tail SECONDS] [--bundle PATH]\n"
    "\n"
    "Writes DIR/demo-input.wav (default DIR: out), a short synthesised input, and renders it\n"
    "through each of the eight material presets into DIR/1-liquid-metal.wav ...\n"
    "DIR/8-soft-chrome.wav, each with its tail as plomir render gives it. Every file takes its\n"
    "place only when complete.\n"
    "\n"
    "options:\n"
    "  --out DIR            where to write (default out)\n"
    "  --tail SECONDS       the longest tail instead of the plug-in's, 0 to 3600\n"
    "  --bundle PATH        the bundle to load (default: searched as in plomir help)\n";

}  // namespace

int demoCommand(int argc, char** argv) {
    std::string outDir = "out";
    std::string bundlePath;
    // Lies outside the 0 to 3600 that --tail takes, so it marks that no tail was given.
    double tailSeconds = -1.0;
    // The arguments start at index 0, without a program name. An option that needs a value but
    // comes last falls through to the unexpected argument message.
    for (int k = 0; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if ((arg == "--out" || arg == "--bundle") && k + 1 < argc) {
            (arg == "--out" ? outDir : bundlePath) = argv[++k];
        } else if (arg == "--tail" && k + 1 < argc) {
            if (!parseTailSeconds(argv[++k], tailSeconds)) {
                std::fprintf(stderr, "plomir demo: --tail wants seconds from 0 to 3600, got \"%s\"\n", argv[k]);
                return 2;
            }
        } else {
            std::fprintf(stderr, "plomir demo: unexpected argument \"%s\"\n\n%s", arg.c_str(), kUsage);
            return 2;
        }
    }
    // The result is not examined because a directory that already exists also makes mkdir fail.
    // Just the last level of the path is created.
    mkdir(outDir.c_str(), 0755);
    std::string error;
    const std::string input = outDir + "/demo-input.wav";
    if (!writeInput(input, error)) {
        std::fprintf(stderr, "plomir demo: %s\n", error.c_str());
        return 1;
    }
    std::printf("demo: input (plucked tones, drum hits, a sustained chord) in %s\n", input.c_str());
    for (int k = 0; k < 8; ++k) {
        // Options and report are new in each pass, so nothing carries over from the preset before.
        // Files finished before a failure stay where they are.
        RenderOptions options;
        options.input = input;
        options.output = outDir + "/" + fileNameOf(k, kPresetNames[k]);
        options.bundle = bundlePath;
        options.preset = kPresetNames[k];
        options.progress = false;
        options.tailSeconds = tailSeconds;
        RenderReport report;
        if (!renderFile(options, report, error)) {
            std::fprintf(stderr, "plomir demo: %s: %s\n", kPresetNames[k], error.c_str());
            return 1;
        }
        std::printf("demo: %-15s -> %s   (Damage %s, Strain %s, %s)\n", kPresetNames[k], options.output.c_str(),
                    report.damage.c_str(), report.strain.c_str(), report.tail.c_str());
    }
    return 0;
}

}  // namespace plomir::tool

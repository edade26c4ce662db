// Renders the engine's answer to a test signal into a stereo WAV file so the
// material can be heard ringing, cracking and healing.
//
//   plomir_engine_render out.wav [preset index or name] [impulse|pluck|noise|chord] [seconds] [rate]
//
// The signal is struck at 0 s and again every 2 s; between hits the cells heal.

#include <sndfile.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/material_engine.h"
#include "params/param_table.h"

namespace {

// Text that strtol consumes to its end counts as an index, and one out of range gives -1 without a
// try at the names. Anything else, such as "3x", goes on to the name search.
int findPreset(const char* text) {
  char* end = nullptr;
  const long index = std::strtol(text, &end, 10);
  if (end != text && *end == 0) return index >= 0 && index < plomir::kPresetCount ? static_cast<int>(index) : -1;
  for (int k = 0; k < plomir::kPresetCount; ++k) {
    const char* name = plomir::kMaterialPresets[k].name;
    // Only the typed text is raised to capitals, so a table name has to be in capitals to match:
    // "glass teeth" finds GLASS TEETH.
    size_t i = 0;
    while (name[i] && text[i] && std::toupper(static_cast<unsigned char>(text[i])) == name[i]) ++i;
    if (!name[i] && !text[i]) return k;
  }
  return -1;
}

// One hit of the test signal, t seconds after it was struck.
double hit(const char* kind, double t, double rate, unsigned& seed) {
  const double pi = 3.141592653589793;
  // The product is the frame number within the hit, up to rounding, so only frame 0 gets the 0.9.
  if (std::strcmp(kind, "impulse") == 0) return t * rate < 0.5 ? 0.9 : 0.0;
  if (std::strcmp(kind, "noise") == 0) {
    // The generator steps on every noise call, also after the 50 ms burst, so later hits continue
    // the sequence instead of starting it over. The top 24 bits of a 32-bit seed, over 2^23 and
    // less 1, lie in [-1, 1).
    seed = seed * 1664525u + 1013904223u;
    return t < 0.05 ? 0.7 * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0) : 0.0;
  }
  if (std::strcmp(kind, "pluck") == 0)
    return 0.5 * std::exp(-t / 0.3) * (std::sin(2 * pi * 220 * t) + 0.3 * std::sin(2 * pi * 440 * t));
  // main has turned away unknown kinds, so this is the chord. Three sines of at most 1 times 0.25
  // stay within 0.75.
  const double notes[] = {220.0, 261.63, 329.63};
  double sum = 0.0;
  for (double f : notes) sum += std::sin(2 * pi * f * t);
  return 0.25 * std::exp(-t / 1.2) * sum;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s out.wav [preset] [impulse|pluck|noise|chord] [seconds] [rate]\n", argv[0]);
    return 2;
  }
  const int preset = findPreset(argc > 2 ? argv[2] : "0");
  const char* kind = argc > 3 ? argv[3] : "pluck";
  const double seconds = argc > 4 ? std::atof(argv[4]) : 8.0;
  const double rate = argc > 5 ? std::atof(argv[5]) : 48000.0;
  const bool knownKind = !std::strcmp(kind, "impulse") || !std::strcmp(kind, "pluck") ||
                         !std::strcmp(kind, "noise") || !std::strcmp(kind, "chord");
  // The ranges are tested as negated conditions because NaN fails every comparison: "nan" as
  // seconds is refused here and never reaches the frame count.
  if (preset < 0 || !knownKind || !(seconds > 0.0 && seconds <= 600.0) || !(rate >= 8000.0 && rate <= 192000.0)) {
    std::fprintf(stderr, "unknown preset or signal, or seconds/rate out of range\n");
    return 2;
  }

  plomir::MaterialEngine* engine = plomir::createMaterialEngine();
  if (!engine) return 1;
  // Only the targets are written: setSampleRate copies them to the smoothed values, so it has to
  // come after this loop.
  for (int n = 0; n < 20; ++n) engine->target[n] = plomir::kMaterialPresets[preset].values[n];
  engine->shape = plomir::ShapeState{};
  plomir::setSampleRate(*engine, rate);

  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(argv[1], SFM_WRITE, &info);
  if (!file) {
    std::fprintf(stderr, "%s\n", sf_strerror(nullptr));
    plomir::destroyMaterialEngine(engine);
    return 1;
  }

  const long frames = static_cast<long>(seconds * rate);
  const long period = static_cast<long>(2.0 * rate);
  std::vector<float> block(2 * 4096);
  unsigned seed = 1;
  double peak = 0.0;
  double maxDamage = 0.0;
  for (long start = 0; start < frames; start += 4096) {
    const long count = frames - start < 4096 ? frames - start : 4096;
    for (long i = 0; i < count; ++i) {
      const long frame = start + i;
      // The modulo restarts the hit's clock: at 48000 Hz frame 96000 is t = 0 again.
      const double in = hit(kind, static_cast<double>(frame % period) / rate, rate, seed);
      const plomir::StereoSample out = plomir::processSample(*engine, in, in);
      block[2 * i] = static_cast<float>(out.left);
      block[2 * i + 1] = static_cast<float>(out.right);
      peak = std::fmax(peak, std::fmax(std::fabs(out.left), std::fabs(out.right)));
      maxDamage = std::fmax(maxDamage, engine->damage);
    }
    // The count is in frames, not floats, so a short last block writes just its own 2 * count
    // values.
    sf_writef_float(file, block.data(), count);
  }
  sf_close(file);
  std::printf("%s: %s, %s, %.1f s at %.0f Hz, peak %.4f, highest damage %.3f, final damage %.3f\n", argv[1],
              plomir::kMaterialPresets[preset].name, kind, seconds, rate, peak, maxDamage, engine->damage);
  plomir::destroyMaterialEngine(engine);
  return 0;
}

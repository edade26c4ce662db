#pragma once

// The audio a host feeds the soak, in stretches of one kind each: silence,
// sines, noise, clicks, signals far too hot, signals near the denormal range,
// and noise with the odd sample that an upstream plug-in broke (NaN, an
// infinity, a huge value).

#include <cmath>
#include <cstdint>
#include <limits>

#include "tests/processor/soak_rng.h"

namespace plomir::test {

class SignalSource {
 public:
  explicit SignalSource(uint64_t seed) : rng_(seed) {}

  // Writes frames samples of each of channels (1 or 2) channels.
  template <typename Sample>
  void fill(Sample* const* out, int32_t channels, int32_t frames, double sampleRate) {
    for (int32_t i = 0; i < frames; ++i) {
      if (--stretchLeft_ <= 0) nextStretch(sampleRate);
      for (int32_t ch = 0; ch < channels; ++ch) out[ch][i] = toSample<Sample>(sample(ch));
    }
  }

 private:
  // A value beyond the float range becomes an infinity of its sign, as a
  // host's own conversion would give it.
  template <typename Sample>
  static Sample toSample(double v) {
    if constexpr (sizeof(Sample) == 4) {
      if (v > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
      if (v < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    }
    return static_cast<Sample>(v);
  }

  enum Kind { kSilence, kSines, kNoise, kClicks, kHot, kTiny, kBroken, kKindCount };

  void nextStretch(double sampleRate) {
    stretchLeft_ = static_cast<int64_t>(rng_.uniform(0.05, 3.0) * sampleRate);
    kind_ = static_cast<Kind>(rng_.range(0, kKindCount - 1));
    amplitude_ = rng_.logUniform(1e-3, 1.0);
    if (kind_ == kHot) amplitude_ = rng_.uniform(0.9, 24.0);
    if (kind_ == kTiny) amplitude_ = rng_.logUniform(1e-42, 1e-20);
    for (int ch = 0; ch < 2; ++ch) step_[ch] = rng_.logUniform(20.0, 0.45 * sampleRate) / sampleRate;
    if (rng_.chance(0.5)) step_[1] = step_[0];
    clickEvery_ = rng_.range(1, 20000);
  }

  double sample(int32_t ch) {
    switch (kind_) {
      case kSilence:
        return 0.0;
      case kSines:
      case kHot:
      case kTiny: {
        phase_[ch] += step_[ch];
        phase_[ch] -= std::floor(phase_[ch]);
        return amplitude_ * std::sin(6.283185307179586 * phase_[ch]);
      }
      case kClicks:
        return rng_.range(0, clickEvery_) == 0 ? amplitude_ * (rng_.chance(0.5) ? 1.0 : -1.0) : 0.0;
      case kBroken:
        if (rng_.chance(0.001)) {
          static constexpr double kBad[] = {std::numeric_limits<double>::quiet_NaN(),
                                            std::numeric_limits<double>::infinity(),
                                            -std::numeric_limits<double>::infinity(), 1e301, -3e38, 1e30};
          return kBad[rng_.range(0, 5)];
        }
        [[fallthrough]];
      case kNoise:
      default:
        return amplitude_ * (2.0 * rng_.unit() - 1.0);
    }
  }

  SoakRng rng_;
  int64_t stretchLeft_ = 0;
  Kind kind_ = kSilence;
  double amplitude_ = 0.0;
  double phase_[2] = {0.0, 0.0};
  double step_[2] = {0.0, 0.0};
  int32_t clickEvery_ = 1;
};

}  // namespace plomir::test

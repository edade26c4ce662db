#pragma once

// The soak's random numbers: SplitMix64, so that one seed gives the same
// session on every machine and standard library (the standard distributions
// are not specified to the bit).

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace plomir::test {

struct SoakRng {
  uint64_t state;

  explicit SoakRng(uint64_t seed) : state(seed) {}

  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // [0, 1)
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
  // lo to hi inclusive.
  int32_t range(int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(next() % static_cast<uint64_t>(static_cast<int64_t>(hi) - lo + 1));
  }
  bool chance(double p) { return unit() < p; }
  // Spread evenly over the orders of magnitude between lo and hi (both > 0).
  double logUniform(double lo, double hi) { return lo * std::exp(std::log(hi / lo) * unit()); }
  // An independent stream for another part of the session.
  SoakRng split() { return SoakRng(next()); }
};

// The chance that an event of the given rate per second of audio falls within
// a block of the given length.
inline double chanceIn(double ratePerSecond, int32_t frames, double sampleRate) {
  const double p = ratePerSecond * static_cast<double>(frames) / sampleRate;
  return p < 1.0 ? p : 1.0;
}

}  // namespace plomir::test

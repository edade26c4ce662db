#pragma once

#include <cstdint>

namespace plomir {

// Left in lane 0, right in lane 1 of one SSE2 register. Both channels of the
// body run the same operations in the same order, so each lane computes
// exactly what the scalar expression would; only the instruction count halves.
typedef double StereoPair __attribute__((vector_size(16)));
typedef int64_t StereoMask __attribute__((vector_size(16)));

inline StereoPair pairAbs(StereoPair v) {
  return reinterpret_cast<StereoPair>(reinterpret_cast<StereoMask>(v) & 0x7FFFFFFFFFFFFFFF);
}

// Exactly +0 where the magnitude is below level; NaN is kept, as in the
// scalar comparison.
inline StereoPair pairFlushed(StereoPair v, double level) {
  const StereoMask small = pairAbs(v) < StereoPair{level, level};
  return reinterpret_cast<StereoPair>(reinterpret_cast<StereoMask>(v) & ~small);
}

// b where mask is set, else +0.
inline StereoPair pairMasked(StereoMask mask, StereoPair b) {
  return reinterpret_cast<StereoPair>(reinterpret_cast<StereoMask>(b) & mask);
}

}  // namespace plomir

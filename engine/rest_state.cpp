#include "engine/rest_state.h"

#include <bit>
#include <cstdint>

#include "engine/material_engine.h"

namespace plomir {

namespace {

inline uint64_t bitsOf(double x) { return std::bit_cast<uint64_t>(x); }

}  // namespace

bool silentFrames(const double (*in)[2], int count) {
  uint64_t any = 0;
  for (int k = 0; k < count; ++k) any |= bitsOf(in[k][0]) | bitsOf(in[k][1]);
  return any == 0;
}

bool bodyAtRest(const MaterialEngine& e) {
  if (e.dirtyFrames != 0) return false;
  // Bits, not values: a -0 state would not stay as it is.
  uint64_t any = 0;
  for (int k = 0; k < 8; ++k) any |= bitsOf(e.loopState[k][0]) | bitsOf(e.loopState[k][1]);
  for (int c = 0; c < 2; ++c) any |= bitsOf(e.dcState[c]) | bitsOf(e.dcInput[c]);
  return any == 0;
}

bool lowsAtRest(const MaterialEngine& e) {
  // The low part is the state times lowEnable, which the control update sets
  // to 0 or 1 and nothing changes before the next update; a signed zero low
  // part leaves the rest of the frame +0.
  return e.lowState[0] * e.lowEnable == 0.0 && e.lowState[1] * e.lowEnable == 0.0;
}

void noteLineWrites(MaterialEngine& e, __m128 written, int frames) {
  const __m128i bits = _mm_castps_si128(written);
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(bits, _mm_setzero_si128())) != 0xFFFF) {
    e.dirtyFrames = kLineLength;
  } else {
    e.dirtyFrames = e.dirtyFrames > frames ? e.dirtyFrames - frames : 0;
  }
}

}  // namespace plomir

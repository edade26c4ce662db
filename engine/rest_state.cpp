#include "engine/rest_state.h"

#include <bit>
#include <cstdint>

#include "engine/material_engine.h"
#include "engine/stereo_pair.h"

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

bool glidesHold(const MaterialEngine& e) {
  const StereoPair g = {e.delayGlide, e.delayGlide};
  StereoMask moved = {0, 0};
  for (int i = 0; i < 8; ++i) {
    const StereoPair d = loadPair(e.currentDelay[i]);
    const StereoPair next = (loadPair(e.targetDelay[i]) - d) * g + d;
    moved = moved | (reinterpret_cast<StereoMask>(next) ^ reinterpret_cast<StereoMask>(d));
  }
  const __m128i bits = reinterpret_cast<__m128i>(moved);
  return _mm_movemask_epi8(_mm_cmpeq_epi32(bits, _mm_setzero_si128())) == 0xFFFF;
}

// The delay glides of run frames. One named register per line: kept in an
// array, the glides went through memory and cost twice as much.
void glideDelays(MaterialEngine& e, int run) {
  const StereoPair g = {e.delayGlide, e.delayGlide};
  const StereoPair t0 = loadPair(e.targetDelay[0]), t1 = loadPair(e.targetDelay[1]);
  const StereoPair t2 = loadPair(e.targetDelay[2]), t3 = loadPair(e.targetDelay[3]);
  const StereoPair t4 = loadPair(e.targetDelay[4]), t5 = loadPair(e.targetDelay[5]);
  const StereoPair t6 = loadPair(e.targetDelay[6]), t7 = loadPair(e.targetDelay[7]);
  StereoPair d0 = loadPair(e.currentDelay[0]), d1 = loadPair(e.currentDelay[1]);
  StereoPair d2 = loadPair(e.currentDelay[2]), d3 = loadPair(e.currentDelay[3]);
  StereoPair d4 = loadPair(e.currentDelay[4]), d5 = loadPair(e.currentDelay[5]);
  StereoPair d6 = loadPair(e.currentDelay[6]), d7 = loadPair(e.currentDelay[7]);
  for (int j = 0; j < run; ++j) {
    d0 = (t0 - d0) * g + d0;
    d1 = (t1 - d1) * g + d1;
    d2 = (t2 - d2) * g + d2;
    d3 = (t3 - d3) * g + d3;
    d4 = (t4 - d4) * g + d4;
    d5 = (t5 - d5) * g + d5;
    d6 = (t6 - d6) * g + d6;
    d7 = (t7 - d7) * g + d7;
  }
  storePair(e.currentDelay[0], d0);
  storePair(e.currentDelay[1], d1);
  storePair(e.currentDelay[2], d2);
  storePair(e.currentDelay[3], d3);
  storePair(e.currentDelay[4], d4);
  storePair(e.currentDelay[5], d5);
  storePair(e.currentDelay[6], d6);
  storePair(e.currentDelay[7], d7);
}

}  // namespace plomir

#include "engine/delay_glides.h"

#include <immintrin.h>

#include "engine/material_engine.h"
#include "engine/stereo_pair.h"

namespace plomir {

namespace {

// The 16 glides are 16 chains of a subtraction, a multiplication and an
// addition per frame. In two lanes they keep both adders of a core busy and
// cost more than the chains' latency; four or eight lanes leave room for the
// rest of a resting frame. The operations are the same IEEE operations in
// every width (no fused multiply-add in any: contraction is off), so every
// width gives the same bits.
// Two lanes: one named register per line; kept in an array, the glides went
// through memory and cost twice as much.
void glideNarrow(MaterialEngine& e, int run) {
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


__attribute__((target("avx"))) void glideFour(MaterialEngine& e, int run) {
  const __m256d g = _mm256_set1_pd(e.delayGlide);
  const double* t = &e.targetDelay[0][0];
  double* c = &e.currentDelay[0][0];
  const __m256d t0 = _mm256_loadu_pd(t), t1 = _mm256_loadu_pd(t + 4);
  const __m256d t2 = _mm256_loadu_pd(t + 8), t3 = _mm256_loadu_pd(t + 12);
  __m256d d0 = _mm256_loadu_pd(c), d1 = _mm256_loadu_pd(c + 4);
  __m256d d2 = _mm256_loadu_pd(c + 8), d3 = _mm256_loadu_pd(c + 12);
  for (int j = 0; j < run; ++j) {
    d0 = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(t0, d0), g), d0);
    d1 = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(t1, d1), g), d1);
    d2 = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(t2, d2), g), d2);
    d3 = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(t3, d3), g), d3);
  }
  _mm256_storeu_pd(c, d0);
  _mm256_storeu_pd(c + 4, d1);
  _mm256_storeu_pd(c + 8, d2);
  _mm256_storeu_pd(c + 12, d3);
}

__attribute__((target("avx512f"))) void glideEight(MaterialEngine& e, int run) {
  const __m512d g = _mm512_set1_pd(e.delayGlide);
  const double* t = &e.targetDelay[0][0];
  double* c = &e.currentDelay[0][0];
  const __m512d t0 = _mm512_loadu_pd(t), t1 = _mm512_loadu_pd(t + 8);
  __m512d d0 = _mm512_loadu_pd(c), d1 = _mm512_loadu_pd(c + 8);
  for (int j = 0; j < run; ++j) {
    d0 = _mm512_add_pd(_mm512_mul_pd(_mm512_sub_pd(t0, d0), g), d0);
    d1 = _mm512_add_pd(_mm512_mul_pd(_mm512_sub_pd(t1, d1), g), d1);
  }
  _mm512_storeu_pd(c, d0);
  _mm512_storeu_pd(c + 8, d1);
}

int widestLanes() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return 8;
  if (__builtin_cpu_supports("avx")) return 4;
  return 2;
}

// Asked once, as the module loads: the audio path takes no guard.
const int kGlideLanes = widestLanes();

}  // namespace

int glideLanes() { return kGlideLanes; }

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

bool glideDelaysIn(int lanes, MaterialEngine& e, int run) {
  if (lanes > kGlideLanes) return false;
  if (lanes == 8) {
    glideEight(e, run);
  } else if (lanes == 4) {
    glideFour(e, run);
  } else if (lanes == 2) {
    glideNarrow(e, run);
  } else {
    return false;
  }
  return true;
}

void glideDelays(MaterialEngine& e, int run) { glideDelaysIn(kGlideLanes, e, run); }

void settleGlides(MaterialEngine& e) {
  if (e.owedGlides <= 0) return;
  glideDelays(e, e.owedGlides);
  e.owedGlides = 0;
}

}  // namespace plomir

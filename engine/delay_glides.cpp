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
void glideNarrow(double (*current)[2], const double (*targets)[2], double glide, int run) {
  const StereoPair g = {glide, glide};
  const StereoPair t0 = loadPair(targets[0]), t1 = loadPair(targets[1]);
  const StereoPair t2 = loadPair(targets[2]), t3 = loadPair(targets[3]);
  const StereoPair t4 = loadPair(targets[4]), t5 = loadPair(targets[5]);
  const StereoPair t6 = loadPair(targets[6]), t7 = loadPair(targets[7]);
  StereoPair d0 = loadPair(current[0]), d1 = loadPair(current[1]);
  StereoPair d2 = loadPair(current[2]), d3 = loadPair(current[3]);
  StereoPair d4 = loadPair(current[4]), d5 = loadPair(current[5]);
  StereoPair d6 = loadPair(current[6]), d7 = loadPair(current[7]);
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
  storePair(current[0], d0);
  storePair(current[1], d1);
  storePair(current[2], d2);
  storePair(current[3], d3);
  storePair(current[4], d4);
  storePair(current[5], d5);
  storePair(current[6], d6);
  storePair(current[7], d7);
}


// Targets are loaded a row at a time, as the control update stores them: a
// wider load of rows just stored would wait for the stores to complete
// instead of taking their values as they are stored.
__attribute__((target("avx"))) inline __m256d loadRows2(const double* p) {
  return _mm256_insertf128_pd(_mm256_zextpd128_pd256(_mm_loadu_pd(p)), _mm_loadu_pd(p + 2), 1);
}

__attribute__((target("avx512f"))) inline __m512d loadRows4(const double* p) {
  // Inserts into defined vectors: the plain forms start from an undefined one,
  // which the compiler takes for a read of an uninitialised value.
  const __m512d zero = _mm512_setzero_pd();
  const __m512d low = _mm512_mask_insertf64x4(zero, 0xFF, zero, loadRows2(p), 0);
  return _mm512_mask_insertf64x4(low, 0xFF, low, loadRows2(p + 4), 1);
}

__attribute__((target("avx"))) void glideFour(double (*current)[2], const double (*targets)[2], double glide, int run) {
  const __m256d g = _mm256_set1_pd(glide);
  const double* t = &targets[0][0];
  double* c = &current[0][0];
  const __m256d t0 = loadRows2(t), t1 = loadRows2(t + 4);
  const __m256d t2 = loadRows2(t + 8), t3 = loadRows2(t + 12);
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

__attribute__((target("avx512f"))) void glideEight(double (*current)[2], const double (*targets)[2], double glide,
                                                  int run) {
  const __m512d g = _mm512_set1_pd(glide);
  const double* t = &targets[0][0];
  double* c = &current[0][0];
  const __m512d t0 = loadRows4(t), t1 = loadRows4(t + 8);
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

bool glideToward(int lanes, double (*current)[2], const double (*targets)[2], double glide, int run) {
  if (lanes > kGlideLanes) return false;
  if (lanes == 8) {
    glideEight(current, targets, glide, run);
  } else if (lanes == 4) {
    glideFour(current, targets, glide, run);
  } else if (lanes == 2) {
    glideNarrow(current, targets, glide, run);
  } else {
    return false;
  }
  return true;
}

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
  return glideToward(lanes, e.currentDelay, e.targetDelay, e.delayGlide, run);
}

void glideDelays(MaterialEngine& e, int run) { glideToward(kGlideLanes, e.currentDelay, e.targetDelay, e.delayGlide, run); }

void glideDelaysToward(MaterialEngine& e, const double (*targets)[2], double glide, int frames) {
  glideToward(kGlideLanes, e.currentDelay, targets, glide, frames);
}

void settleGlides(MaterialEngine& e) {
  if (e.owedGlides <= 0) return;
  glideDelays(e, e.owedGlides);
  e.owedGlides = 0;
}

}  // namespace plomir

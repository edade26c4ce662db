#include "editor/draw/four_to_three.h"

#include "editor/draw/pixel_blend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plomir {

namespace {

// One group: four source pixels to three.
void reduceGroup(const uint32_t* p, uint32_t* out) {
  out[0] = blendPixels(p[0], p[1], p[2], 192, 64, 0);
  out[1] = blendPixels(p[1], p[2], p[3], 128, 128, 0);
  out[2] = blendPixels(p[2], p[3], p[3], 64, 192, 0);
}

// Down the columns: three target pixels from four rows' reductions.
void reduceColumn(const uint32_t* const h[4], int64_t at, uint32_t* const out[3]) {
  out[0][at] = blendPixels(h[0][at], h[1][at], h[1][at], 192, 64, 0);
  out[1][at] = blendPixels(h[1][at], h[2][at], h[2][at], 128, 128, 0);
  out[2][at] = blendPixels(h[2][at], h[3][at], h[3][at], 64, 192, 0);
}

#if defined(__SSE2__)
// Channel by channel, (near + far + 1) / 2 is one rounding average of bytes,
// and (3 near + far + 2) / 4 is the rounding average of near with the
// truncating average of near and far: both exact for every pair of bytes.
// The pixels where equal is set take the first, the others the second.
inline __m128i quarterBlend(__m128i near, __m128i far, __m128i equal) {
  const __m128i mean = _mm_avg_epu8(near, far);
  const __m128i truncated = _mm_sub_epi8(mean, _mm_and_si128(_mm_xor_si128(near, far), _mm_set1_epi8(1)));
  const __m128i threeToOne = _mm_avg_epu8(near, truncated);
  return _mm_or_si128(_mm_and_si128(equal, mean), _mm_andnot_si128(equal, threeToOne));
}

// [a[i], a[j], b[k], b[l]] of two sets of four pixels.
template <int i, int j, int k, int l>
inline __m128i pick(__m128i a, __m128i b) {
  return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(l, k, j, i)));
}

inline __m128i load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

inline bool allSet(__m128i v) { return _mm_movemask_epi8(v) == 0xFFFF; }

// Sixteen source pixels s0..s15 to twelve target ones, as three sets of four.
// The taps weighed 3 and 1 (or 2 and 2) of the target pixels are (s0 s1 s3
// s4 | s1 s2 s2 s5), (s5 s7 s8 s9 | s6 s6 s9 s10) and (s11 s12 s13 s15 | s10
// s13 s14 s14).
struct RowBlock {
  __m128i equal0 = _mm_setr_epi32(0, -1, 0, 0), equal1 = _mm_setr_epi32(-1, 0, 0, -1),
          equal2 = _mm_setr_epi32(0, 0, -1, 0);

  void reduce(const __m128i s[4], __m128i out[3]) const {
    const __m128i ab = pick<2, 3, 0, 1>(s[0], s[1]), cd = pick<2, 3, 0, 1>(s[2], s[3]);
    out[0] = quarterBlend(pick<0, 1, 1, 2>(s[0], ab), pick<1, 2, 0, 3>(s[0], ab), equal0);
    out[1] = quarterBlend(pick<1, 3, 0, 1>(s[1], s[2]), pick<2, 2, 1, 2>(s[1], s[2]), equal1);
    out[2] = quarterBlend(pick<1, 2, 1, 3>(cd, s[3]), pick<0, 3, 2, 2>(cd, s[3]), equal2);
  }
};

// Whether the four pixels of each of a's sets equal b's.
inline __m128i sameBlock(const __m128i a[4], const __m128i b[4]) {
  return _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(a[0], b[0]), _mm_cmpeq_epi32(a[1], b[1])),
                       _mm_and_si128(_mm_cmpeq_epi32(a[2], b[2]), _mm_cmpeq_epi32(a[3], b[3])));
}
#endif

}  // namespace

void reduceRowFourToThree(uint32_t* out, const uint32_t* row, int64_t from, int64_t to) {
  int64_t g = from / 3;
  const int64_t end = (to + 2) / 3;
#if defined(__SSE2__)
  // Most blocks of sixteen source pixels are one colour, which is simply
  // repeated.
  const RowBlock block;
  for (; g + 4 <= end; g += 4) {
    const __m128i s[4] = {load(row + 4 * g), load(row + 4 * g + 4), load(row + 4 * g + 8), load(row + 4 * g + 12)};
    const __m128i first = _mm_shuffle_epi32(s[0], 0);
    const __m128i flat[4] = {first, first, first, first};
    __m128i h[3] = {first, first, first};
    if (!allSet(sameBlock(s, flat))) block.reduce(s, h);
    for (int32_t i = 0; i < 3; ++i) store(out + 3 * g + 4 * i, h[i]);
  }
#endif
  for (; g < end; ++g) reduceGroup(row + 4 * g, out + 3 * g);
}

void reduceRowsFourToThree(const uint32_t* const in[4], uint32_t* const out[3], int64_t from, int64_t to) {
  const int64_t groups = to / 3;
  int64_t g = from / 3;
#if defined(__SSE2__)
  // Blocks of sixteen columns by four rows. Most are one colour; most others
  // repeat the row above, whose reduction then serves again and, between two
  // such rows, is the target row itself.
  const RowBlock block;
  const __m128i none = _mm_setzero_si128(), all = _mm_set1_epi32(-1);
  for (; g + 4 <= groups; g += 4) {
    __m128i s[4][4];
    for (int32_t r = 0; r < 4; ++r) {
      for (int32_t i = 0; i < 4; ++i) s[r][i] = load(in[r] + 4 * g + 4 * i);
    }
    const __m128i first = _mm_shuffle_epi32(s[0][0], 0);
    const __m128i flat[4] = {first, first, first, first};
    const int64_t at = 3 * g;
    if (allSet(_mm_and_si128(_mm_and_si128(sameBlock(s[0], flat), sameBlock(s[1], flat)),
                             _mm_and_si128(sameBlock(s[2], flat), sameBlock(s[3], flat))))) {
      for (int32_t t = 0; t < 3; ++t) {
        for (int32_t i = 0; i < 3; ++i) store(out[t] + at + 4 * i, first);
      }
      continue;
    }
    const bool same01 = allSet(sameBlock(s[1], s[0])), same12 = allSet(sameBlock(s[2], s[1])),
               same23 = allSet(sameBlock(s[3], s[2]));
    __m128i h[4][3];
    block.reduce(s[0], h[0]);
    for (int32_t r = 1; r < 4; ++r) {
      const bool same = r == 1 ? same01 : (r == 2 ? same12 : same23);
      if (same) {
        for (int32_t i = 0; i < 3; ++i) h[r][i] = h[r - 1][i];
      } else {
        block.reduce(s[r], h[r]);
      }
    }
    for (int32_t i = 0; i < 3; ++i) {
      store(out[0] + at + 4 * i, same01 ? h[0][i] : quarterBlend(h[0][i], h[1][i], none));
      store(out[1] + at + 4 * i, same12 ? h[1][i] : quarterBlend(h[1][i], h[2][i], all));
      store(out[2] + at + 4 * i, same23 ? h[2][i] : quarterBlend(h[3][i], h[2][i], none));
    }
  }
#endif
  for (; g < groups; ++g) {
    uint32_t h[4][3];
    for (int32_t r = 0; r < 4; ++r) reduceGroup(in[r] + 4 * g, h[r]);
    const uint32_t* rows[4] = {h[0], h[1], h[2], h[3]};
    uint32_t* column[3] = {out[0] + 3 * g, out[1] + 3 * g, out[2] + 3 * g};
    for (int64_t m = 0; m < 3; ++m) reduceColumn(rows, m, column);
  }
}

}  // namespace plomir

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
// Four pixels of l and four of r weighed in quarters, (wl l + wr r + 2) / 4
// per channel. A pixel splits into two 16-bit lanes (blue and red, green and
// the empty top byte), so one 16-bit multiply weighs two channels; each
// weight sits in both halves of its pixel's lane. The sums stay below 2^10.
inline __m128i quarterBlend(__m128i l, __m128i r, __m128i wl, __m128i wr) {
  const __m128i mask = _mm_set1_epi32(0x00FF00FF), two = _mm_set1_epi32(0x00020002);
  __m128i rb = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(l, mask), wl), _mm_mullo_epi16(_mm_and_si128(r, mask), wr));
  __m128i g = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(l, 8), mask), wl),
                            _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(r, 8), mask), wr));
  rb = _mm_srli_epi16(_mm_add_epi16(rb, two), 2);
  g = _mm_slli_epi16(_mm_srli_epi16(_mm_add_epi16(g, two), 2), 8);
  return _mm_or_si128(rb, g);
}

// [a[i], a[j], b[k], b[l]] of two sets of four pixels.
template <int i, int j, int k, int l>
inline __m128i pick(__m128i a, __m128i b) {
  return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(l, k, j, i)));
}

inline __m128i quarters(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  const auto both = [](uint32_t w) { return static_cast<int32_t>(w | (w << 16)); };
  return _mm_setr_epi32(both(a), both(b), both(c), both(d));
}

inline __m128i load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

inline bool allSet(__m128i v) { return _mm_movemask_epi8(v) == 0xFFFF; }

// Sixteen source pixels s0..s15 to twelve target ones, as three sets of four.
// The left and right taps of the target pixels are (s0 s1 s2 s4 | s1 s2 s3
// s5), (s5 s6 s8 s9 | s6 s7 s9 s10) and (s10 s12 s13 s14 | s11 s13 s14 s15).
struct RowBlock {
  __m128i w0l = quarters(3, 2, 1, 3), w0r = quarters(1, 2, 3, 1);
  __m128i w1l = quarters(2, 1, 3, 2), w1r = quarters(2, 3, 1, 2);
  __m128i w2l = quarters(1, 3, 2, 1), w2r = quarters(3, 1, 2, 3);

  void reduce(const __m128i s[4], __m128i out[3]) const {
    const __m128i ab = pick<2, 3, 0, 1>(s[0], s[1]), cd = pick<2, 3, 0, 1>(s[2], s[3]);
    out[0] = quarterBlend(pick<0, 1, 0, 2>(s[0], ab), pick<1, 2, 1, 3>(s[0], ab), w0l, w0r);
    out[1] = quarterBlend(pick<1, 2, 0, 1>(s[1], s[2]), pick<2, 3, 1, 2>(s[1], s[2]), w1l, w1r);
    out[2] = quarterBlend(pick<0, 2, 1, 2>(cd, s[3]), pick<1, 3, 2, 3>(cd, s[3]), w2l, w2r);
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

void reduceRowsFourToThree(const uint32_t* const in[4], uint32_t* const out[3], int64_t width) {
  const int64_t groups = width / 3;
  int64_t g = 0;
#if defined(__SSE2__)
  // Blocks of sixteen columns by four rows. Most are one colour; most others
  // repeat the row above, whose reduction then serves again and, between two
  // such rows, is the target row itself.
  const RowBlock block;
  const __m128i three = quarters(3, 3, 3, 3), two = quarters(2, 2, 2, 2), one = quarters(1, 1, 1, 1);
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
      store(out[0] + at + 4 * i, same01 ? h[0][i] : quarterBlend(h[0][i], h[1][i], three, one));
      store(out[1] + at + 4 * i, same12 ? h[1][i] : quarterBlend(h[1][i], h[2][i], two, two));
      store(out[2] + at + 4 * i, same23 ? h[2][i] : quarterBlend(h[2][i], h[3][i], one, three));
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

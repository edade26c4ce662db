#pragma once

#include <cstdint>

#include "editor/draw/pixel_blend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The row kernels of the area reduction: blends of two or three rows, runs of
// one colour, fills and row compares, inline since the reduction calls them
// for each block of pixels in its inner loops.
namespace plomir::pixel_rows {

// Internal to each unit that includes it, so the compiler weighs inlining
// each kernel as it would a function of that unit's own.
namespace {

#if defined(__SSE2__)
// blend on four pixels at once: each 32-bit pixel splits into two 16-bit
// lanes (blue and red, green and the empty top byte), so one 16-bit multiply
// weighs two channels. Sums stay below 2^16 as the weights add to 256.
struct LaneBlend {
  __m128i mask = _mm_set1_epi32(0x00FF00FF);
  __m128i half = _mm_set1_epi32(0x00800080);
  __m128i green = _mm_set1_epi32(0x0000FF00);

  __m128i weigh(__m128i p, __m128i w, __m128i& g) const {
    g = _mm_add_epi16(g, _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(p, 8), mask), w));
    return _mm_mullo_epi16(_mm_and_si128(p, mask), w);
  }
  __m128i finish(__m128i rb, __m128i g) const {
    rb = _mm_srli_epi16(_mm_add_epi16(rb, half), 8);
    return _mm_or_si128(rb, _mm_and_si128(_mm_add_epi16(g, half), green));
  }
};
#endif

// Pixels [from, to) of out: the blend of taps rows (weights adding to 256).
// Where the rows agree, which is most of most rows, the blend is the first
// row's pixel, so blocks of sixteen that agree are copied. Each pixel is
// written once: the target is large and written to memory.
template <int taps>
void blendRows(uint32_t* out, const uint32_t* const* in, int64_t from, int64_t to, const uint32_t* w) {
  const uint32_t* a = in[0];
  const uint32_t* b = in[1];
  const uint32_t* c = in[taps - 1];
  const uint32_t wc = taps > 2 ? w[2] : 0;
  int64_t i = from;
#if defined(__SSE2__)
  const LaneBlend lanes;
  const __m128i va = _mm_set1_epi16(static_cast<int16_t>(w[0])), vb = _mm_set1_epi16(static_cast<int16_t>(w[1])),
                vc = _mm_set1_epi16(static_cast<int16_t>(wc));
  const auto load = [](const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  const auto store = [&](int64_t at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), v); };
  const auto agree = [&](__m128i pa, int64_t at) {
    const __m128i same = _mm_cmpeq_epi32(pa, load(b + at));
    return taps > 2 ? _mm_and_si128(same, _mm_cmpeq_epi32(pa, load(c + at))) : same;
  };
  const auto blend4 = [&](__m128i pa, int64_t at) {
    __m128i g = _mm_setzero_si128();
    __m128i rb = _mm_add_epi16(lanes.weigh(pa, va, g), lanes.weigh(load(b + at), vb, g));
    if (taps > 2) rb = _mm_add_epi16(rb, lanes.weigh(load(c + at), vc, g));
    return lanes.finish(rb, g);
  };
  for (; i + 16 <= to; i += 16) {
    const __m128i p0 = load(a + i), p1 = load(a + i + 4), p2 = load(a + i + 8), p3 = load(a + i + 12);
    const __m128i all =
        _mm_and_si128(_mm_and_si128(agree(p0, i), agree(p1, i + 4)), _mm_and_si128(agree(p2, i + 8), agree(p3, i + 12)));
    if (_mm_movemask_epi8(all) == 0xFFFF) {
      store(i, p0);
      store(i + 4, p1);
      store(i + 8, p2);
      store(i + 12, p3);
      continue;
    }
    store(i, blend4(p0, i));
    store(i + 4, blend4(p1, i + 4));
    store(i + 8, blend4(p2, i + 8));
    store(i + 12, blend4(p3, i + 12));
  }
  for (; i + 4 <= to; i += 4) {
    const __m128i p = load(a + i);
    store(i, _mm_movemask_epi8(agree(p, i)) == 0xFFFF ? p : blend4(p, i));
  }
#endif
  for (; i < to; ++i) {
    out[i] = a[i] == b[i] && a[i] == c[i] ? a[i] : blendPixels(a[i], b[i], c[i], w[0], w[1], wc);
  }
}

// The last column from x on that still has the colour: most runs are long,
// so blocks of sixteen are compared at once.
inline int64_t runEnd(const uint32_t* row, int64_t x, int64_t width, uint32_t color) {
#if defined(__SSE2__)
  const __m128i c = _mm_set1_epi32(static_cast<int32_t>(color));
  const auto same = [&](int64_t at) {
    return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at)), c);
  };
  while (x + 16 < width) {
    const __m128i all = _mm_and_si128(_mm_and_si128(same(x + 1), same(x + 5)), _mm_and_si128(same(x + 9), same(x + 13)));
    if (_mm_movemask_epi8(all) != 0xFFFF) break;
    x += 16;
  }
  while (x + 4 < width) {
    const int mask = _mm_movemask_epi8(same(x + 1));
    if (mask != 0xFFFF) return x + __builtin_ctz(static_cast<unsigned>(~mask)) / 4;
    x += 4;
  }
#else
  while (x + 8 < width) {
    const uint32_t* p = row + x + 1;
    uint32_t differs = 0;
    for (int32_t i = 0; i < 8; ++i) differs |= p[i] ^ color;
    if (differs != 0) break;
    x += 8;
  }
#endif
  while (x + 1 < width && row[x + 1] == color) ++x;
  return x;
}

inline void fill(uint32_t* out, int64_t count, uint32_t color) {
#if defined(__SSE2__)
  // Four at a time, the last four overlapping the ones before.
  if (count >= 4) {
    const __m128i c = _mm_set1_epi32(static_cast<int32_t>(color));
    for (int64_t i = 0; i + 4 < count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), c);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + count - 4), c);
    return;
  }
#endif
  for (int64_t i = 0; i < count; ++i) out[i] = color;
}

#if defined(__SSE2__)
inline __m128i sameFour(const uint32_t* a, const uint32_t* b, int64_t at) {
  return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)));
}
#endif

// Whether two rows agree on the sixteen pixels from at.
inline bool sameBlock16(const uint32_t* a, const uint32_t* b, int64_t at) {
#if defined(__SSE2__)
  const __m128i all = _mm_and_si128(_mm_and_si128(sameFour(a, b, at), sameFour(a, b, at + 4)),
                                    _mm_and_si128(sameFour(a, b, at + 8), sameFour(a, b, at + 12)));
  return _mm_movemask_epi8(all) == 0xFFFF;
#else
  uint32_t differs = 0;
  for (int32_t i = 0; i < 16; ++i) differs |= a[at + i] ^ b[at + i];
  return differs == 0;
#endif
}

// Whether two rows agree from at to their end at width.
inline bool sameTail(const uint32_t* a, const uint32_t* b, int64_t at, int64_t width) {
  for (; at < width; ++at) {
    if (a[at] != b[at]) return false;
  }
  return true;
}

}  // namespace

}  // namespace plomir::pixel_rows

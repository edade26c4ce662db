#include "editor/draw/area_reduce.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plomir {

namespace {

// At most twice as long, a target pixel covers at most three source pixels.
struct Taps {
  int64_t first;
  uint32_t weight[3];
  int32_t count;  // taps up to the last with any weight
};

// The source pixels target pixel j covers on an axis of source length
// length and target length target, and how much of it each covers in 256ths.
// Positions are counted in 1/target of a source pixel, so they are exact; the
// weights are differences of rounded running sums, so they add up to 256.
Taps tapsFor(int64_t j, int64_t length, int64_t target) {
  const int64_t start = j * length, end = start + length;
  Taps taps{start / target, {0, 0, 0}, 0};
  int64_t previous = 0;
  for (int32_t i = 0; i < 3; ++i) {
    int64_t covered = (taps.first + i + 1) * target;
    if (covered > end) covered = end;
    const int64_t sum = ((covered - start) * 512 + length) / (2 * length);
    taps.weight[i] = static_cast<uint32_t>(sum - previous);
    previous = sum;
    if (taps.weight[i] != 0) taps.count = i + 1;
  }
  return taps;
}

// The per-channel weighted sum of up to three pixels, weights adding to 256:
// red and blue share one multiply with green's channel between them empty.
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t c, uint32_t wa, uint32_t wb, uint32_t wc) {
  const uint32_t rb = (a & 0xFF00FFu) * wa + (b & 0xFF00FFu) * wb + (c & 0xFF00FFu) * wc + 0x800080u;
  const uint32_t g = (a & 0xFF00u) * wa + (b & 0xFF00u) * wb + (c & 0xFF00u) * wc + 0x8000u;
  return ((rb >> 8) & 0xFF00FFu) | ((g >> 8) & 0xFF00u);
}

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

// Pixels [from, to) of out, which holds row in[0], replaced by the blend of
// taps rows (weights adding to 256). Where the rows agree, which is most of
// most rows, the blend is the pixel out already holds, so blocks of sixteen
// that agree are passed over.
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
  const auto agree = [&](int64_t at) {
    const __m128i pa = load(a + at);
    const __m128i same = _mm_cmpeq_epi32(pa, load(b + at));
    return taps > 2 ? _mm_and_si128(same, _mm_cmpeq_epi32(pa, load(c + at))) : same;
  };
  const auto blend4 = [&](int64_t at) {
    __m128i g = _mm_setzero_si128();
    __m128i rb = _mm_add_epi16(lanes.weigh(load(a + at), va, g), lanes.weigh(load(b + at), vb, g));
    if (taps > 2) rb = _mm_add_epi16(rb, lanes.weigh(load(c + at), vc, g));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), lanes.finish(rb, g));
  };
  for (; i + 16 <= to; i += 16) {
    const __m128i all = _mm_and_si128(_mm_and_si128(agree(i), agree(i + 4)), _mm_and_si128(agree(i + 8), agree(i + 12)));
    if (_mm_movemask_epi8(all) == 0xFFFF) continue;
    for (int64_t k = 0; k < 16; k += 4) blend4(i + k);
  }
  for (; i + 4 <= to; i += 4) {
    if (_mm_movemask_epi8(agree(i)) != 0xFFFF) blend4(i);
  }
#endif
  for (; i < to; ++i) {
    if (a[i] != b[i] || a[i] != c[i]) out[i] = blend(a[i], b[i], c[i], w[0], w[1], wc);
  }
}

// The last column from x on that still has the colour: most runs are long,
// so blocks of sixteen are compared at once.
int64_t runEnd(const uint32_t* row, int64_t x, int64_t width, uint32_t color) {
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

void fill(uint32_t* out, int64_t count, uint32_t color) {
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

// The first pixel where two rows of equal width differ, width if none.
int64_t firstDifference(const uint32_t* a, const uint32_t* b, int64_t width) {
  if (std::memcmp(a, b, static_cast<size_t>(width) * sizeof(uint32_t)) == 0) return width;
  int64_t i = 0;
#if defined(__SSE2__)
  const auto same = [&](int64_t at) {
    return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)));
  };
  while (i + 16 <= width) {
    const __m128i all = _mm_and_si128(_mm_and_si128(same(i), same(i + 4)), _mm_and_si128(same(i + 8), same(i + 12)));
    if (_mm_movemask_epi8(all) != 0xFFFF) break;
    i += 16;
  }
#endif
  while (a[i] == b[i]) ++i;
  return i;
}

// The last pixel where two rows differ, given that they differ somewhere.
int64_t lastDifference(const uint32_t* a, const uint32_t* b, int64_t width) {
  int64_t i = width;
#if defined(__SSE2__)
  const auto same = [&](int64_t at) {
    return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)));
  };
  while (i >= 16) {
    const __m128i all =
        _mm_and_si128(_mm_and_si128(same(i - 16), same(i - 12)), _mm_and_si128(same(i - 8), same(i - 4)));
    if (_mm_movemask_epi8(all) != 0xFFFF) break;
    i -= 16;
  }
#endif
  while (a[i - 1] == b[i - 1]) --i;
  return i - 1;
}

// Where target pixels come from along a row: each column's taps (first
// source column and three weights) and, for each source column x, how many
// columns have all their weight at or before x.
struct ColumnTaps {
  const uint32_t* table;
  const uint32_t* flatEnd;
  int64_t sourceWidth, width;

  // Columns [from, to) of one source row reduced along its length. Most of a
  // row is runs of one colour, where the mean is the colour: the columns that
  // lie wholly in a run are filled with it, and only those across a change of
  // colour are blended.
  void reduce(uint32_t* out, const uint32_t* row, int64_t from, int64_t to) const {
    int64_t i = from;
    while (i < to) {
      const int64_t start = table[4 * i];
      const uint32_t color = row[start];
      int64_t flat = flatEnd[runEnd(row, start, sourceWidth, color)];
      if (flat > to) flat = to;
      if (flat > i) {
        fill(out + i, flat - i, color);
        i = flat;
      }
      if (i == to) break;
      const uint32_t* entry = table + 4 * i;
      const uint32_t* p = row + entry[0];
      out[i] = blend(p[0], p[1], p[2], entry[1], entry[2], entry[3]);
      ++i;
    }
  }

  // The columns [from, to) whose weighted taps meet source columns [first, last].
  void columnsOver(int64_t first, int64_t last, int64_t& from, int64_t& to) const {
    from = first > 0 ? flatEnd[first - 1] : 0;
    int64_t low = from, high = width;
    while (low < high) {
      const int64_t mid = (low + high) / 2;
      if (table[4 * mid] <= last) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    to = low;
  }
};

// Source rows reduced along their length, held for the target rows that
// share them. A row equal to the one above it shares that row's reduction,
// and a row that differs takes the one above's outside the columns the
// change reaches, so each change in the source is reduced once.
class ReducedRows {
 public:
  ReducedRows(const uint32_t* source, const ColumnTaps& columns, uint32_t* rows)
      : source_(source), columns_(columns), rows_(rows) {}

  struct Row {
    const uint32_t* pixels;
    int64_t from, to;  // the columns where it differs from the row reduced before it
  };

  // The reduction of source row y; rows are asked for in rising order, and
  // those of one target row (at most three) stay valid together.
  Row at(int64_t y) {
    const int64_t sw = columns_.sourceWidth, tw = columns_.width;
    while (last_ < y) {
      ++last_;
      const uint32_t* row = source_ + last_ * sw;
      const int64_t above = slotOf_[(last_ + 2) % 3];
      const int64_t first = last_ == 0 ? 0 : firstDifference(row, row - sw, sw);
      if (first == sw) {
        slotOf_[last_ % 3] = above;
        continue;
      }
      Slot& slot = slots_[next_];
      uint32_t* out = rows_ + next_ * tw;
      if (last_ == 0) {
        slot.from = 0;
        slot.to = tw;
      } else {
        columns_.columnsOver(first, lastDifference(row, row - sw, sw), slot.from, slot.to);
        const uint32_t* previous = rows_ + above * tw;
        std::memcpy(out, previous, static_cast<size_t>(slot.from) * sizeof(uint32_t));
        std::memcpy(out + slot.to, previous + slot.to, static_cast<size_t>(tw - slot.to) * sizeof(uint32_t));
      }
      columns_.reduce(out, row, slot.from, slot.to);
      slotOf_[last_ % 3] = next_;
      next_ = (next_ + 1) % 3;
    }
    const int64_t s = slotOf_[y % 3];
    return Row{rows_ + s * tw, slots_[s].from, slots_[s].to};
  }

 private:
  struct Slot {
    int64_t from = 0, to = 0;
  };
  const uint32_t* source_;
  const ColumnTaps& columns_;
  uint32_t* rows_;
  Slot slots_[3];
  int64_t last_ = -1;
  int64_t slotOf_[3] = {0, 0, 0};
  int64_t next_ = 0;
};

}  // namespace

void areaReduce(const uint32_t* source, int32_t sourceWidth, int32_t sourceHeight, Canvas& target, uint32_t* table) {
  const int64_t sw = sourceWidth, sh = sourceHeight, tw = target.width, th = target.height;
  if (source == nullptr || target.pixels == nullptr || table == nullptr) return;
  if (tw < 3 || th < 1 || sw < tw || sw > 2 * tw || sh < th || sh > 2 * th) return;
  uint32_t* flatEnd = table + 4 * tw;
  uint32_t* rows = flatEnd + sw;

  // Each column's three taps, moved left at the row's end so that all three
  // lie in the row (the ones past the end have no weight), and flatEnd[x]:
  // how many columns have all their weight at or before source column x (the
  // last weighted tap only moves right from column to column).
  int64_t x = 0;
  for (int64_t i = 0; i < tw; ++i) {
    Taps taps = tapsFor(i, sw, tw);
    for (const int64_t last = taps.first + taps.count - 1; x < last; ++x) flatEnd[x] = static_cast<uint32_t>(i);
    while (taps.first + 2 >= sw) {
      --taps.first;
      taps.weight[2] = taps.weight[1];
      taps.weight[1] = taps.weight[0];
      taps.weight[0] = 0;
    }
    uint32_t* entry = table + 4 * i;
    entry[0] = static_cast<uint32_t>(taps.first);
    entry[1] = taps.weight[0];
    entry[2] = taps.weight[1];
    entry[3] = taps.weight[2];
  }
  for (; x < sw; ++x) flatEnd[x] = static_cast<uint32_t>(tw);

  // Reduced along the rows first, then down the columns: a source row is
  // reduced once however many target rows take it, and down the columns only
  // the pixels where the rows taken differ are blended.
  const ColumnTaps columns{table, flatEnd, sw, tw};
  ReducedRows reduced(source, columns, rows);
  for (int64_t j = 0; j < th; ++j) {
    const Taps taps = tapsFor(j, sh, th);
    const uint32_t* in[3] = {nullptr, nullptr, nullptr};
    uint32_t weight[3] = {0, 0, 0};
    int32_t count = 0;
    int64_t from = tw, to = 0;
    // Taps that share a reduced row are one tap with their weights added;
    // each further row differs from the one before it only where it says.
    for (int32_t t = 0; t < taps.count; ++t) {
      const ReducedRows::Row row = reduced.at(taps.first + t);
      if (count > 0 && in[count - 1] == row.pixels) {
        weight[count - 1] += taps.weight[t];
        continue;
      }
      if (count > 0) {
        from = row.from < from ? row.from : from;
        to = row.to > to ? row.to : to;
      }
      in[count] = row.pixels;
      weight[count++] = taps.weight[t];
    }
    uint32_t* out = target.pixels + j * tw;
    std::memcpy(out, in[0], static_cast<size_t>(tw) * sizeof(uint32_t));
    if (count == 2) blendRows<2>(out, in, from, to, weight);
    if (count == 3) blendRows<3>(out, in, from, to, weight);
  }
}

}  // namespace plomir

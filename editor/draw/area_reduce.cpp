#include "editor/draw/area_reduce.h"

#include <cstring>

#include "editor/draw/four_to_three.h"
#include "editor/draw/pixel_blend.h"
#include "editor/draw/pixel_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plomir {

namespace {

using pixel_rows::blendRows;
using pixel_rows::fill;
using pixel_rows::runEnd;
using pixel_rows::sameBlock16;
using pixel_rows::sameTail;
#if defined(__SSE2__)
using pixel_rows::LaneBlend;
#endif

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

// Where target pixels come from along a row: each column's taps (first
// source column and three weights) and, for each source column x, how many
// columns have all their weight at or before x.
struct ColumnTaps {
  const uint32_t* table;
  const uint32_t* flatEnd;
  int64_t sourceWidth, width;
  int64_t sourceEnd;  // runs are followed no further: the columns reduced take nothing beyond

  // Column i's entries sit in the block of its group of four (see
  // beginAreaReduce): its first tap, then its weights one set of four apart.
  const uint32_t* group(int64_t i) const { return table + 16 * (i >> 2) + (i & 3); }
  uint32_t first(int64_t i) const { return *group(i); }
  uint32_t blend(const uint32_t* row, int64_t i) const {
    const uint32_t* entry = group(i);
    const uint32_t* p = row + entry[0];
    return blendPixels(p[0], p[1], p[2], entry[4] & 0xFFFFu, entry[8] & 0xFFFFu, entry[12] & 0xFFFFu);
  }

  // Columns [from, to) of one source row reduced along its length. Most of a
  // row is runs of one colour, where the mean is the colour: the columns that
  // lie wholly in a run are filled with it, and only those across a change of
  // colour are blended.
  void reduce(uint32_t* out, const uint32_t* row, int64_t from, int64_t to) const {
    int64_t i = from;
    while (i < to) {
      const int64_t start = first(i);
      const uint32_t color = row[start];
      int64_t flat = flatEnd[runEnd(row, start, sourceEnd, color)];
      if (flat > to) flat = to;
      if (flat > i) {
        fill(out + i, flat - i, color);
        i = flat;
      }
      if (i == to) break;
      out[i] = blend(row, i);
      ++i;
    }
  }

  // Columns [from, to), each blended from its taps: four at a time where
  // the group of four and the four source pixels from each one's first tap
  // lie in the row. Whole groups are written, so up to three columns either
  // side of [from, to) are written too, with what the row gives them.
  void blendColumns(uint32_t* out, const uint32_t* row, int64_t from, int64_t to) const {
    int64_t i = from & ~int64_t{3};
#if defined(__SSE2__)
    const LaneBlend lanes;
    const auto load = [](const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    for (; i < to && i + 4 <= width; i += 4) {
      const uint32_t* entry = table + 4 * i;
      if (entry[3] + 4 > sourceWidth) break;
      const __m128i p0 = load(row + entry[0]), p1 = load(row + entry[1]), p2 = load(row + entry[2]),
                    p3 = load(row + entry[3]);
      const __m128i low01 = _mm_unpacklo_epi32(p0, p1), low23 = _mm_unpacklo_epi32(p2, p3);
      const __m128i high01 = _mm_unpackhi_epi32(p0, p1), high23 = _mm_unpackhi_epi32(p2, p3);
      __m128i g = _mm_setzero_si128();
      __m128i rb = lanes.weigh(_mm_unpacklo_epi64(low01, low23), load(entry + 4), g);
      rb = _mm_add_epi16(rb, lanes.weigh(_mm_unpackhi_epi64(low01, low23), load(entry + 8), g));
      rb = _mm_add_epi16(rb, lanes.weigh(_mm_unpacklo_epi64(high01, high23), load(entry + 12), g));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), lanes.finish(rb, g));
    }
#endif
    for (; i < to; ++i) out[i] = blend(row, i);
  }
};

// Within a row that differs from the one above, the pixels that differ lie
// in a few blocks (a glyph, an arc's end) between long stretches that agree:
// the row takes the reduction of the row above and only the columns that a
// block of sixteen source pixels holding a change reaches are reduced again.
// Those columns are listed as ranges in changes; the count is returned.
int64_t reduceChanges(const AreaReduction& r, const ColumnTaps& columns, uint32_t* out, const uint32_t* row,
                      const uint32_t* above, const uint32_t* aboveReduced, uint32_t* changes) {
  const int64_t sw = r.sourceWidth, cb = r.columnBegin, ce = r.columnEnd;
  std::memcpy(out + cb, aboveReduced + cb, static_cast<size_t>(ce - cb) * sizeof(uint32_t));
  int64_t count = 0, to = cb;
  // The blocks are compared 64 at a time into a mask, without a branch per
  // block, and each run of blocks that changed is reduced at once: the
  // columns of neighbouring blocks meet, and the groups of four they share
  // are blended once.
  const int64_t blockEnd = (r.sourceEnd + 15) / 16;
  for (int64_t base = r.sourceBegin / 16; base < blockEnd; base += 64) {
    const int64_t blocks = blockEnd - base < 64 ? blockEnd - base : 64;
    uint64_t changed = 0;
    for (int64_t i = 0; i < blocks; ++i) {
      const int64_t x = 16 * (base + i);
      const bool same = x + 16 <= sw ? sameBlock16(row, above, x) : sameTail(row, above, x, sw);
      changed |= uint64_t{!same} << i;
    }
    while (changed != 0) {
      const int32_t first = __builtin_ctzll(changed);
      const uint64_t rest = ~(changed >> first);
      const int32_t run = rest == 0 ? 64 - first : __builtin_ctzll(rest);
      changed = run + first >= 64 ? 0 : changed & (~uint64_t{0} << (first + run));
      const int64_t b = base + first, last = b + run - 1;
      const int64_t start = r.blockColumns[2 * b] > to ? r.blockColumns[2 * b] : to;
      const int64_t end = r.blockColumns[2 * last + 1] < ce ? r.blockColumns[2 * last + 1] : ce;
      if (end <= start) continue;
      if (r.fourToThreeColumns) {
        reduceRowFourToThree(out, row, start, end);
      } else {
        columns.blendColumns(out, row, start, end);
      }
      if (count > 0 && changes[2 * count - 1] == start) {
        changes[2 * count - 1] = static_cast<uint32_t>(end);
      } else {
        changes[2 * count] = static_cast<uint32_t>(start);
        changes[2 * count + 1] = static_cast<uint32_t>(end);
        ++count;
      }
      to = end;
    }
  }
  return count;
}

// A band of source rows: row y is at pixels + (y - top) * width.
struct Band {
  const uint32_t* pixels;
  int64_t top;
  int64_t width;
  const uint32_t* row(int64_t y) const { return pixels + (y - top) * width; }  // width: the rows' stride
};

// Source rows reduced along their length are held for the target rows that
// share them. A row equal to the one above it shares that row's reduction,
// and a row that differs takes the one above's outside the columns the
// change reaches, so each change in the source is reduced once.
struct ReducedRow {
  const uint32_t* pixels;
  const uint32_t* changes;  // ranges of columns where it differs from the row reduced before it
  int64_t changeCount;
};

// The reduction of source row y; rows are asked for in rising order, and
// those of one target row (at most three) stay valid together.
ReducedRow reducedRowAt(AreaReduction& r, const ColumnTaps& columns, const Band& band, int64_t y) {
  const int64_t sw = r.sourceWidth, tw = r.target->width, ranges = 2 * ((sw + 15) / 16);
  while (r.lastReduced < y) {
    const int64_t at = ++r.lastReduced;
    const uint32_t* row = band.row(at);
    const int64_t above = r.slotOf[(at + 2) % 3];
    const int64_t sb = r.sourceBegin;
    if (at > r.firstSourceRow &&
        std::memcmp(row + sb, band.row(at - 1) + sb, static_cast<size_t>(r.sourceEnd - sb) * sizeof(uint32_t)) == 0) {
      r.slotOf[at % 3] = above;
      continue;
    }
    const int64_t slot = r.nextSlot;
    uint32_t* out = r.reducedRows + slot * tw;
    uint32_t* changes = r.changes + slot * ranges;
    if (at == r.firstSourceRow) {
      changes[0] = static_cast<uint32_t>(r.columnBegin);
      changes[1] = static_cast<uint32_t>(r.columnEnd);
      r.changeCount[slot] = 1;
      if (r.fourToThreeColumns) {
        reduceRowFourToThree(out, row, r.columnBegin, r.columnEnd);
      } else {
        columns.reduce(out, row, r.columnBegin, r.columnEnd);
      }
    } else {
      r.changeCount[slot] = reduceChanges(r, columns, out, row, band.row(at - 1), r.reducedRows + above * tw, changes);
    }
    r.slotOf[at % 3] = slot;
    r.nextSlot = (slot + 1) % 3;
  }
  const int64_t s = r.slotOf[y % 3];
  return ReducedRow{r.reducedRows + s * tw, r.changes + s * ranges, r.changeCount[s]};
}

// The union of two rows' lists of changed columns, each sorted and disjoint,
// as ranges in rising order that neither meet nor overlap.
struct ChangeUnion {
  const ReducedRow& a;
  const ReducedRow& b;
  int64_t i = 0;
  int64_t k = 0;

  bool next(int64_t& from, int64_t& to) {
    const bool inA = i < a.changeCount, inB = k < b.changeCount;
    if (!inA && !inB) return false;
    if (inA && (!inB || a.changes[2 * i] <= b.changes[2 * k])) {
      from = a.changes[2 * i];
      to = a.changes[2 * i++ + 1];
    } else {
      from = b.changes[2 * k];
      to = b.changes[2 * k++ + 1];
    }
    for (;;) {
      if (i < a.changeCount && a.changes[2 * i] <= to) {
        if (a.changes[2 * i + 1] > to) to = a.changes[2 * i + 1];
        ++i;
      } else if (k < b.changeCount && b.changes[2 * k] <= to) {
        if (b.changes[2 * k + 1] > to) to = b.changes[2 * k + 1];
        ++k;
      } else {
        return true;
      }
    }
  }
};

// The last source row target row j takes with any weight.
int64_t lastTapRow(const AreaReduction& r, int64_t j) {
  const Taps taps = tapsFor(j, r.sourceHeight, r.target->height);
  return taps.first + taps.count - 1;
}

}  // namespace

namespace {

// The table's parts in place and, unless kept, computed.
bool startAreaReduce(AreaReduction& reduction, int32_t sourceWidth, int32_t sourceHeight, Canvas& target,
                     uint32_t* table, bool kept) {
  const int64_t sw = sourceWidth, sh = sourceHeight, tw = target.width, th = target.height;
  reduction = AreaReduction{};
  if (target.pixels == nullptr || table == nullptr) return false;
  if (tw < 3 || th < 1 || sw < tw || sw > 2 * tw || sh < th || sh > 2 * th) return false;
  uint32_t* flatEnd = table + 16 * ((tw + 3) / 4);
  reduction.target = &target;
  reduction.sourceWidth = sw;
  reduction.sourceHeight = sh;
  reduction.taps = table;
  reduction.flatEnd = flatEnd;
  reduction.reducedRows = flatEnd + sw;
  reduction.fourToThreeColumns = sw * 3 == tw * 4;
  reduction.fourToThreeRows = reduction.fourToThreeColumns && sh * 3 == th * 4;
  reduction.columnEnd = tw;
  reduction.sourceEnd = sw;
  reduction.bandStride = sw;
  // Three rows at a time from four need no table.
  if (reduction.fourToThreeRows) return true;
  uint32_t* blockColumns = reduction.reducedRows + 3 * tw;
  reduction.blockColumns = blockColumns;
  reduction.changes = blockColumns + 2 * ((sw + 15) / 16);
  if (kept) return true;

  // Each column's three taps, moved left at the row's end so that all three
  // lie in the row (the ones past the end have no weight), and flatEnd[x]:
  // how many columns have all their weight at or before source column x (the
  // last weighted tap only moves right from column to column). A group of
  // four columns keeps their first taps, then each tap's four weights, each
  // weight twice over in 16-bit halves for the blend of four at once.
  std::memset(table, 0, static_cast<size_t>(16 * ((tw + 3) / 4)) * sizeof(uint32_t));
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
    uint32_t* entry = table + 16 * (i >> 2) + (i & 3);
    entry[0] = static_cast<uint32_t>(taps.first);
    for (int32_t t = 0; t < 3; ++t) entry[4 + 4 * t] = taps.weight[t] | taps.weight[t] << 16;
  }
  for (; x < sw; ++x) flatEnd[x] = static_cast<uint32_t>(tw);
  // For each block of sixteen source columns, the target columns whose
  // weighted taps meet it: after those wholly before it, up to the first
  // whose taps all lie after it.
  int64_t to = 0;
  for (int64_t b = 0; 16 * b < sw; ++b) {
    const int64_t end = 16 * b + 16 < sw ? 16 * b + 16 : sw;
    while (to < tw && table[16 * (to >> 2) + (to & 3)] < end) ++to;
    blockColumns[2 * b] = b == 0 ? 0 : flatEnd[16 * b - 1];
    blockColumns[2 * b + 1] = static_cast<uint32_t>(to);
  }
  return true;
}

}  // namespace

bool beginAreaReduce(AreaReduction& reduction, int32_t sourceWidth, int32_t sourceHeight, Canvas& target,
                     uint32_t* table) {
  return startAreaReduce(reduction, sourceWidth, sourceHeight, target, table, false);
}

bool resumeAreaReduce(AreaReduction& reduction, int32_t sourceWidth, int32_t sourceHeight, Canvas& target,
                      uint32_t* table) {
  return startAreaReduce(reduction, sourceWidth, sourceHeight, target, table, true);
}

namespace {

// The source pixels [first, end) target pixels [begin, end) take with any
// weight, on an axis of source length length and target length target.
void sourceSpan(int64_t begin, int64_t end, int64_t length, int64_t target, bool fourToThree, int64_t& first,
                int64_t& last) {
  if (fourToThree) {
    first = begin / 3 * 4;
    last = (end + 2) / 3 * 4;
    return;
  }
  first = tapsFor(begin, length, target).first;
  const Taps taps = tapsFor(end - 1, length, target);
  last = taps.first + taps.count;
}

}  // namespace

void areaReduceSourceColumns(const AreaReduction& reduction, int64_t begin, int64_t end, int64_t& first,
                             int64_t& last) {
  const int64_t tw = reduction.target == nullptr ? 0 : reduction.target->width;
  sourceSpan(begin, end, reduction.sourceWidth, tw, reduction.fourToThreeColumns, first, last);
}

void areaReduceSourceRows(const AreaReduction& reduction, int64_t begin, int64_t end, int64_t& first, int64_t& last) {
  const int64_t th = reduction.target == nullptr ? 0 : reduction.target->height;
  sourceSpan(begin, end, reduction.sourceHeight, th, reduction.fourToThreeRows, first, last);
}

void restartAreaReduce(AreaReduction& reduction, int64_t columnBegin, int64_t columnEnd, int64_t rowBegin,
                       int64_t stride) {
  if (reduction.target == nullptr) return;
  reduction.columnBegin = columnBegin;
  reduction.columnEnd = columnEnd;
  areaReduceSourceColumns(reduction, columnBegin, columnEnd, reduction.sourceBegin, reduction.sourceEnd);
  int64_t rowEnd = 0;
  areaReduceSourceRows(reduction, rowBegin, rowBegin + 1, reduction.firstSourceRow, rowEnd);
  reduction.bandStride = stride;
  reduction.nextTargetRow = rowBegin;
  reduction.lastReduced = reduction.firstSourceRow - 1;
  reduction.nextSlot = 0;
}

// A band starts at the last row already reduced, which the next row is
// compared with, and ends at the last row the band's target rows take.
// At four rows to three, a band holds whole groups of four source rows.
void areaReduceBandRows(const AreaReduction& reduction, int64_t targetEnd, int64_t& first, int64_t& end) {
  first = reduction.lastReduced < reduction.firstSourceRow ? reduction.firstSourceRow : reduction.lastReduced;
  end = first;
  if (reduction.target == nullptr) return;
  if (targetEnd > reduction.target->height) targetEnd = reduction.target->height;
  if (reduction.fourToThreeRows) {
    first = reduction.nextTargetRow / 3 * 4;
    end = targetEnd > reduction.nextTargetRow ? (targetEnd + 2) / 3 * 4 : first;
    return;
  }
  if (targetEnd > reduction.nextTargetRow) end = lastTapRow(reduction, targetEnd - 1) + 1;
}

namespace {

// Target rows from the next to targetEnd, rounded up to a whole group of three.
void reduceRowGroups(AreaReduction& reduction, const Band& band, int64_t targetEnd) {
  Canvas& target = *reduction.target;
  int64_t j = reduction.nextTargetRow;
  for (; j < targetEnd; j += 3) {
    const int64_t y = j / 3 * 4;
    const uint32_t* in[4] = {band.row(y), band.row(y + 1), band.row(y + 2), band.row(y + 3)};
    uint32_t* const out[3] = {rowPixels(target, j), rowPixels(target, j + 1), rowPixels(target, j + 2)};
    reduceRowsFourToThree(in, out, reduction.columnBegin, reduction.columnEnd);
  }
  if (j > reduction.nextTargetRow) reduction.nextTargetRow = j;
}

}  // namespace

void areaReduceBand(AreaReduction& reduction, const uint32_t* pixels, int64_t bandTop, int64_t targetEnd) {
  if (reduction.target == nullptr || pixels == nullptr) return;
  Canvas& target = *reduction.target;
  const int64_t tw = target.width, th = target.height;
  if (targetEnd > th) targetEnd = th;
  const Band band{pixels, bandTop, reduction.bandStride};
  if (reduction.fourToThreeRows) return reduceRowGroups(reduction, band, targetEnd);

  // Reduced along the rows first, then down the columns: a source row is
  // reduced once however many target rows take it, and down the columns only
  // the pixels where the rows taken differ are blended.
  const ColumnTaps columns{reduction.taps, reduction.flatEnd, reduction.sourceWidth, tw, reduction.sourceEnd};
  for (int64_t j = reduction.nextTargetRow; j < targetEnd; ++j) {
    const Taps taps = tapsFor(j, reduction.sourceHeight, th);
    const uint32_t* in[3] = {nullptr, nullptr, nullptr};
    uint32_t weight[3] = {0, 0, 0};
    int32_t count = 0;
    ReducedRow further[2] = {};
    // Taps that share a reduced row are one tap with their weights added;
    // each further row differs from the one before it only where it says,
    // and outside those columns the target row is the first.
    for (int32_t t = 0; t < taps.count; ++t) {
      const ReducedRow row = reducedRowAt(reduction, columns, band, taps.first + t);
      if (count > 0 && in[count - 1] == row.pixels) {
        weight[count - 1] += taps.weight[t];
        continue;
      }
      if (count > 0) further[count - 1] = row;
      in[count] = row.pixels;
      weight[count++] = taps.weight[t];
    }
    uint32_t* out = target.pixels + j * tw;
    int64_t copied = reduction.columnBegin;
    const auto copyTo = [&](int64_t end) {
      if (end > copied) std::memcpy(out + copied, in[0] + copied, static_cast<size_t>(end - copied) * sizeof(uint32_t));
    };
    // The further rows' changes mostly meet (a disc's edge moves in each
    // row): each column is blended once, over the union of their ranges.
    const ReducedRow none{};
    ChangeUnion ranges{count > 1 ? further[0] : none, count > 2 ? further[1] : none};
    for (int64_t from = 0, to = 0; ranges.next(from, to);) {
      copyTo(from);
      if (count == 2) blendRows<2>(out, in, from, to, weight);
      if (count == 3) blendRows<3>(out, in, from, to, weight);
      copied = to;
    }
    copyTo(reduction.columnEnd);
  }
  if (targetEnd > reduction.nextTargetRow) reduction.nextTargetRow = targetEnd;
}

void areaReduce(const uint32_t* source, int32_t sourceWidth, int32_t sourceHeight, Canvas& target, uint32_t* table) {
  if (source == nullptr) return;
  AreaReduction reduction;
  if (!beginAreaReduce(reduction, sourceWidth, sourceHeight, target, table)) return;
  areaReduceBand(reduction, source, 0, target.height);
}

}  // namespace plomir

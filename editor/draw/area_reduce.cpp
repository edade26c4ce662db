#include "editor/draw/area_reduce.h"

#include <cstring>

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

// Rows of bytes blended channel by channel: a loop compilers turn into
// vector code, which the per-pixel form above is not.
// The sums stay below 2^16 (weights add to 256), so 16-bit lanes hold them.
void blendRows(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* c, int64_t bytes, const Taps& taps) {
  const uint16_t wa = static_cast<uint16_t>(taps.weight[0]), wb = static_cast<uint16_t>(taps.weight[1]),
                 wc = static_cast<uint16_t>(taps.weight[2]);
  if (taps.count == 2) {
    for (int64_t i = 0; i < bytes; ++i) {
      out[i] = static_cast<uint8_t>(static_cast<uint16_t>(a[i] * wa + b[i] * wb + 128u) >> 8);
    }
    return;
  }
  for (int64_t i = 0; i < bytes; ++i) {
    out[i] = static_cast<uint8_t>(static_cast<uint16_t>(a[i] * wa + b[i] * wb + c[i] * wc + 128u) >> 8);
  }
}

// The last column from x on that still has the colour: whole blocks of eight
// are compared at once, as most runs are long.
int64_t runEnd(const uint32_t* row, int64_t x, int64_t width, uint32_t color) {
  while (x + 8 < width) {
    const uint32_t* p = row + x + 1;
    uint32_t differs = 0;
    for (int32_t i = 0; i < 8; ++i) differs |= p[i] ^ color;
    if (differs != 0) break;
    x += 8;
  }
  while (x + 1 < width && row[x + 1] == color) ++x;
  return x;
}

bool sameRows(const uint32_t* a, const uint32_t* b, int64_t width) {
  return a == b || std::memcmp(a, b, static_cast<size_t>(width) * sizeof(uint32_t)) == 0;
}

}  // namespace

void areaReduce(const uint32_t* source, int32_t sourceWidth, int32_t sourceHeight, Canvas& target, uint32_t* table) {
  const int64_t sw = sourceWidth, sh = sourceHeight, tw = target.width, th = target.height;
  if (source == nullptr || target.pixels == nullptr || table == nullptr) return;
  if (tw < 3 || th < 1 || sw < tw || sw > 2 * tw || sh < th || sh > 2 * th) return;
  uint32_t* flatEnd = table + 4 * tw;
  uint32_t* blended[2] = {flatEnd + sw, flatEnd + 2 * sw};

  // Each column's three taps, moved left at the row's end so that all three
  // lie in the row (the ones past the end have no weight).
  for (int64_t i = 0; i < tw; ++i) {
    Taps taps = tapsFor(i, sw, tw);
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
  // flatEnd[x]: how many columns have all their weight at or before source
  // column x (the last weighted tap only moves right from column to column).
  int64_t column = 0;
  for (int64_t x = 0; x < sw; ++x) {
    while (column < tw) {
      const Taps taps = tapsFor(column, sw, tw);
      if (taps.first + taps.count - 1 > x) break;
      ++column;
    }
    flatEnd[x] = static_cast<uint32_t>(column);
  }

  // Rows of one colour scheme repeat down the frame: a row whose blended
  // source equals the previous one's is copied from the previous target row.
  const uint32_t* previous = nullptr;
  for (int64_t j = 0; j < th; ++j) {
    // The target row's source rows are blended into one row that stays in
    // cache for the pass along it, unless they are all the same row.
    const Taps taps = tapsFor(j, sh, th);
    const uint32_t* row = source + taps.first * sw;
    bool uniform = true;
    for (int32_t t = 1; t < taps.count && uniform; ++t) uniform = sameRows(row, row + t * sw, sw);
    if (!uniform) {
      uint32_t* into = blended[j & 1];
      const uint8_t* first = reinterpret_cast<const uint8_t*>(row);
      const uint8_t* next = reinterpret_cast<const uint8_t*>(row + sw);
      const uint8_t* last = taps.count > 2 ? reinterpret_cast<const uint8_t*>(row + 2 * sw) : next;
      blendRows(reinterpret_cast<uint8_t*>(into), first, next, last, 4 * sw, taps);
      row = into;
    }
    uint32_t* out = target.pixels + j * tw;
    if (previous != nullptr && sameRows(row, previous, sw)) {
      std::memcpy(out, out - tw, static_cast<size_t>(tw) * sizeof(uint32_t));
      previous = row;
      continue;
    }
    previous = row;
    // Most of a row is runs of one colour, where the mean is the colour: the
    // columns that lie wholly in a run are filled with it, and only those
    // across a change of colour are blended.
    int64_t i = 0;
    while (i < tw) {
      const int64_t start = table[4 * i];
      const uint32_t color = row[start];
      const int64_t flat = flatEnd[runEnd(row, start, sw, color)];
      for (; i < flat; ++i) out[i] = color;
      if (i == tw) break;
      const uint32_t* entry = table + 4 * i;
      const uint32_t* p = row + entry[0];
      out[i] = blend(p[0], p[1], p[2], entry[1], entry[2], entry[3]);
      ++i;
    }
  }
}

}  // namespace plomir

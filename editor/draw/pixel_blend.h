#pragma once

#include <cstdint>

namespace plomir {

// The per-channel weighted sum of up to three pixels, weights adding to 256,
// rounded to the nearest level: red and blue share one multiply with green's
// channel between them empty.
inline uint32_t blendPixels(uint32_t a, uint32_t b, uint32_t c, uint32_t wa, uint32_t wb, uint32_t wc) {
  const uint32_t rb = (a & 0xFF00FFu) * wa + (b & 0xFF00FFu) * wb + (c & 0xFF00FFu) * wc + 0x800080u;
  const uint32_t g = (a & 0xFF00u) * wa + (b & 0xFF00u) * wb + (c & 0xFF00u) * wc + 0x8000u;
  return ((rb >> 8) & 0xFF00FFu) | ((g >> 8) & 0xFF00u);
}

}  // namespace plomir

#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace plomir::test {

inline int32_t channelOf(uint32_t p, int32_t c) { return static_cast<int32_t>((p >> (8 * c)) & 0xFFu); }

// The reduction's rule on its own: on each axis, target pixel j takes the
// source pixels it covers, weighted by the coverage counted in 256ths as
// differences of rounded running sums; along the rows first, then down the
// columns, each sum rounded to the nearest level.
inline std::vector<int32_t> axisWeights(int32_t j, int32_t length, int32_t target, int32_t& first) {
  const int64_t start = int64_t{j} * length, end = start + length;
  first = static_cast<int32_t>(start / target);
  std::vector<int32_t> weights;
  int64_t previous = 0;
  for (int64_t i = first; i * target < end; ++i) {
    const int64_t covered = std::min((i + 1) * target, end) - start;
    const int64_t sum = (covered * 512 + length) / (2 * length);
    weights.push_back(static_cast<int32_t>(sum - previous));
    previous = sum;
  }
  return weights;
}

inline std::vector<uint32_t> byTheRule(const std::vector<uint32_t>& source, int32_t sw, int32_t sh, int32_t tw,
                                       int32_t th) {
  const auto weighed = [](const std::vector<uint32_t>& from, int64_t at, int64_t step, int32_t first,
                          const std::vector<int32_t>& weights) {
    uint32_t pixel = 0;
    for (int32_t c = 0; c < 3; ++c) {
      int32_t sum = 128;
      for (size_t i = 0; i < weights.size(); ++i) {
        sum += weights[i] * channelOf(from[static_cast<size_t>(at + (first + static_cast<int64_t>(i)) * step)], c);
      }
      pixel |= static_cast<uint32_t>(sum >> 8) << (8 * c);
    }
    return pixel;
  };
  std::vector<uint32_t> rows(static_cast<size_t>(tw) * sh), out(static_cast<size_t>(tw) * th);
  for (int32_t i = 0; i < tw; ++i) {
    int32_t first = 0;
    const std::vector<int32_t> weights = axisWeights(i, sw, tw, first);
    for (int32_t y = 0; y < sh; ++y) {
      rows[static_cast<size_t>(y) * tw + i] = weighed(source, int64_t{y} * sw, 1, first, weights);
    }
  }
  for (int32_t j = 0; j < th; ++j) {
    int32_t first = 0;
    const std::vector<int32_t> weights = axisWeights(j, sh, th, first);
    for (int32_t i = 0; i < tw; ++i) out[static_cast<size_t>(j) * tw + i] = weighed(rows, i, tw, first, weights);
  }
  return out;
}

}  // namespace plomir::test

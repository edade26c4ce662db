#pragma once

// Stored-state bytes from the fuzzer: mostly chunks that pass the header and
// checksum tests, so the value checks behind them get exercised, and now and
// then raw bytes or a chunk with one part spoiled.

#include <cstdint>
#include <vector>

#include "params/state_chunk.h"
#include "params/state_stream.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/scripted_stream.h"

namespace plomir::fuzz {

// A value for payload entry k: inside its range most of the time (ranges 0 to
// 1, -1 to 1 and -3 to 3), now and then anything.
inline double payloadValue(FuzzInput& in, int k) {
  const uint8_t how = in.u8();
  if (how < 200) {
    const double unit = static_cast<double>(in.u16()) / 65535.0;
    if (k == 28) return unit * 2.0 - 1.0;
    if (k == 29) return unit * 6.0 - 3.0;
    return unit;
  }
  return interestingDouble(in);
}

inline std::vector<uint8_t> chunkBytes(FuzzInput& in) {
  const uint8_t mode = in.u8();
  std::vector<uint8_t> out;
  if (mode % 8 == 7) {
    out.resize(in.u16() % 300);
    in.bytes(out.data(), out.size());
    return out;
  }
  StateValues values{};
  for (int k = 0; k < kStateValueCount; ++k) values.values[k] = payloadValue(in, k);
  SinkStream sink;
  writeStateChunk(&sink, values);
  out = sink.bytes;
  if (mode % 8 == 6 && !out.empty()) {
    const uint16_t at = in.u16();
    out[at % out.size()] ^= static_cast<uint8_t>(in.u8() | 1u);
  }
  if (mode & 0x80u) {
    out.resize(out.size() > 0 ? in.u16() % 320 : 0, 0);
  }
  return out;
}

}  // namespace plomir::fuzz

#pragma once

// What every fuzz target shares: a reader that turns the fuzzer's bytes into
// the host's choices, and the check that stops the run when a property fails.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plomir::fuzz {

// Aborts with the property that failed, so libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* target, const char* property) {
  std::fprintf(stderr, "\n%s: property failed: %s\n", target, property);
  std::fflush(stderr);
  std::abort();
}

#define PLOMIR_FUZZ_CHECK(target, condition, property) \
  do {                                                 \
    if (!(condition)) ::plomir::fuzz::fail(target, property); \
  } while (0)

// Reads the input front to back; past its end every read gives zeros, so a
// short input is still a complete (if dull) run.
struct FuzzInput {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;

  FuzzInput(const uint8_t* d, size_t n) : data(d), size(n) {}

  bool empty() const { return pos >= size; }
  size_t left() const { return empty() ? 0 : size - pos; }

  void bytes(void* out, size_t n) {
    auto* to = static_cast<uint8_t*>(out);
    for (size_t k = 0; k < n; ++k) to[k] = pos < size ? data[pos++] : 0;
  }
  uint8_t u8() {
    uint8_t v;
    bytes(&v, 1);
    return v;
  }
  uint16_t u16() {
    uint16_t v;
    bytes(&v, 2);
    return v;
  }
  uint32_t u32() {
    uint32_t v;
    bytes(&v, 4);
    return v;
  }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  uint64_t u64() {
    uint64_t v;
    bytes(&v, 8);
    return v;
  }
  double f64() {
    double v;
    bytes(&v, 8);
    return v;
  }
  bool flag() { return (u8() & 1u) != 0; }

  // One of the table's entries, or (for the last choice) whatever raw() gives.
  template <typename T, size_t N, typename Raw>
  T pick(const T (&table)[N], Raw raw) {
    const uint8_t k = u8();
    if (k % (N + 1) == N) return raw();
    return table[k % (N + 1)];
  }
};

// Values a host might hand over for a normalized parameter or a sample: the
// edges, the specials and any bit pattern.
inline double interestingDouble(FuzzInput& in) {
  static const double table[] = {0.0, 1.0, 0.5, -0.0, -1.0, 2.0, 1e308, -1e308, 1e300, 5e-324,
                                 __builtin_nan(""), __builtin_inf(), -__builtin_inf(), 0.4999999999999999,
                                 1.0 / 7.0, 0.3};
  return in.pick(table, [&in] { return in.f64(); });
}

}  // namespace plomir::fuzz

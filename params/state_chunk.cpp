/*
 * Packs the 30 saved values into a fixed 260-byte chunk and unpacks them again. Encoding writes
 * header, values and checksum without judging the values; decoding checks size, header, checksum
 * and then each value's range. A caller must therefore keep values in range before encoding, or
 * the chunk will be refused when it is loaded.
 */
#include "params/state_chunk.h"

#include <bit>

namespace plomir {

namespace {

constexpr size_t kPayloadSize = kStateValueCount * 8;
constexpr int32_t kVersion = 1;
constexpr uint8_t kMagic[8] = {'P', 'L', 'O', 'M', 'I', 'R', '0', '1'};

static_assert(kStateChunkHeaderSize + kPayloadSize + 4 == kStateChunkSize);

// The chunk is little-endian whatever the host, so every field is moved byte
// by byte.
void putU32(uint8_t* p, uint32_t v) {
  // The lowest byte goes first: version 1 is stored as 01 00 00 00.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t getU32(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

void putF64(uint8_t* p, double d) {
  const uint64_t v = std::bit_cast<uint64_t>(d);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

double getF64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return std::bit_cast<double>(v);
}

uint32_t fnv1a(const uint8_t* bytes, size_t size) {
  uint32_t hash = 0x811C9DC5u;
  for (size_t i = 0; i < size; ++i) {
    // FNV-1a mixes the byte in before multiplying; swapping the steps would change the checksum
    // and make saved chunks unreadable. The product wraps modulo 2^32.
    hash ^= bytes[i];
    hash *= 0x01000193u;
  }
  return hash;
}

}  // namespace

bool stateChunkHeaderValid(const uint8_t* header) {
  for (int i = 0; i < 8; ++i) {
    if (header[i] != kMagic[i]) return false;
  }
  if (static_cast<int32_t>(getU32(header + 8)) != kVersion) return false;
  return getU32(header + 12) == static_cast<uint32_t>(kPayloadSize);
}

void encodeStateChunk(const StateValues& v, uint8_t (&bytes)[kStateChunkSize]) {
  for (int i = 0; i < 8; ++i) bytes[i] = kMagic[i];
  putU32(bytes + 8, static_cast<uint32_t>(kVersion));
  putU32(bytes + 12, static_cast<uint32_t>(kPayloadSize));
  uint8_t* payload = bytes + kStateChunkHeaderSize;
  for (int i = 0; i < kStateValueCount; ++i) putF64(payload + 8 * i, v.values[i]);
  // The checksum covers the values alone; decoding compares the header field by field instead.
  putU32(payload + kPayloadSize, fnv1a(payload, kPayloadSize));
}

bool decodeStateChunk(const uint8_t* bytes, size_t size, StateValues& out) {
  if (bytes == nullptr || size != kStateChunkSize) return false;
  if (!stateChunkHeaderValid(bytes)) return false;
  const uint8_t* payload = bytes + kStateChunkHeaderSize;
  if (fnv1a(payload, kPayloadSize) != getU32(payload + kPayloadSize)) return false;

  StateValues values;
  for (int i = 0; i < kStateValueCount; ++i) {
    const double v = getF64(payload + 8 * i);
    // NaN fails both comparisons, so the negated test refuses it; the range test below would let
    // it through.
    if (!(v < 1e300 && v > -1e300)) return false;
    double limit = 1.0;
    double lower = 0.0;
    // Bend position spans -1 to 1 and bend velocity -3 to 3; parameters and cells stay within 0 to
    // 1.
    if (i == 28) {
      lower = -1.0;
    } else if (i == 29) {
      lower = -3.0;
      limit = 3.0;
    }
    if (v < lower || v > limit) return false;
    values.values[i] = v;
  }
  // Copied once the last value has passed, so a bad final value still leaves out as it was.
  out = values;
  return true;
}

}  // namespace plomir

#include "params/state_chunk.h"

#include <bit>
#include <cstdint>

namespace plomir {

namespace {

constexpr int32_t kHeaderSize = 16;
constexpr int32_t kPayloadSize = kStateValueCount * 8;
constexpr int32_t kChecksumSize = 4;
constexpr int32_t kVersion = 1;
constexpr uint8_t kMagic[8] = {'P', 'L', 'O', 'M', 'I', 'R', '0', '1'};

// The chunk is little-endian whatever the host, so every field is moved byte
// by byte.
void putU32(uint8_t* p, uint32_t v) {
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

uint32_t fnv1a(const uint8_t* bytes, int32_t size) {
  uint32_t hash = 0x811C9DC5u;
  for (int32_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 0x01000193u;
  }
  return hash;
}

// Streams may move fewer bytes than asked, and some answer kResultFalse while
// still moving them; a call that moves nothing, or claims more than it was
// given, can never be trusted to finish.
bool transfer(Steinberg::IBStream* stream, uint8_t* bytes, int32_t size, bool writing) {
  int32_t done = 0;
  while (done < size) {
    Steinberg::int32 count = 0;
    const int32_t asked = size - done;
    const Steinberg::tresult result =
        writing ? stream->write(bytes + done, asked, &count) : stream->read(bytes + done, asked, &count);
    const bool accepted = result == Steinberg::kResultOk || result == Steinberg::kResultFalse;
    if (!accepted || count <= 0 || count > asked) return false;
    done += count;
  }
  return true;
}

}  // namespace

bool writeStateChunk(Steinberg::IBStream* s, const StateValues& v) {
  uint8_t header[kHeaderSize];
  uint8_t payload[kPayloadSize];
  uint8_t checksum[kChecksumSize];
  for (int i = 0; i < 8; ++i) header[i] = kMagic[i];
  putU32(header + 8, static_cast<uint32_t>(kVersion));
  putU32(header + 12, static_cast<uint32_t>(kPayloadSize));
  for (int i = 0; i < kStateValueCount; ++i) putF64(payload + 8 * i, v.values[i]);
  putU32(checksum, fnv1a(payload, kPayloadSize));
  if (s == nullptr) return false;
  return transfer(s, header, kHeaderSize, true) && transfer(s, payload, kPayloadSize, true) &&
         transfer(s, checksum, kChecksumSize, true);
}

bool readStateChunk(Steinberg::IBStream* s, StateValues& out) {
  if (s == nullptr) return false;
  // Zeroed, so that a stream that reports bytes it never moved leaves zeros
  // behind instead of whatever an earlier call left on the stack.
  uint8_t header[kHeaderSize] = {};
  if (!transfer(s, header, kHeaderSize, false)) return false;
  for (int i = 0; i < 8; ++i) {
    if (header[i] != kMagic[i]) return false;
  }
  if (static_cast<int32_t>(getU32(header + 8)) != kVersion) return false;
  if (static_cast<int32_t>(getU32(header + 12)) != kPayloadSize) return false;

  uint8_t payload[kPayloadSize] = {};
  uint8_t checksum[kChecksumSize] = {};
  if (!transfer(s, payload, kPayloadSize, false)) return false;
  if (!transfer(s, checksum, kChecksumSize, false)) return false;
  if (fnv1a(payload, kPayloadSize) != getU32(checksum)) return false;

  StateValues values;
  for (int i = 0; i < kStateValueCount; ++i) {
    const double v = getF64(payload + 8 * i);
    if (!(v < 1e300 && v > -1e300)) return false;
    double limit = 1.0;
    double lower = 0.0;
    if (i == 28) {
      lower = -1.0;
    } else if (i == 29) {
      lower = -3.0;
      limit = 3.0;
    }
    if (v < lower || v > limit) return false;
    values.values[i] = v;
  }
  out = values;
  return true;
}

}  // namespace plomir

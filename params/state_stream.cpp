#include "params/state_stream.h"

#include <cstdint>

namespace plomir {

namespace {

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

constexpr int32_t kHeaderSize = static_cast<int32_t>(kStateChunkHeaderSize);
constexpr int32_t kPayloadSize = kStateValueCount * 8;
constexpr int32_t kChecksumSize = 4;

}  // namespace

// Header, values and checksum go to the stream as three writes, as they
// always have.
bool writeStateBytes(Steinberg::IBStream* s, const uint8_t (&bytes)[kStateChunkSize]) {
  if (s == nullptr) return false;
  uint8_t* b = const_cast<uint8_t*>(bytes);
  return transfer(s, b, kHeaderSize, true) && transfer(s, b + kHeaderSize, kPayloadSize, true) &&
         transfer(s, b + kHeaderSize + kPayloadSize, kChecksumSize, true);
}

bool readStateBytes(Steinberg::IBStream* s, uint8_t (&bytes)[kStateChunkSize]) {
  if (s == nullptr) return false;
  // Zeroed, so that a stream that reports bytes it never moved leaves zeros
  // behind instead of whatever an earlier call left on the stack.
  for (uint8_t& b : bytes) b = 0;
  if (!transfer(s, bytes, kHeaderSize, false)) return false;
  if (!stateChunkHeaderValid(bytes)) return false;
  return transfer(s, bytes + kHeaderSize, kPayloadSize, false) &&
         transfer(s, bytes + kHeaderSize + kPayloadSize, kChecksumSize, false);
}

bool writeStateChunk(Steinberg::IBStream* s, const StateValues& v) {
  uint8_t bytes[kStateChunkSize];
  encodeStateChunk(v, bytes);
  return writeStateBytes(s, bytes);
}

bool readStateChunk(Steinberg::IBStream* s, StateValues& out) {
  uint8_t bytes[kStateChunkSize];
  return readStateBytes(s, bytes) && decodeStateChunk(bytes, kStateChunkSize, out);
}

}  // namespace plomir

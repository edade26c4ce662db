#pragma once

#include <cstddef>
#include <cstdint>

namespace plomir {

// The material's memory of deformation, saved with the parameters.
struct ShapeState {
  double cells[8];
  double bendPosition;
  double bendVelocity;
};

// Parameters 0 to 19, then the eight cells, bend position and bend velocity.
constexpr int kStateValueCount = 30;
struct StateValues {
  double values[30];
};

// Magic, version and payload size (16 bytes), the 30 values as little-endian
// doubles (240 bytes), then an FNV-1a checksum of the values (4 bytes).
constexpr size_t kStateChunkHeaderSize = 16;
constexpr size_t kStateChunkSize = 260;

// True when the first 16 bytes are the header of a chunk this build reads.
bool stateChunkHeaderValid(const uint8_t* header);
// True only for exactly kStateChunkSize bytes whose header, checksum and every
// value are valid; a failed decode leaves out untouched.
bool decodeStateChunk(const uint8_t* bytes, size_t size, StateValues& out);
void encodeStateChunk(const StateValues& v, uint8_t (&bytes)[kStateChunkSize]);

}  // namespace plomir

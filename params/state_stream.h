#pragma once

#include "params/state_chunk.h"
#include "pluginterfaces/base/ibstream.h"

namespace plomir {

// The state chunk through a VST 3 stream. Both return true only when the
// whole 260-byte chunk went through; a failed read leaves out untouched.
bool readStateChunk(Steinberg::IBStream* s, StateValues& out);
bool writeStateChunk(Steinberg::IBStream* s, const StateValues& v);

// The chunk's bytes as they are: the read stops after a header that is not
// ours and checks nothing else (decodeStateChunk does).
bool readStateBytes(Steinberg::IBStream* s, uint8_t (&bytes)[kStateChunkSize]);
bool writeStateBytes(Steinberg::IBStream* s, const uint8_t (&bytes)[kStateChunkSize]);

}  // namespace plomir

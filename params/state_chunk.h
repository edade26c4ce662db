#pragma once

#include "pluginterfaces/base/ibstream.h"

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

// Both return true only when the whole 260-byte chunk went through; a failed
// read leaves out untouched.
bool readStateChunk(Steinberg::IBStream* s, StateValues& out);
bool writeStateChunk(Steinberg::IBStream* s, const StateValues& v);

}  // namespace plomir

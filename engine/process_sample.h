#pragma once

namespace plomir {

struct MaterialEngine;

struct StereoSample {
  double left;
  double right;
};

// One stereo frame through the material; runs the control update first on
// every 32nd frame. Mono callers pass the same value on both inputs.
StereoSample processSample(MaterialEngine& engine, double left, double right);

// Two consecutive frames, in[n] = {left, right}, with the same result to the
// bit as two processSample calls; nothing may change the engine between the
// two frames. The frames' independent work interleaves, so a pair costs less
// than two single frames.
void processFramePair(MaterialEngine& engine, const double (&in)[2][2], StereoSample (&out)[2]);

}  // namespace plomir

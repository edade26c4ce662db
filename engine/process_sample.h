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

// count consecutive frames, in[n] = {left, right}, with the same result to
// the bit as count processSample calls; nothing may change the engine between
// them. The bodies of the frames up to each control update run before their
// outputs and in pairs, so a run costs less than single frames.
void processFrames(MaterialEngine& engine, const double (*in)[2], StereoSample* out, int count);

}  // namespace plomir

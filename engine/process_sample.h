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

// The same, with the Mix and Output targets of frame n set to levels[n][0]
// and levels[n][1] before it starts, as a write of both before each of count
// processSample calls would set them; the targets keep the last frame's.
// Ramps of the two parameters, which the frames read on every sample, then
// need no call per frame.
void processFrames(MaterialEngine& engine, const double (*in)[2], StereoSample* out, int count,
                   const double (*levels)[2]);

// The same for a caller that knows its input is silent and can write silent
// output in bulk: in null stands for count frames of +0 (nothing scans it),
// levels may be null. True: every frame rested, every output is +0 on both
// sides and out is left as it was; false: out holds all count frames.
bool processRun(MaterialEngine& engine, const double (*in)[2], StereoSample* out, int count,
                const double (*levels)[2]);

}  // namespace plomir

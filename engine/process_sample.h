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

}  // namespace plomir

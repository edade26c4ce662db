#pragma once

namespace plomir {

struct MaterialEngine;

// The slow half of the engine: glides, Motion LFO, bend spring, damage cells
// and every coefficient the per-sample path holds for the next 32 samples.
// With init set the glides jump and the line delays land on their targets.
void controlUpdate(MaterialEngine& engine, bool init);

// The control update of a frame at rest: the same, but for the loop gains,
// which wait for settleRest.
void restingControlUpdate(MaterialEngine& engine);

// What resting frames left for later, taken now: the loop gains the last
// control update would have set and the delay glides the frames owe. Every
// frame that writes the lines calls it first; so must whoever reads the
// record whole.
void settleRest(MaterialEngine& engine);

// bodyBlend, foldDrive and foldAmount from the smoothed values and the damage.
// The control update calls it; so must whoever writes smoothed values between
// two updates.
void refreshFrameCoefficients(MaterialEngine& engine);

}  // namespace plomir

#pragma once

namespace plomir {

struct MaterialEngine;

// The slow half of the engine: glides, Motion LFO, bend spring, damage cells
// and every coefficient the per-sample path holds for the next 32 samples.
// With init set the glides jump and the line delays land on their targets.
void controlUpdate(MaterialEngine& engine, bool init);

// The control update of a frame at rest: the same, but for the loop gains,
// which wait for settleFeedback.
void restingControlUpdate(MaterialEngine& engine);

// The loop gains the last control update would have set, where a resting one
// left them behind; nothing otherwise.
void settleFeedback(MaterialEngine& engine);

// bodyBlend, foldDrive and foldAmount from the smoothed values and the damage.
// The control update calls it; so must whoever writes smoothed values between
// two updates.
void refreshFrameCoefficients(MaterialEngine& engine);

}  // namespace plomir

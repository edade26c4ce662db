#pragma once

namespace plomir {

struct MaterialEngine;

// Whether a glide step leaves every delay as it is, to the bit; until the
// targets or the glide change, so then do all further steps. A delay never
// reaches its target exactly, but where the targets rest (Motion Depth 0,
// the spring settled) it comes to a stop a few units in the last place short
// of it, since the step there is below half a unit.
bool glidesHold(const MaterialEngine& engine);

// The delay glides of frames consecutive frames, exactly as the frames
// themselves move them.
void glideDelays(MaterialEngine& engine, int frames);

// glideDelays toward the given targets at the given glide, as frames of an
// earlier control period take them.
void glideDelaysToward(MaterialEngine& engine, const double (*targets)[2], double glide, int frames);

// The glides resting frames owe, taken now.
void settleGlides(MaterialEngine& engine);

// The lanes glideDelays runs in on this processor: 2, 4 or 8.
int glideLanes();

// glideDelays in the given number of lanes (2, 4 or 8); false, and nothing
// done, where the processor has no such lanes.
bool glideDelaysIn(int lanes, MaterialEngine& engine, int frames);

}  // namespace plomir

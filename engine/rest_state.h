#pragma once

#include <emmintrin.h>

namespace plomir {

struct MaterialEngine;

// Whether every sample of count frames is +0 on both channels.
bool silentFrames(const double (*in)[2], int count);

// Whether a frame of +0 input leaves the body, the fold and the DC blocker
// exactly as they are and gives +0 out: every loop and DC blocker state is +0
// and every slot of every line holds +0. Nothing then changes them but the
// write position, until an input sample is not +0.
bool bodyAtRest(const MaterialEngine& engine);

// Whether the Keep Lows split adds nothing but a signed zero to the frames up
// to the next control update: its state is 0, or the split is switched off.
// Switched off, a state that is not 0 still glides toward 0 as it would and
// has to be carried frame by frame.
bool lowsAtRest(const MaterialEngine& engine);

// After frames that wrote the 16 float samples of each frame ORed into
// written: anything but +0 makes every slot count again.
void noteLineWrites(MaterialEngine& engine, __m128 written, int frames);

}  // namespace plomir

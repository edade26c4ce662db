#pragma once

// The lanes of Mix and Output, which the engine reads on every frame: the
// block runner hands their values to the engine as per-frame levels.

#include <cstdint>

#include "processor/block_runner.h"
#include "processor/lane_cursor.h"

namespace plomir {

// The Mix and Output targets of run frames from start on, those before them
// in before, as the level lanes (cursors[lanes[0 .. laneCount - 1]]) would
// leave them frame by frame: in table order, each lane's
// due points (taken here) and then its ramp value, so that of two lanes of
// one id the later writes last; a frame no lane writes keeps the frame
// before's.
void runLevels(ChangeSource& source, LaneCursor* cursors, const int8_t* lanes, int laneCount, bool rampShape,
               const double (&before)[2], int32_t start, int32_t run, double (*levels)[2]);

}  // namespace plomir

#pragma once

#include <cstdint>

#include "editor/draw/canvas.h"

namespace plomir {

// Pixels of work memory areaReduce needs for a target this wide and a source
// this wide: a table of each target column's taps, one of where runs of
// source columns end in target columns, and three source rows reduced along
// their length.
inline int64_t areaReduceTablePixels(int32_t targetWidth, int32_t sourceWidth) {
  return 7 * static_cast<int64_t>(targetWidth) + static_cast<int64_t>(sourceWidth);
}

// Fills the target with the source (sourceWidth x sourceHeight pixels) reduced
// by an area filter: each target pixel is the mean, per channel, of the
// source area it covers, with coverage counted in 256ths on each axis and
// rounded to the nearest level. Each source side must lie between the
// target's and twice it, else nothing is drawn. table holds
// areaReduceTablePixels(target.width, sourceWidth) pixels. Allocates nothing.
void areaReduce(const uint32_t* source, int32_t sourceWidth, int32_t sourceHeight, Canvas& target, uint32_t* table);

}  // namespace plomir

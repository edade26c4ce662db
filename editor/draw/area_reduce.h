#pragma once

#include <cstdint>

#include "editor/draw/canvas.h"

namespace plomir {

// Pixels of work memory areaReduce needs for a target this wide and a source
// this wide: a table of each target column's taps, one of where runs of
// source columns end in target columns, three source rows reduced along their
// length, the target columns each block of sixteen source columns reaches,
// and for each of the three rows the ranges of columns where it changed.
inline int64_t areaReduceTablePixels(int32_t targetWidth, int32_t sourceWidth) {
  return 16 * ((int64_t{targetWidth} + 3) / 4) + 3 * int64_t{targetWidth} + int64_t{sourceWidth} +
         8 * ((int64_t{sourceWidth} + 15) / 16);
}

// A reduction handed its source in bands of rows, from the top down, so that
// the whole source never has to exist at once: beginAreaReduce, then
// areaReduceBand for each band. The fields are the reduction's own.
struct AreaReduction {
  Canvas* target = nullptr;
  int64_t sourceWidth = 0;
  int64_t sourceHeight = 0;
  const uint32_t* taps = nullptr;     // per group of four target columns: first source columns, weights
  const uint32_t* flatEnd = nullptr;  // per source column: target columns wholly at or before it
  uint32_t* reducedRows = nullptr;    // three source rows reduced along their length
  const uint32_t* blockColumns = nullptr;  // per 16 source columns: the target columns they reach
  bool fourToThreeColumns = false;    // four source columns to three target ones
  bool fourToThreeRows = false;       // and four rows to three: reduced three rows at a time
  int64_t nextTargetRow = 0;
  int64_t lastReduced = -1;  // the last source row reduced along its length
  int64_t slotOf[3] = {0, 0, 0};
  int64_t nextSlot = 0;
  uint32_t* changes = nullptr;  // per slot: the column ranges where it differs from the row reduced before it
  int64_t changeCount[3] = {0, 0, 0};
  // The window filled: target columns [columnBegin, columnEnd) from the
  // source columns [sourceBegin, sourceEnd) they take, the rows from
  // firstSourceRow on; bands have rows bandStride pixels apart.
  int64_t columnBegin = 0;
  int64_t columnEnd = 0;
  int64_t sourceBegin = 0;
  int64_t sourceEnd = 0;
  int64_t firstSourceRow = 0;
  int64_t bandStride = 0;
};

// Sets the reduction up to fill the target with the source (sourceWidth x
// sourceHeight pixels) reduced by an area filter: each target pixel is the
// mean, per channel, of the source area it covers, with coverage counted in
// 256ths on each axis and rounded to the nearest level. Each source side must
// lie between the target's and twice it; false, and nothing to draw, when not.
// table holds areaReduceTablePixels(target.width, sourceWidth) pixels and the
// target stays in place until the last band. Allocates nothing.
bool beginAreaReduce(AreaReduction& reduction, int32_t sourceWidth, int32_t sourceHeight, Canvas& target,
                     uint32_t* table);

// beginAreaReduce on a table that one with the same sizes filled before and
// that nothing has written since but reductions begun or resumed on it: the
// tables are not computed again.
bool resumeAreaReduce(AreaReduction& reduction, int32_t sourceWidth, int32_t sourceHeight, Canvas& target,
                      uint32_t* table);

// The source columns [sourceFirst, sourceEnd) that target columns [begin,
// end) take with any weight; at four to three, whole groups of four.
void areaReduceSourceColumns(const AreaReduction& reduction, int64_t begin, int64_t end, int64_t& sourceFirst,
                             int64_t& sourceEnd);

// The same for target rows [begin, end).
void areaReduceSourceRows(const AreaReduction& reduction, int64_t begin, int64_t end, int64_t& sourceFirst,
                          int64_t& sourceEnd);

// Turns a begun reduction to a window of the target: from here on it fills
// only columns [columnBegin, columnEnd) of the target rows from rowBegin on,
// from bands that hold the source columns areaReduceSourceColumns names,
// their rows stride pixels apart and each row's pointer indexed by source
// column. At four rows to three the window starts and ends on whole groups
// of three target columns and rows. Target pixels outside it are left alone;
// inside it they are those of the whole reduction.
void restartAreaReduce(AreaReduction& reduction, int64_t columnBegin, int64_t columnEnd, int64_t rowBegin,
                       int64_t stride);

// The source rows [first, end) a band must hold for areaReduceBand to fill
// the target rows before targetEnd that are not yet filled.
void areaReduceBandRows(const AreaReduction& reduction, int64_t targetEnd, int64_t& first, int64_t& end);

// Fills the target rows before targetEnd that are not yet filled from a band
// of source rows starting at row bandTop, which must hold the rows
// areaReduceBandRows names.
void areaReduceBand(AreaReduction& reduction, const uint32_t* band, int64_t bandTop, int64_t targetEnd);

// The whole source in one band.
void areaReduce(const uint32_t* source, int32_t sourceWidth, int32_t sourceHeight, Canvas& target, uint32_t* table);

}  // namespace plomir

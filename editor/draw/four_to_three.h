#pragma once

#include <cstdint>

namespace plomir {

// The area filter at four source pixels to three, the ratio of the commonest
// size between whole scales (150 %, drawn at 200 %): target pixel 3g + m takes
// source pixels 4g + m and 4g + m + 1 in quarters, (3, 1), (2, 2) and (1, 3)
// for m = 0, 1, 2. Those are the area weights in 256ths, and each sum is
// rounded as blendPixels rounds it, so the pixels are exactly those of the
// general reduction; only the work differs.

// Target columns [from, to) of one source row, reduced along its length.
// Whole groups of three are written, so up to two pixels either side of
// [from, to) are written too, with what the row gives them.
void reduceRowFourToThree(uint32_t* out, const uint32_t* row, int64_t from, int64_t to);

// Columns [from, to) (multiples of three) of three target rows from four
// source rows, reduced along the rows and then down the columns. Each target
// pixel is written once and each source pixel read once.
void reduceRowsFourToThree(const uint32_t* const in[4], uint32_t* const out[3], int64_t from, int64_t to);

}  // namespace plomir

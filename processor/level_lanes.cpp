#include "processor/level_lanes.h"

#include <immintrin.h>

#include <bit>

namespace plomir {

namespace {

constexpr uint64_t kNegativeZero = 0x8000000000000000u;

// The ramp frames of a segment two at a time in four lanes, where the
// processor has them: the same IEEE operations on each lane, in the same
// order, as the frames in two lanes (AVX has no fused multiply-add to
// contract them into), so the same bits. The segment's division per frame
// bounds its pace, and two frames share one here. Returns the first frame
// not done.
__attribute__((target("avx"))) int32_t wideRampFrames(StereoPair at, StereoPair span, StereoPair prev,
                                                      StereoPair delta, StereoMask ramped, StereoPair hold,
                                                      int32_t from, int32_t to, double (*levels)[2]) {
  __m256d at4 = _mm256_setr_pd(at[0], at[1], at[0] + 1.0, at[1] + 1.0);
  const __m256d span4 = _mm256_setr_pd(span[0], span[1], span[0], span[1]);
  const __m256d prev4 = _mm256_setr_pd(prev[0], prev[1], prev[0], prev[1]);
  const __m256d delta4 = _mm256_setr_pd(delta[0], delta[1], delta[0], delta[1]);
  const __m256d hold4 = _mm256_setr_pd(hold[0], hold[1], hold[0], hold[1]);
  const __m256d mask4 = _mm256_castsi256_pd(_mm256_setr_epi64x(ramped[0], ramped[1], ramped[0], ramped[1]));
  const __m256d zero = _mm256_setzero_pd();
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d two = _mm256_set1_pd(2.0);
  int32_t k = from;
  for (; k + 1 < to; k += 2) {
    const __m256d v = _mm256_add_pd(prev4, _mm256_mul_pd(delta4, _mm256_div_pd(at4, span4)));
    const __m256d clamped = _mm256_min_pd(one, _mm256_max_pd(zero, v));
    _mm256_storeu_pd(levels[k], _mm256_or_pd(_mm256_and_pd(mask4, clamped), _mm256_andnot_pd(mask4, hold4)));
    at4 = _mm256_add_pd(at4, two);
  }
  return k;
}

bool hasWideLanes() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx");
}

// Asked once, as the module loads: the audio path takes no guard.
const bool kWideLevels = hasWideLanes();

// The frames of a run from start + from to start + to - 1, in which no level
// lane has a point due: each column holds its value or follows the ramp of
// its last ramping lane in table order, which writes on every frame after
// the others. Both columns of a frame in the lanes of one register, each
// what rampValue computes.
void segmentLevels(const LaneCursor* const (&ramp)[2], const double (&held)[2], int32_t start, int32_t from,
                   int32_t to, double (*levels)[2]) {
  StereoPair at = {0.0, 0.0};
  StereoPair span = {1.0, 1.0};
  StereoPair prev = {0.0, 0.0};
  StereoPair delta = {0.0, 0.0};
  StereoMask ramped = {0, 0};
  StereoPair hold = {held[0], held[1]};
  bool anyRamp = false;
  for (int column = 0; column < 2; ++column) {
    const LaneCursor* c = ramp[column];
    if (!c) continue;
    // Between two equal points delta is +0, so that delta * t is +0 and the
    // ramp gives prev on every frame, but for a prev of -0, which becomes +0:
    // hosts send such points on every cycle of a flat lane.
    if (std::bit_cast<uint64_t>(c->rampDelta) == 0 && std::bit_cast<uint64_t>(c->prevValue) != kNegativeZero) {
      hold[column] = c->prevValue;
      continue;
    }
    anyRamp = true;
    at[column] = offsetSpan(c->prevOffset, start + from);
    span[column] = c->rampSpan;
    prev[column] = c->prevValue;
    delta[column] = c->rampDelta;
    ramped[column] = -1;
  }
  if (!anyRamp) {
    for (int32_t k = from; k < to; ++k) storePair(levels[k], hold);
    return;
  }
  // A ramp's point lies before the segment (taken at an earlier frame) and
  // its next one after it, so each span is strictly between 0 and the
  // ramp's, whose quotient, correctly rounded, lies in (0, 1): clamp01 keeps
  // it. What follows is finite, from clamped points.
  int32_t k = from;
  if (kWideLevels && to - from >= 2) k = wideRampFrames(at, span, prev, delta, ramped, hold, from, to, levels);
  // Whole numbers below 2^53: exactly each frame's offsetSpan.
  at = at + static_cast<double>(k - from);
  for (; k < to; ++k) {
    const StereoPair t = at / span;
    storePair(levels[k], pairSelect(ramped, clampFinitePair01(prev + delta * t), hold));
    at = at + 1.0;
  }
}

}  // namespace

void runLevels(ChangeSource& source, LaneCursor* cursors, const int8_t* lanes, int laneCount, bool rampShape,
               const double (&before)[2], int32_t start, int32_t run, double (*levels)[2]) {
  double held[2] = {before[0], before[1]};
  int32_t k = 0;
  while (k < run) {
    const int32_t frame = start + k;
    bool due = false;
    int32_t until = run;
    for (int n = 0; n < laneCount; ++n) {
      const LaneCursor& c = cursors[lanes[n]];
      if (!c.valid) continue;
      if (frame >= c.nextOffset) {
        due = true;
      } else if (c.nextOffset - start < until) {
        // frame < nextOffset, so the difference is positive and fits.
        until = c.nextOffset - start;
      }
    }
    if (due) {
      for (int n = 0; n < laneCount; ++n) {
        LaneCursor& c = cursors[lanes[n]];
        if (!c.valid) continue;
        const int column = c.id == static_cast<int32_t>(kParamMix) ? 0 : 1;
        if (frame < c.nextOffset) {
          if (c.ramps) held[column] = rampValue(c, frame);
          continue;
        }
        held[column] = takeContinuousPoints(source, c, frame, rampShape);
      }
      levels[k][0] = held[0];
      levels[k][1] = held[1];
      k += 1;
      continue;
    }
    const LaneCursor* ramp[2] = {nullptr, nullptr};
    for (int n = 0; n < laneCount; ++n) {
      const LaneCursor& c = cursors[lanes[n]];
      if (c.valid && c.ramps) ramp[c.id == static_cast<int32_t>(kParamMix) ? 0 : 1] = &c;
    }
    segmentLevels(ramp, held, start, k, until, levels);
    held[0] = levels[until - 1][0];
    held[1] = levels[until - 1][1];
    k = until;
  }
}

}  // namespace plomir

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "editor/draw/canvas.h"
#include "editor/draw/editor_frame.h"
#include "editor/draw/editor_size.h"
#include "editor/draw/scaled_frame.h"
#include "params/param_table.h"

// A whole frame against one plain fill of the same canvas in the same run;
// the frame is redrawn 30 times a second, so the ratio is what matters.

namespace {

using namespace plomir;

struct Frame {
  Frame() : pixels(static_cast<size_t>(kEditorWidth) * kEditorHeight), canvas{pixels.data(), kEditorWidth, kEditorHeight} {
    for (uint32_t i = 0; i < kEditableParamCount; ++i) values[i] = kMaterialPresets[0].values[i];
  }
  std::vector<uint32_t> pixels;
  Canvas canvas;
  double values[kParamCount] = {};
};

void BM_PlainFill(benchmark::State& state) {
  Frame f;
  uint32_t color = kColorBackground;
  for (auto _ : state) {
    fillSpans(f.canvas, 0, f.canvas.width, 0, f.canvas.height, color);
    color ^= 1u;  // keeps the stores from being folded away between runs
    benchmark::DoNotOptimize(f.pixels.data());
    benchmark::ClobberMemory();
  }
}

void BM_RenderDefault(benchmark::State& state) {
  Frame f;
  const EditorViewState view{f.values, false, -1, -1, -1};
  for (auto _ : state) {
    renderEditor(f.canvas, view);
    benchmark::DoNotOptimize(f.pixels.data());
    benchmark::ClobberMemory();
  }
}

// List open, every lattice node that can crack cracked, RANDOM and REPAIR lit.
void BM_RenderBusiest(benchmark::State& state) {
  Frame f;
  f.values[kParamBend] = 0.3;
  f.values[kParamForce] = 1.0;
  f.values[kParamFracture] = 1.0;
  f.values[kParamHoldShape] = 1.0;
  f.values[kParamBypass] = 1.0;
  const EditorViewState view{f.values, true, -3, 860, 60};
  for (auto _ : state) {
    renderEditor(f.canvas, view);
    benchmark::DoNotOptimize(f.pixels.data());
    benchmark::ClobberMemory();
  }
}

// The default frame at a window scale as the editor draws it, over the frame
// before it on the same canvas, against BM_RenderDefault (1x) and against the
// whole scale above it: at 2x it is drawn at twice the resolution; at 1.1x,
// 1.25x, 1.5x and 1.75x the parts a state can change are drawn at 2x and
// reduced by area, at 2.5x and 3.5x at the whole scale above. What it draws
// again does not depend on the state before, but for the list's place and
// the crosshair's.
enum class Drawn { kOver, kListToggled, kWhole };

void renderScaled(benchmark::State& state, bool busiest, Drawn drawn) {
  const double scale = static_cast<double>(state.range(0)) / 100.0;
  const EditorSize size = editorSizeForScale(scale);
  Frame f;
  if (busiest) {
    f.values[kParamBend] = 0.3;
    f.values[kParamForce] = 1.0;
    f.values[kParamFracture] = 1.0;
    f.values[kParamHoldShape] = 1.0;
    f.values[kParamBypass] = 1.0;
  }
  std::vector<uint32_t> pixels(static_cast<size_t>(size.width) * size.height);
  std::vector<uint32_t> scratch(static_cast<size_t>(scaledFrameScratchPixels(size.width, size.height)) + 1);
  Canvas canvas{pixels.data(), size.width, size.height};
  EditorViewState view = busiest ? EditorViewState{f.values, true, -3, 860, 60}
                                 : EditorViewState{f.values, false, -1, -1, -1};
  for (auto _ : state) {
    if (drawn == Drawn::kWhole) {
      renderEditorScaled(canvas, scratch.data(), view);
    } else {
      if (drawn == Drawn::kListToggled) view.listOpen = !view.listOpen;
      updateEditorScaled(canvas, scratch.data(), view);
    }
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
}

void BM_RenderScaled(benchmark::State& state) { renderScaled(state, false, Drawn::kOver); }

// The same with the list open, every lattice node that can crack cracked,
// RANDOM and REPAIR lit.
void BM_RenderScaledBusiest(benchmark::State& state) { renderScaled(state, true, Drawn::kOver); }

// The busiest frame with the list opening and closing from frame to frame,
// which draws the list's whole place again.
void BM_RenderScaledListToggled(benchmark::State& state) { renderScaled(state, true, Drawn::kListToggled); }

// The whole frame drawn afresh, as the first frame at a size is.
void BM_RenderScaledWhole(benchmark::State& state) { renderScaled(state, false, Drawn::kWhole); }

BENCHMARK(BM_PlainFill);
BENCHMARK(BM_RenderDefault);
BENCHMARK(BM_RenderBusiest);
// The sizes between whole scales in percent, each after the whole scale below
// it and before the one above.
void betweenAndAbove(benchmark::internal::Benchmark* b) {
  for (const int64_t percent : {110, 125, 150, 175, 200, 250, 300, 350, 400}) b->Arg(percent);
}

BENCHMARK(BM_RenderScaled)->Arg(100)->Apply(betweenAndAbove);
BENCHMARK(BM_RenderScaledBusiest)->Apply(betweenAndAbove);
BENCHMARK(BM_RenderScaledListToggled)->Apply(betweenAndAbove);
BENCHMARK(BM_RenderScaledWhole)->Arg(110)->Arg(125)->Arg(150)->Arg(175)->Arg(250)->Arg(350);

}  // namespace

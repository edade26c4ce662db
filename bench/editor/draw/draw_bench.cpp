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

// The default frame at a window scale, against BM_RenderDefault (1x) and
// against the whole scale above it: at 2x it is drawn at twice the
// resolution, at 1.1x, 1.25x, 1.5x and 1.75x at 2x and then reduced by area,
// at 2.5x and 3.5x at the whole scale above and reduced.
void BM_RenderScaled(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0)) / 100.0;
  const EditorSize size = editorSizeForScale(scale);
  Frame f;
  std::vector<uint32_t> pixels(static_cast<size_t>(size.width) * size.height);
  std::vector<uint32_t> scratch(static_cast<size_t>(scaledFrameScratchPixels(size.width, size.height)) + 1);
  Canvas canvas{pixels.data(), size.width, size.height};
  const EditorViewState view{f.values, false, -1, -1, -1};
  for (auto _ : state) {
    renderEditorScaled(canvas, scratch.data(), view);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_PlainFill);
BENCHMARK(BM_RenderDefault);
BENCHMARK(BM_RenderBusiest);
BENCHMARK(BM_RenderScaled)
    ->Arg(100)
    ->Arg(110)
    ->Arg(125)
    ->Arg(150)
    ->Arg(175)
    ->Arg(200)
    ->Arg(250)
    ->Arg(300)
    ->Arg(350)
    ->Arg(400);

}  // namespace

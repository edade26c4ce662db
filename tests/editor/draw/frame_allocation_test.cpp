#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "editor/draw/canvas.h"
#include "editor/draw/editor_frame.h"
#include "editor/draw/scaled_frame.h"
#include "params/param_table.h"

// Every operator new of this program is counted, so a frame that allocates
// shows up however it does it.
namespace {
std::atomic<int64_t> allocations{0};
}  // namespace

// The replacements are kept out of line: inlined, GCC sees the malloc behind
// a new meet the operator delete of the same pointer and warns of a
// mismatched pair.
[[gnu::noinline]] void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace plomir {
namespace {

TEST(FrameAllocation, RenderingAllocatesNothing) {
  std::vector<uint32_t> pixels(static_cast<size_t>(kEditorWidth) * kEditorHeight);
  Canvas canvas{pixels.data(), kEditorWidth, kEditorHeight};
  double values[kParamCount] = {};
  for (uint32_t i = 0; i < kEditableParamCount; ++i) values[i] = kMaterialPresets[3].values[i];
  values[kParamForce] = 1.0;
  values[kParamMix] = 0.5;
  const EditorViewState states[] = {{values, false, -1, -1, -1}, {values, true, -3, 885, 87}, {values, true, -6, 0, 0}};
  // Counted from the very first frame: nothing is set up lazily on the heap either.
  const int64_t before = allocations.load();
  for (const EditorViewState& state : states) renderEditor(canvas, state);
  EXPECT_EQ(allocations.load(), before);
}

// Between whole scales too: the reduction works in the caller's scratch block.
TEST(FrameAllocation, ScaledRenderingAllocatesNothing) {
  double values[kParamCount] = {};
  for (uint32_t i = 0; i < kEditableParamCount; ++i) values[i] = kMaterialPresets[5].values[i];
  const EditorViewState state{values, true, -6, 860, 60};
  for (const auto& [width, height] : {std::pair{2048, 1360}, std::pair{1536, 1020}, std::pair{3073, 2040}}) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    std::vector<uint32_t> scratch(static_cast<size_t>(scaledFrameScratchPixels(width, height)) + 1);
    Canvas canvas{pixels.data(), width, height};
    const int64_t before = allocations.load();
    renderEditorScaled(canvas, scratch.data(), state);
    EXPECT_EQ(allocations.load(), before) << width << "x" << height;
    // Frames drawn over the last, the list closing in the second.
    updateEditorScaled(canvas, scratch.data(), state);
    updateEditorScaled(canvas, scratch.data(), EditorViewState{values, false, -1, -1, -1});
    EXPECT_EQ(allocations.load(), before) << width << "x" << height;
  }
}

}  // namespace
}  // namespace plomir

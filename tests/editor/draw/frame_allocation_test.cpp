#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "editor/draw/canvas.h"
#include "editor/draw/editor_frame.h"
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

}  // namespace
}  // namespace plomir

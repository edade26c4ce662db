#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "canvas_fixture.h"
#include "preset_values.h"
#include "editor/draw/canvas.h"
#include "editor/draw/editor_frame.h"
#include "editor/draw/editor_size.h"
#include "editor/draw/knob.h"
#include "editor/draw/scaled_frame.h"
#include "params/param_table.h"

namespace plomir {
namespace {

using test::GuardedBlock;
using test::OwnedCanvas;
using Values = test::PresetValues;

struct Size {
  int32_t width, height;
};

// Between whole scales: the sizes musicians meet, both ratios reduced four to
// three (1.5x, 2.25x) and a pixel above a whole scale.
constexpr Size kSizes[] = {{1126, 748}, {1280, 850},  {1536, 1020}, {1792, 1190},
                           {2304, 1530}, {2560, 1700}, {3584, 2380}, {1025, 680}};

struct State {
  std::string name;
  Values values{0};
  bool listOpen = false;
  int32_t dragTarget = -1;
  int32_t mouseX = -1;
  int32_t mouseY = -1;
  EditorViewState view() const { return {values.v, listOpen, dragTarget, mouseX, mouseY}; }
};

std::vector<uint32_t> wholeFrame(const State& state, Size size) {
  OwnedCanvas c(size.width, size.height);
  std::vector<uint32_t> scratch(static_cast<size_t>(scaledFrameScratchPixels(size.width, size.height)));
  renderEditorScaled(c.canvas, scratch.data(), state.view());
  return c.pixels;
}

// The whole frame, drawn afresh each time into blocks of its own.
struct WholeFrames {
  explicit WholeFrames(Size size)
      : canvas(size.width, size.height),
        scratch(static_cast<size_t>(scaledFrameScratchPixels(size.width, size.height))) {}
  const std::vector<uint32_t>& of(const State& state) {
    renderEditorScaled(canvas.canvas, scratch.data(), state.view());
    return canvas.pixels;
  }
  OwnedCanvas canvas;
  std::vector<uint32_t> scratch;
};

::testing::AssertionResult samePixels(const uint32_t* got, const std::vector<uint32_t>& expected, int32_t width) {
  int64_t count = 0, first = -1;
  for (size_t i = 0; i < expected.size(); ++i) {
    if (got[i] == expected[i]) continue;
    if (count++ == 0) first = static_cast<int64_t>(i);
  }
  if (count == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << count << " pixels differ, the first at (" << first % width << ", "
                                       << first / width << ")";
}

std::vector<uint32_t> layoutFrame(const State& state) {
  OwnedCanvas c(kEditorWidth, kEditorHeight);
  renderEditor(c.canvas, state.view());
  return c.pixels;
}

// Each element that a state changes, from one end of what it shows to the
// other: the frame after the second state is drawn over the first.
std::vector<State> elementEnds() {
  std::vector<State> s;
  const auto add = [&](const std::string& name, auto change) {
    State a;
    a.name = name + " from";
    State b = a;
    b.name = name + " to";
    change(a, b);
    s.push_back(a);
    s.push_back(b);
  };
  const auto value = [&](const std::string& name, uint32_t id, double from, double to) {
    add(name, [&](State& a, State& b) {
      a.values.v[id] = from;
      b.values.v[id] = to;
    });
  };
  value("bend", kParamBend, 0.0, 1.0);
  value("force", kParamForce, 1.0, 0.0);
  add("crosshair corner to corner", [](State& a, State& b) {
    a.values.v[kParamBend] = 0.0;
    a.values.v[kParamForce] = 1.0;
    b.values.v[kParamBend] = 1.0;
    b.values.v[kParamForce] = 0.0;
  });
  add("cracks", [](State& a, State& b) {
    a.values.v[kParamForce] = b.values.v[kParamForce] = 1.0;
    a.values.v[kParamFracture] = 0.0;
    b.values.v[kParamFracture] = 1.0;
  });
  for (const KnobSpec& knob : kKnobLayout) value(knob.caption, knob.paramId, 0.0, 1.0);
  value("mix", kParamMix, 1.0, 0.0);
  value("output", kParamOutput, 0.0, 1.0);
  value("hold shape", kParamHoldShape, 0.0, 1.0);
  value("bypass", kParamBypass, 1.0, 0.0);
  for (int32_t m = 0; m < kPresetCount; ++m) {
    add(std::string("material ") + kMaterialPresets[m].name, [&](State& a, State& b) {
      a.values = Values(m);
      b.values = Values((m + 5) % kPresetCount);
    });
  }
  add("custom", [](State& a, State& b) {
    a.values = b.values = Values(2);
    b.values.v[kParamResonance] += 0.01;
  });
  add("random lit", [](State& a, State& b) {
    a.mouseX = 100;
    b.mouseX = 840;
    a.mouseY = b.mouseY = 50;
  });
  add("random pressed", [](State& a, State& b) {
    a.dragTarget = -6;
    b.dragTarget = -1;
    a.mouseX = b.mouseX = 840;
    a.mouseY = b.mouseY = 50;
  });
  add("repair held", [](State&, State& b) { b.dragTarget = -3; });
  add("list opens", [](State&, State& b) { b.listOpen = true; });
  add("list closes", [](State& a, State&) { a.listOpen = true; });
  add("under the open list", [](State& a, State& b) {
    a.listOpen = b.listOpen = true;
    a.values.v[kParamForce] = b.values.v[kParamForce] = 1.0;
    a.values.v[kParamFracture] = 0.0;
    b.values.v[kParamFracture] = 1.0;
    a.values.v[kParamBend] = 0.0;
    b.values.v[kParamBend] = 0.6;
    b.values.v[kParamHardness] = 1.0;
  });
  add("list's selection", [](State& a, State& b) {
    a.listOpen = b.listOpen = true;
    a.values = Values(0);
    b.values = Values(7);
  });
  return s;
}

// A fixed run of states with every value drawn at random in [0, 1], the list
// open in some, the pointer anywhere and RANDOM or REPAIR held in some.
std::vector<State> randomStates(int32_t count) {
  uint64_t x = 0x9E3779B97F4A7C15ull;
  const auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  std::vector<State> s;
  for (int32_t n = 0; n < count; ++n) {
    State state;
    state.name = "random " + std::to_string(n);
    for (uint32_t i = 0; i < kEditableParamCount; ++i) {
      state.values.v[i] = static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
    }
    state.listOpen = next() % 3 == 0;
    const int32_t drags[] = {-1, -3, -6, 2};
    state.dragTarget = drags[next() % 4];
    state.mouseX = static_cast<int32_t>(next() % 1100) - 40;
    state.mouseY = static_cast<int32_t>(next() % 760) - 40;
    s.push_back(state);
  }
  return s;
}

State busiest() {
  State s;
  s.name = "busiest";
  s.values.v[kParamBend] = 0.3;
  s.values.v[kParamForce] = 1.0;
  s.values.v[kParamFracture] = 1.0;
  s.values.v[kParamHoldShape] = 1.0;
  s.values.v[kParamBypass] = 1.0;
  s.listOpen = true;
  s.dragTarget = -3;
  s.mouseX = 860;
  s.mouseY = 60;
  return s;
}

// Frame after frame on one canvas, each drawn over the one before, against
// the whole frame drawn afresh: equal to the bit at every size between whole
// scales. The canvas starts filled with a colour no frame has and the scratch
// zeroed, as a new editor's are.
TEST(FrameUpdate, EveryFrameDrawnOverTheLastIsTheWholeFrame) {
  std::vector<State> states = elementEnds();
  for (const State& s : randomStates(8)) states.push_back(s);
  states.push_back(busiest());
  State far = busiest();
  far.name = "a value beyond its range";
  far.values.v[kParamMix] = 1.7;
  states.push_back(far);
  states.push_back(busiest());
  State closed;
  closed.name = "list closed after the value came back";
  states.push_back(closed);

  for (const Size size : kSizes) {
    ASSERT_TRUE(isEditorSize(size.width, size.height));
    const int64_t scratchPixels = scaledFrameScratchPixels(size.width, size.height);
    ASSERT_GT(scratchPixels, 0);
    GuardedBlock target(int64_t{size.width} * size.height, OwnedCanvas::kUntouched);
    GuardedBlock scratch(scratchPixels, 0);
    Canvas canvas{target.data(), size.width, size.height};
    WholeFrames whole(size);
    for (const State& state : states) {
      updateEditorScaled(canvas, scratch.data(), state.view());
      ASSERT_TRUE(samePixels(target.data(), whole.of(state), size.width))
          << size.width << "x" << size.height << ", " << state.name;
    }
    EXPECT_TRUE(target.guardsKept());
    EXPECT_TRUE(scratch.guardsKept());
  }
}

// The run above is only as strong as its changes: each pair of states does
// change the frame.
TEST(FrameUpdate, EachElementsEndsDiffer) {
  const std::vector<State> states = elementEnds();
  for (size_t i = 0; i + 1 < states.size(); i += 2) {
    EXPECT_NE(layoutFrame(states[i]), layoutFrame(states[i + 1])) << states[i].name;
  }
}

// What the scratch notes decides what it may leave: another canvas, a frame
// drawn whole with the list open, a new block at a new size.
TEST(FrameUpdate, OnlyTheNotedCanvasIsDrawnOver) {
  const Size size{1280, 850};
  std::vector<uint32_t> scratch(static_cast<size_t>(scaledFrameScratchPixels(size.width, size.height)));
  OwnedCanvas first(size.width, size.height), second(size.width, size.height);
  State plain;
  updateEditorScaled(first.canvas, scratch.data(), plain.view());
  EXPECT_EQ(first.pixels, wholeFrame(plain, size));
  updateEditorScaled(second.canvas, scratch.data(), plain.view());
  EXPECT_EQ(second.pixels, wholeFrame(plain, size));

  // The whole frame notes the list it drew, so the next frame clears it.
  State open = busiest();
  renderEditorScaled(second.canvas, scratch.data(), open.view());
  updateEditorScaled(second.canvas, scratch.data(), plain.view());
  EXPECT_EQ(second.pixels, wholeFrame(plain, size));

  // The same scratch block handed a canvas of another size takes none of its note.
  const Size other{1792, 1190};
  std::vector<uint32_t> large(static_cast<size_t>(std::max(scaledFrameScratchPixels(other.width, other.height),
                                                           scaledFrameScratchPixels(size.width, size.height))));
  OwnedCanvas big(other.width, other.height);
  updateEditorScaled(big.canvas, large.data(), open.view());
  OwnedCanvas small(size.width, size.height);
  small.canvas.pixels = big.pixels.data();
  updateEditorScaled(small.canvas, large.data(), plain.view());
  EXPECT_EQ(std::vector<uint32_t>(big.pixels.begin(), big.pixels.begin() + size.width * size.height),
            wholeFrame(plain, size));
}

// At the whole scales there is nothing to keep: the frame is drawn whole.
TEST(FrameUpdate, WholeScalesDrawTheWholeFrame) {
  const State state = busiest();
  for (int32_t k = 1; k <= 4; ++k) {
    OwnedCanvas c(kEditorWidth * k, kEditorHeight * k);
    updateEditorScaled(c.canvas, nullptr, state.view());
    EXPECT_EQ(c.pixels, wholeFrame(state, {kEditorWidth * k, kEditorHeight * k})) << k;
  }
}

}  // namespace
}  // namespace plomir

/*
 * Draws the whole editor frame into a memory canvas and checks it pixel by pixel: panel edges,
 * texts, slider and knob positions, the cracking lattice, the pointer marker and the open list.
 * Most tests set parameter values, pointer or drag state in the fixture, call render() and then
 * read the frame, so a changed member shows nothing until the next render. The frame is not
 * cleared between renders, which means each check also relies on the old picture being painted
 * over. Separate tests compare the backdrop with plain layered painting and check the number texts
 * without a frame. The last test compares checksums of three complete frames, catching changes
 * that the single probes miss.
 */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "canvas_fixture.h"
#include "editor/draw/backdrop.h"
#include "editor/draw/canvas.h"
#include "editor/draw/editor_frame.h"
#include "editor/draw/font.h"
#include "editor/draw/knob.h"
#include "editor/draw/primitives.h"
#include "module/version.h"
#include "params/param_table.h"

namespace plomir {
namespace {

using test::OwnedCanvas;
using test::showsText;

// googletest builds a new fixture object for each TEST_F, so changes to the members last within
// one test but never reach the next. Inside a test they carry over from one loop pass to the
// following one unless they are set again.
class EditorFrameTest : public ::testing::Test {
 protected:
  // The preset is loaded in the body, after the member initialisers have run; the zeroing of
  // values would otherwise wipe it out.
  EditorFrameTest() : frame(kEditorWidth, kEditorHeight) { loadPreset(0); }

  // Puts row k of the preset table into the editable parameters and clears damage and strain,
  // which are set apart from the table. List, drag and pointer state stay as they were, and
  // nothing is drawn.
  void loadPreset(int32_t k) {
    for (uint32_t i = 0; i < kEditableParamCount; ++i) values[i] = kMaterialPresets[k].values[i];
    values[kParamDamage] = 0.0;
    values[kParamStrain] = 0.0;
  }

  // The view state is built anew on each call from the current members, so no test has to keep a
  // copy of it in step.
  void render() {
    const EditorViewState state{values, listOpen, dragTarget, mouseX, mouseY};
    renderEditor(frame.canvas, state);
  }

  // The index is y * width + x with no range check, so an x past the right edge reads from the
  // next row instead of failing.
  uint32_t at(int32_t x, int32_t y) const { return frame.at(x, y); }

  // Both corners belong to the box: columns 678 to 712 and rows 22 to 28 are 35 * 7 = 245 pixels.
  int32_t countIn(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color) const {
    int32_t n = 0;
    for (int32_t y = y0; y <= y1; ++y) {
      for (int32_t x = x0; x <= x1; ++x) n += at(x, y) == color ? 1 : 0;
    }
    return n;
  }

  // Indexed by parameter id, as the renderer reads it, and not by position on the screen.
  double values[kParamCount] = {};
  bool listOpen = false;
  // -1 means that nothing is held. The tests also use -3, which lights REPAIR, and -6, which shows
  // the RANDOM box pressed.
  int32_t dragTarget = -1;
  int32_t mouseX = 0;
  int32_t mouseY = 0;
  // Keeps the canvas's default scale, so the coordinates in the tests are plain pixel positions.
  OwnedCanvas frame;
};

TEST_F(EditorFrameTest, PanelsAndFixedTextsAtTheirCoordinates) {
  render();
  struct Probe {
    int32_t x, y;
    uint32_t color;
  };
  // Many probes sit side by side across an edge: at y 200, x 652, 653 and 654 step from panel to
  // border to background. (24, 117) is background although column 24 and row 117 both carry the
  // border further along, which shows that the corner is rounded off.
  const Probe probes[] = {
      {0, 0, kColorBackground},     {1023, 679, kColorBackground},
      {24, 117, kColorBackground},  {100, 117, kColorTrack},        {100, 118, kColorPanel},
      {24, 200, kColorTrack},       {25, 200, kColorPanel},         {653, 200, kColorTrack},
      {652, 200, kColorPanel},      {654, 200, kColorBackground},   {673, 200, kColorBackground},
      {679, 200, kColorPanel},      {999, 200, kColorPanel},        {1000, 200, kColorBackground},
      {683, 117, kColorPanel},      {680, 117, kColorBackground},   {23, 520, kColorBackground},
      {30, 520, kColorPanel},       {999, 520, kColorPanel},        {300, 602, kColorBackground},
      {300, 610, kColorPanel},      {500, 662, kColorPanel},        {500, 663, kColorBackground},
      {600, 45, kColorPanel},       {838, 64, kColorPanel},         {885, 64, kColorPanel},
      {886, 64, kColorBackground},  {845, 64, kColorAccent},        {846, 64, kColorAccent},
      {847, 64, kColorPanel},       {859, 64, kColorInk},           {751, 199, kColorKnobFace},
      {751, 168, kColorKnobRim},    {36 + 63, 617 + 2, kColorButtonOff},
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(at(p.x, p.y), p.color) << "(" << p.x << ", " << p.y << ")";
  }

  EXPECT_TRUE(showsText(frame, 28, 26, "PLOMIR", kColorInk, kColorBackground, 6, 5));
  EXPECT_TRUE(showsText(frame, 31, 81, "DEFORMABLE AUDIO / MATERIAL PROCESSOR", kColorDim, kColorBackground));
  EXPECT_TRUE(showsText(frame, 385, 22, "MATERIAL", kColorDim, kColorBackground, 1, 2));
  EXPECT_TRUE(showsText(frame, 394, 57, "<", kColorAccent, kColorPanel, 2, 1));
  EXPECT_TRUE(showsText(frame, 778, 57, ">", kColorAccent, kColorPanel, 2, 1));
  // Twelve letters at scale 2 with one pixel between them are 12 * 10 + 11 = 131 wide. Half of
  // that, cut to 65, puts the centre at 526 + 65 = 591.
  EXPECT_TRUE(showsText(frame, 526, 58, "LIQUID METAL", kColorInk, kColorPanel, 2, 1));
  EXPECT_TRUE(showsText(frame, 832, 22, "RANDOM", kColorDim, kColorBackground));
  EXPECT_TRUE(showsText(frame, 900, 30, "V" PLOMIR_VERSION_TEXT, kColorAccent, kColorBackground, 2, 1));
  EXPECT_TRUE(showsText(frame, 900, 58, "MIX / OUT", kColorDim, kColorBackground));
  EXPECT_TRUE(showsText(frame, 900, 76, "PRESERVED", kColorDim, kColorBackground));
  EXPECT_TRUE(showsText(frame, 44, 138, "01 / GESTURE FIELD", kColorAccent, kColorPanel, 1, 2));
  EXPECT_TRUE(showsText(frame, 473, 138, "BEND + PRESS", kColorDim, kColorPanel));
  EXPECT_TRUE(showsText(frame, 696, 138, "02 / MATERIAL", kColorDim, kColorPanel, 1, 2));
  EXPECT_TRUE(showsText(frame, 40, 464, "03 / VOICING", kColorDim, kColorPanel));
  EXPECT_TRUE(showsText(frame, 45, 162, "PULL", kColorDim, kColorPanel));
  EXPECT_TRUE(showsText(frame, 594, 162, "PUSH", kColorDim, kColorPanel));
  // Both labels come from preset 0, so editing that row of the table changes the expected texts
  // here. A bend of 0.58 reads (2 * 0.58 - 1) * 100 = 16.
  EXPECT_TRUE(showsText(frame, 48, 419, "BEND 16", kColorDim, kColorPanel));
  EXPECT_TRUE(showsText(frame, 529, 419, "FORCE 42", kColorDim, kColorPanel));
  EXPECT_TRUE(showsText(frame, 311, 615, "MIX", kColorDim, kColorPanel));
  EXPECT_TRUE(showsText(frame, 589, 615, "OUTPUT / DB", kColorDim, kColorPanel));
  // Button labels are centred: ten letters of 5 pixels with nine gaps are 59 wide, so the text
  // starts 29 left of the middle. The six-letter labels below are 35 wide and start 17 left of it.
  EXPECT_TRUE(showsText(frame, 36 + 63 - 29, 629, "HOLD SHAPE", kColorDim, kColorButtonOff));
  EXPECT_TRUE(showsText(frame, 174 + 51 - 17, 629, "REPAIR", kColorDim, kColorButtonOff));
  EXPECT_TRUE(showsText(frame, 861 + 63 - 17, 629, "BYPASS", kColorDim, kColorButtonOff));
  EXPECT_TRUE(showsText(frame, 29, 670,
                        "DRAG FIELD: BEND + FORCE   /   DRAG KNOBS UP-DOWN   /   SHIFT: FINE   /   DOUBLE-CLICK: DEFAULT",
                        kColorDim, kColorBackground));
}

TEST_F(EditorFrameTest, CustomFlagFollowsTheSelectedPreset) {
  struct Case {
    const char* what;
    int32_t preset;
    uint32_t id;
    double value;  // NaN: leave the preset's value
    bool custom;
  };
  // NaN can mark "no change" because it is the one value that does not equal itself; the test
  // k.value == k.value below is false for it alone.
  const double keep = std::numeric_limits<double>::quiet_NaN();
  // The eight presets lie evenly on 0 to 1, so row k has the material value k / 7.
  const double rowFour = 4.0 / 7.0;
  // The 2e-6 cases must count as a change and the 5e-7 case must not, so the tolerance for mix
  // lies between them. A trip through float moves 0.62 by less than 1e-7 and must not raise the
  // flag. Bypass and repair are left out of the comparison. Material 0.5 picks row 4, yet it is
  // custom even with row 4's values, because 0.5 itself is too far from 4 / 7.
  const Case cases[] = {
      {"preset values", 0, kParamMix, keep, false},
      {"mix +2e-6", 0, kParamMix, 0.62 + 2e-6, true},
      {"mix +5e-7", 0, kParamMix, 0.62 + 5e-7, false},
      {"mix through a float", 0, kParamMix, static_cast<float>(0.62), false},
      {"output -2e-6", 0, kParamOutput, 0.75 - 2e-6, true},
      {"hold shape", 0, kParamHoldShape, 1.0, true},
      {"audio reactivity", 0, kParamAudioReactivity, 0.44 + 2e-6, true},
      {"bypass only", 0, kParamBypass, 1.0, false},
      {"repair now only", 0, kParamRepairNow, 1.0, false},
      {"row 0 values, material 0.5", 0, kParamMaterialPreset, 0.5, true},
      {"row 4 values, material 0.5", 4, kParamMaterialPreset, 0.5, true},
      {"row 4 values, material 4/7 + 5e-9", 4, kParamMaterialPreset, rowFour + 5e-9, false},
      {"row 4 values", 4, kParamMix, keep, false},
  };
  // Reloading the preset first keeps one case's change to an editable value from leaking into the
  // next.
  for (const Case& k : cases) {
    loadPreset(k.preset);
    if (k.value == k.value) values[k.id] = k.value;
    EXPECT_EQ(differsFromPreset(values), k.custom) << k.what;
    render();
    if (k.custom) {
      EXPECT_TRUE(showsText(frame, 678, 22, "CUSTOM", kColorWarn, kColorBackground)) << k.what;
    } else {
      // The word takes 35 x 7 pixels, and each of them must be background again. Since the frame
      // is reused, this also proves that a CUSTOM drawn by an earlier case is erased.
      EXPECT_EQ(countIn(678, 22, 712, 28, kColorBackground), 35 * 7) << k.what;
    }
  }
  // Material 0.5 selects row 4 by rounding and shows its name.
  loadPreset(0);
  // 0.5 * 7 = 3.5 rounds up to row 4. Its thirteen letters are 142 wide, so the name starts at 591
  // - 71 = 520 and keeps the centre of the shorter name of row 0.
  values[kParamMaterialPreset] = 0.5;
  render();
  EXPECT_TRUE(showsText(frame, 520, 58, "CRYSTAL BLOOM", kColorInk, kColorPanel, 2, 1));
}

TEST_F(EditorFrameTest, RandomBoxAndFooterFollowThePointer) {
  struct Case {
    int32_t x, y, drag;
    uint32_t box;
    bool randomHint;
  };
  // The hover area is x 832 to 885 and y 41 to 87, ends included, and the cases step one pixel
  // over each side. While the drag is -6 the box looks pressed wherever the pointer is. The last
  // case is the smallest int32_t, for which subtracting the box's left edge would overflow; it is
  // spelt as a difference because 2147483648 does not fit an int before the minus applies.
  const Case cases[] = {
      {885, 87, -1, kColorRandomHover, true},   {886, 87, -1, kColorPanel, false},
      {885, 88, -1, kColorPanel, false},        {832, 41, -1, kColorRandomHover, true},
      {831, 41, -1, kColorPanel, false},        {832, 40, -1, kColorPanel, false},
      {500, 500, -6, kColorRandomPressed, false}, {885, 87, -6, kColorRandomPressed, true},
      {-2147483647 - 1, 87, -1, kColorPanel, false},
  };
  for (const Case& k : cases) {
    mouseX = k.x;
    mouseY = k.y;
    dragTarget = k.drag;
    render();
    EXPECT_EQ(at(838, 64), k.box) << k.x << "," << k.y;
    EXPECT_EQ(at(885, 64), k.box) << k.x << "," << k.y;
    EXPECT_EQ(at(886, 64), kColorBackground);
    // The hint depends on the pointer alone: a press held with the pointer at (500, 500) keeps the
    // general text, while one held at (885, 87) shows the RANDOM text.
    const char* hint = k.randomHint ? "RANDOMIZE ALL EDITABLE PARAMETERS / MIX + OUTPUT STAY FIXED"
                                    : "DRAG FIELD: BEND + FORCE   /   DRAG KNOBS UP-DOWN   /   SHIFT: FINE   /   "
                                      "DOUBLE-CLICK: DEFAULT";
    EXPECT_TRUE(showsText(frame, 29, 670, hint, kColorDim, kColorBackground)) << k.x << "," << k.y;
  }
}

TEST_F(EditorFrameTest, SliderHandlesAndValueTexts) {
  struct Case {
    double mix, output;
    const char* mixText;
    const char* outputText;
    int32_t mixHandle, outputHandle;
  };
  // Handles run from 311 to 545 and from 589 to 826, with the fraction cut off: 0.75 * 237 =
  // 177.75 gives 589 + 177 = 766. The output text is -18 + 24 * value, so 0.748 is -0.048 dB and
  // keeps its sign as "-0.0". Mix 0.625 is 62.5 and rounds up to 63.
  const Case cases[] = {
      {0.625, 0.75, "63", "0.0", 457, 766},
      {0.0, 0.0, "0", "-18.0", 311, 589},
      {1.0, 1.0, "100", "6.0", 545, 826},
      {0.62, 0.748, "62", "-0.0", 456, 766},
  };
  for (const Case& k : cases) {
    values[kParamMix] = k.mix;
    values[kParamOutput] = k.output;
    render();
    EXPECT_TRUE(showsText(frame, 506, 615, k.mixText, kColorInk, kColorPanel)) << k.mix;
    EXPECT_TRUE(showsText(frame, 783, 615, k.outputText, kColorInk, kColorPanel)) << k.output;
    // The handle is a disc of radius 5 around (hx, 640): five pixels out is still ink, six is not.
    for (int32_t hx : {k.mixHandle, k.outputHandle}) {
      EXPECT_EQ(at(hx, 640), kColorInk) << hx;
      EXPECT_EQ(at(hx - 5, 640), kColorInk) << hx;
      EXPECT_EQ(at(hx + 5, 640), kColorInk) << hx;
      EXPECT_EQ(at(hx, 635), kColorInk) << hx;
      EXPECT_NE(at(hx - 6, 640), kColorInk) << hx;
      EXPECT_NE(at(hx + 6, 640), kColorInk) << hx;
      EXPECT_NE(at(hx, 634), kColorInk) << hx;
    }
  }
  // Fill up to the handle, track after it.
  values[kParamMix] = 0.625;
  render();
  // The handle stands at 457 and covers 452 to 462, so 440 and 470 are clear of it on either side.
  // The track's last column is 544, one short of the handle's centre at full mix.
  EXPECT_EQ(at(440, 640), kColorAccent);
  EXPECT_EQ(at(470, 640), kColorTrack);
  EXPECT_EQ(at(544, 640), kColorTrack);
  EXPECT_EQ(at(545, 640), kColorPanel);
}

TEST_F(EditorFrameTest, ButtonsLightFromTheirValuesAndTheHeldRepair) {
  struct Case {
    double hold, bypass;
    int32_t drag;
    uint32_t holdLight, repairLight, bypassLight;
  };
  // 0.5 is the lowest hold value that lights the button, and 0.4999 just misses it. REPAIR follows
  // the drag target -3 and not its parameter, which is 1 in both cases.
  const Case cases[] = {
      {0.5, 0.0, -1, kColorAccent, kColorButtonOff, kColorButtonOff},
      {0.4999, 1.0, -3, kColorButtonOff, kColorWarn, kColorWarn},
  };
  for (const Case& k : cases) {
    values[kParamHoldShape] = k.hold;
    values[kParamBypass] = k.bypass;
    values[kParamRepairNow] = 1.0;  // never lights REPAIR by itself
    dragTarget = k.drag;
    render();
    // Each light is probed 8 pixels right of its button's left edge, at 36, 174 and 861.
    EXPECT_EQ(at(44, 627), k.holdLight);
    EXPECT_EQ(at(182, 627), k.repairLight);
    EXPECT_EQ(at(869, 627), k.bypassLight);
  }
}

TEST_F(EditorFrameTest, KnobCaptionsAndValueTexts) {
  struct Set {
    double values[kKnobCount];
    const char* texts[kKnobCount];
  };
  // Entries follow the order of kKnobLayout, so reordering that table means reordering these rows
  // too. Eight of the twelve knobs show a percentage; the fourth, fifth, eighth and eleventh show
  // a converted value, such as 0.5 reading "0.80" and 0.32 reading "135".
  const Set sets[] = {
      {{0.64, 0.45, 0.42, 0.5, 0.32, 0.65, 0.15, 0.4, 0.24, 0.65, 0.42, 0.35},
       {"64", "45", "42", "0.80", "135", "65", "15", "0.38", "24", "65", "101", "35"}},
      {{0.72, 0.54, 0.47, 0.55, 0.29, 0.65, 0.22, 0.37, 0.28, 0.68, 0.45, 0.44},
       {"72", "54", "47", "1.01", "121", "65", "22", "0.33", "28", "68", "108", "44"}},
  };
  for (const Set& set : sets) {
    for (int32_t i = 0; i < kKnobCount; ++i) values[kKnobLayout[i].paramId] = set.values[i];
    render();
    for (int32_t i = 0; i < kKnobCount; ++i) {
      const KnobSpec& k = kKnobLayout[i];
      const char* text = set.texts[i];
      // The value starts half its own width left of the knob's centre, so its left edge moves with
      // the number of characters: two digits at scale 2 are 21 wide and start 10 to the left.
      EXPECT_TRUE(showsText(frame, k.centerX - textWidth(textLength(text), 2, 1) / 2, k.centerY + k.radius + 33, text,
                            kColorInk, kColorPanel, 2, 1))
          << k.caption;
      EXPECT_TRUE(showsText(frame, k.centerX - textWidth(textLength(k.caption), 1, 1) / 2, k.centerY + k.radius + 17,
                            k.caption, kColorDim, kColorPanel))
          << k.caption;
    }
  }
  // The loop takes its positions from the same table the drawing uses, so a knob moved there would
  // still pass. These two captions have fixed coordinates and would fail.
  EXPECT_TRUE(showsText(frame, 897, 382, "REPAIR TIME", kColorDim, kColorPanel));
  EXPECT_TRUE(showsText(frame, 439, 551, "RATE", kColorDim, kColorPanel));
}

TEST_F(EditorFrameTest, FractureKnobIsDrawnInTheWarningColour) {
  values[kParamFracture] = 0.8;
  render();
  // The top of the value arcs (value above 0.5) at radius 39 above the centre.
  EXPECT_EQ(at(751, 333 - 39), kColorWarn);
  // Two other knobs at the same point of their arcs keep the normal colour. Preset 0 has to hold
  // values above 0.5 for both, or their arcs would not reach the top.
  EXPECT_EQ(at(751, 199 - 39), kColorAccent);
  EXPECT_EQ(at(929, 333 - 39), kColorAccent);
}

// Row 0 of the lattice never moves: its nodes sit at (71 + 67c, 197). A
// cracked node's radius-3 disc reaches (x + 1, 195); an intact node's radius-2
// disc does not, and its links stay on rows 196 and below.
TEST_F(EditorFrameTest, CrackedNodesFollowForceAndFracture) {
  struct Case {
    double force, fracture;
    bool cracked[9];
  };
  // The flags fit a level of (7c mod 13) / 13 for column c of this row. Column 2 has 14 mod 13 = 1
  // and cracks early; column 5 has 35 mod 13 = 9 and stays whole even at full force and fracture.
  // Empty braces mean no cracked column: either value at zero is enough to prevent cracks.
  const Case cases[] = {
      {1.0, 1.0, {true, true, true, true, true, false, true, false, true}},  // levels 0..8/13 crack
      {0.35, 0.42, {true, false, true, false, false, false, false, false, false}},  // levels 0 and 1/13
      {0.42, 0.47, {true, false, true, false, false, false, false, false, false}},  // the defaults
      {1.0, 0.0, {}},
      {0.0, 1.0, {}},
  };
  for (const Case& k : cases) {
    values[kParamForce] = k.force;
    values[kParamFracture] = k.fracture;
    render();
    bool any = false;
    for (int32_t c = 0; c < 9; ++c) {
      EXPECT_EQ(at(72 + 67 * c, 195), k.cracked[c] ? kColorWarn : kColorPanel)
          << "force " << k.force << " fracture " << k.fracture << " column " << c;
      any = any || k.cracked[c];
    }
    if (!any) {
      // With row 0 intact the warning colour must be absent from the whole field, which covers the
      // lower rows that the loop above does not probe.
      EXPECT_EQ(countIn(45, 180, 633, 410, kColorWarn), 0) << k.force << " " << k.fracture;
    }
    // Column 0 stays straight at x = 71; its first vertical link shows node (0, 0)'s state.
    EXPECT_EQ(at(71, 215), k.cracked[0] ? kColorMeshCrack : kColorMeshColumn);
    // This point lies on the second link, between the nodes near y 236 and 275, which keeps the
    // plain colour in all five cases even when the link above it is cracked.
    EXPECT_EQ(at(71, 255), kColorMeshColumn);
  }
}

TEST_F(EditorFrameTest, RightColumnInnerNodesTruncateBelowHalfBend) {
  values[kParamForce] = 0.0;
  struct Case {
    double bend;
    int32_t nodeX;
  };
  // The last column rests at 71 + 67 * 8 = 607. Below half bend the inner nodes land a fraction
  // short of that, and cutting the fraction gives 606; at 0.2 the shift is still under one pixel.
  for (const Case& k : {Case{0.4999, 606}, Case{0.2, 606}, Case{0.5, 607}, Case{0.9, 607}}) {
    values[kParamBend] = k.bend;
    render();
    // Row 2 (y 275.4): disc of radius 2 around the node.
    EXPECT_EQ(at(k.nodeX - 2, 275), kColorNode) << k.bend;
    EXPECT_EQ(at(k.nodeX + 2, 275), kColorNode) << k.bend;
    EXPECT_NE(at(k.nodeX + 3, 275), kColorNode) << k.bend;
    EXPECT_NE(at(k.nodeX - 3, 275), kColorNode) << k.bend;
    // Row 0 never moves.
    EXPECT_EQ(at(609, 197), kColorNode) << k.bend;
    // The fixed node at 607 with radius 2 ends at 609 for each bend, in contrast to the moving row
    // above.
    EXPECT_NE(at(610, 197), kColorNode) << k.bend;
  }
}

TEST_F(EditorFrameTest, MarkerAndBendLabel) {
  struct Case {
    double bend, force;
    const char* bendText;
    int32_t mx, my;
  };
  // The field is 588 wide and 230 high from (45, 180), with force growing upwards. Bend 0.4975
  // gives 292.53, cut to 292, and force 0.5 gives 115. The label is (2 * bend - 1) * 100: -0.5
  // rounds away from zero to -1, while -0.2 rounds to zero but keeps its minus.
  const Case cases[] = {
      {0.4975, 0.5, "BEND -1", 45 + 292, 180 + 115},
      {0.499, 0.5, "BEND -0", 45 + 293, 180 + 115},
      {1.0, 0.0, "BEND 100", 633, 410},
  };
  for (const Case& k : cases) {
    values[kParamBend] = k.bend;
    values[kParamForce] = k.force;
    render();
    EXPECT_TRUE(showsText(frame, 48, 419, k.bendText, kColorDim, kColorPanel)) << k.bend;
    EXPECT_EQ(at(k.mx, k.my), kColorInk);
    // From the centre outwards the marker is ink up to 2 pixels, accent at 3 and halo at 7.
    EXPECT_EQ(at(k.mx + 2, k.my), kColorInk);
    EXPECT_EQ(at(k.mx + 3, k.my), kColorAccent);
    EXPECT_EQ(at(k.mx + 7, k.my), kColorHalo);
  }
  // Bend 0, Force 1: the halo is clipped by nothing but the canvas.
  values[kParamBend] = 0.0;
  values[kParamForce] = 1.0;
  render();
  // The marker is centred on the field's corner (45, 180), and its halo shows 11 pixels above and
  // 11 to the left, both outside the field.
  EXPECT_EQ(at(45, 169), kColorHalo);
  EXPECT_EQ(at(34, 180), kColorHalo);
}

TEST_F(EditorFrameTest, OpenListCoversKnobsButNotTheFractureValue) {
  listOpen = true;
  render();
  // Both points are knob centres, so the list has to be drawn after the knobs.
  EXPECT_EQ(at(751, 199), kColorListBody);
  EXPECT_EQ(at(751, 333), kColorListBody);
  EXPECT_EQ(at(600, 94), kColorListBorder);
  EXPECT_EQ(at(600, 95), kColorListBorder);
  EXPECT_EQ(at(600, 96), kColorListBody);
  EXPECT_EQ(at(390, 110), kColorListSelected);
  EXPECT_EQ(at(390, 146), kColorListBody);
  // The list box spans rows 94 to 397, so the fracture value starting at 398 is just clear of it.
  // The value at 264 belongs to the knob above and is hidden.
  EXPECT_TRUE(showsText(frame, 751 - 10, 398, "47", kColorInk, kColorPanel, 2, 1));
  EXPECT_FALSE(showsText(frame, 751 - 10, 264, "72", kColorInk, kColorPanel, 2, 1));
  EXPECT_TRUE(showsText(frame, 396, 115, "1", kColorDim, kColorListSelected));
  EXPECT_TRUE(showsText(frame, 425, 113, "LIQUID METAL", kColorAccent, kColorListSelected, 2, 1));
  EXPECT_TRUE(showsText(frame, 396, 151, "2", kColorDim, kColorListBody));
  EXPECT_TRUE(showsText(frame, 425, 149, "GLASS TEETH", kColorInk, kColorListBody, 2, 1));
  // List rows are 36 apart, so the eighth name lies 36 * 7 below the first.
  EXPECT_TRUE(showsText(frame, 425, 113 + 36 * 7, "SOFT CHROME", kColorInk, kColorListBody, 2, 1));

  // Material 1.0 selects the last row. The highlight must move there and leave row 0, in the row's
  // ground as well as in the name's colour.
  values[kParamMaterialPreset] = 1.0;
  render();
  EXPECT_EQ(at(390, 110), kColorListBody);
  EXPECT_EQ(at(390, 110 + 36 * 7), kColorListSelected);
  EXPECT_TRUE(showsText(frame, 425, 113 + 36 * 7, "SOFT CHROME", kColorAccent, kColorListSelected, 2, 1));
}

TEST_F(EditorFrameTest, EveryPixelIsRedrawnTheSameWay) {
  values[kParamForce] = 1.0;
  values[kParamFracture] = 1.0;
  listOpen = true;
  render();
  const auto first = frame.pixels;
  render();
  EXPECT_EQ(frame.pixels, first);
  // The two fills differ in every bit, top byte included. A pixel the renderer skipped could match
  // the expected frame under one of them at most.
  for (uint32_t garbage : {0x00000000u, 0xFFFFFFFFu}) {
    OwnedCanvas other(kEditorWidth, kEditorHeight, garbage);
    const EditorViewState state{values, listOpen, dragTarget, mouseX, mouseY};
    renderEditor(other.canvas, state);
    EXPECT_EQ(other.pixels, first);
  }
  // A canvas without pixels must be accepted. There is no result to compare; the step passes when
  // the call returns.
  Canvas none{nullptr, kEditorWidth, kEditorHeight};
  const EditorViewState state{values, listOpen, dragTarget, mouseX, mouseY};
  renderEditor(none, state);
}

// The backdrop writes each pixel once; it must come out as the plain fill
// with the boxes painted over it in order, on any canvas.
TEST(Backdrop, SameAsPaintingTheBoxesInOrder) {
  struct Size {
    int32_t width, height;
  };
  // The 700 x 300 canvas cuts through the panels, which reach x 999 and y 662, so clipping is
  // compared as well.
  for (const Size size : {Size{kEditorWidth, kEditorHeight}, Size{700, 300}, Size{1100, 700}}) {
    OwnedCanvas layered(size.width, size.height), painted(size.width, size.height);
    drawBackdrop(layered.canvas);
    // Both canvases start in the untouched colour, so any ground pixel that the backdrop leaves
    // out differs from this fill.
    fillSpans(painted.canvas, 0, size.width, 0, size.height, kColorBackground);
    for (int32_t i = 0; i < 5; ++i) {
      const BackdropRect& r = kBackdropRects[i];
      drawRoundedRect(painted.canvas, r.x, r.y, r.w, r.h, r.radius, r.color);
      // The gesture body is not in the table. Painting it straight after its border box keeps it
      // beneath the boxes that come later in the order.
      if (i == kBorderedBackdrop) {
        const BackdropRect& b = kGestureBody;
        drawRoundedRect(painted.canvas, b.x, b.y, b.w, b.h, b.radius, b.color);
      }
    }
    EXPECT_EQ(layered.pixels, painted.pixels) << size.width << " x " << size.height;
  }
  // The inner box is inset by 2 on each side (374 + 2, 434 - 4), leaving the two-pixel border seen
  // at y 94 and 95 in the list test. The canvases are not filled first, so a stray write outside
  // the box shows too.
  const BackdropRect outer = {374, 94, 434, 304, 8, kColorListBorder};
  const BackdropRect inner = {376, 96, 430, 300, 7, kColorListBody};
  OwnedCanvas boxed(kEditorWidth, kEditorHeight), painted(kEditorWidth, kEditorHeight);
  drawBorderedBox(boxed.canvas, outer, inner);
  drawRoundedRect(painted.canvas, outer.x, outer.y, outer.w, outer.h, outer.radius, outer.color);
  drawRoundedRect(painted.canvas, inner.x, inner.y, inner.w, inner.h, inner.radius, inner.color);
  EXPECT_EQ(boxed.pixels, painted.pixels);
}

TEST(NumberText, SignBeforeRoundingAndHalfAwayFromZero) {
  struct Case {
    double v;
    const char* integer;
    const char* oneDecimal;
  };
  // The sign is taken before rounding, so -0.2 becomes "-0". Halves go away from zero: 2.5 gives 3
  // and -2.5 gives -3. Huge values stop at ten million either way, which bounds the text's length,
  // and NaN reads as zero.
  const Case cases[] = {
      {0.0, "0", "0.0"},           {62.5, "63", "62.5"},       {2.5, "3", "2.5"},
      {-2.5, "-3", "-2.5"},        {-0.2, "-0", "-0.2"},       {-0.04, "-0", "-0.0"},
      {0.05, "0", "0.1"},          {-18.0, "-18", "-18.0"},    {6.0, "6", "6.0"},
      {1e12, "10000000", "10000000.0"}, {-1e12, "-10000000", "-10000000.0"},
      {std::numeric_limits<double>::quiet_NaN(), "0", "0.0"},
  };
  for (const Case& k : cases) {
    // The longest expected text, "-10000000.0", needs 12 characters with its terminator.
    char text[kNumberTextSize];
    integerText(k.v, text);
    EXPECT_STREQ(text, k.integer) << k.v;
    oneDecimalText(k.v, text);
    EXPECT_STREQ(text, k.oneDecimal) << k.v;
  }
}

// Golden frames: any pixel change in these states fails here. When a change
// is intended, run the test with PLOMIR_PRINT_GOLDENS=1 in the environment;
// it prints the new checksums, which replace the ones below once the new
// frames have been looked at (`plomir snapshot`).
uint64_t frameChecksum(const std::vector<uint32_t>& pixels) {
  // 64-bit FNV-1a: each byte is XORed in before the multiplication, and unsigned overflow wraps as
  // the hash requires. Bytes are taken by shifts from the lowest up, so the checksum does not
  // depend on the machine's byte order.
  uint64_t h = 14695981039346656037ull;
  for (uint32_t p : pixels) {
    for (int32_t b = 0; b < 4; ++b) {
      h ^= (p >> (8 * b)) & 0xFFu;
      h *= 1099511628211ull;
    }
  }
  return h;
}

TEST_F(EditorFrameTest, GoldenFrames) {
  struct Golden {
    const char* name;
    uint64_t checksum;
  };
  // The order must match actual[] below, since names and checksums are paired by index.
  const Golden goldens[] = {
      {"default", 0xf7f70ab2c9b4c852ull},
      {"list open", 0xe5c27b93c45b9658ull},
      {"cracked field", 0x0480b37fb76e5f8bull},
  };
  uint64_t actual[3];
  render();
  actual[0] = frameChecksum(frame.pixels);
  listOpen = true;
  render();
  actual[1] = frameChecksum(frame.pixels);
  // The states build on one another, so the list has to be closed again before the third frame.
  listOpen = false;
  values[kParamBend] = 0.3;
  values[kParamForce] = 1.0;
  values[kParamFracture] = 1.0;
  render();
  actual[2] = frameChecksum(frame.pixels);

  // The presence of the variable is what counts; even an empty value or 0 turns printing on.
  const bool print = std::getenv("PLOMIR_PRINT_GOLDENS") != nullptr;
  for (int32_t i = 0; i < 3; ++i) {
    // Printed in the form of the table above for pasting. The comparison still runs afterwards, so
    // a printing run fails as long as the old checksums stand, and EXPECT lets the loop reach all
    // three.
    if (print) std::printf("      {\"%s\", 0x%016llxull},\n", goldens[i].name, static_cast<unsigned long long>(actual[i]));
    EXPECT_EQ(actual[i], goldens[i].checksum) << goldens[i].name;
  }
}

}  // namespace
}  // namespace plomir

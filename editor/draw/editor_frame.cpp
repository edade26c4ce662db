/*
 * Draws the editor frame from the parameter values and pointer state, back to front, and names the
 * layout rectangles that such state can change. renderEditor lays the backdrop first, then the
 * header, panels, bottom strip and hint, and the open material list last. Values pass through the
 * number formatters into a small text buffer before they are drawn. The rectangles repeat
 * positions and widths used by the drawing functions, so moving an item means changing both
 * places.
 */
#include "editor/draw/editor_frame.h"

#include "editor/draw/backdrop.h"
#include "editor/draw/font.h"
#include "editor/draw/gesture_field.h"
#include "editor/draw/knob.h"
#include "editor/draw/primitives.h"
#include "module/numerics.h"
#include "module/version.h"
#include "params/param_table.h"
#include "params/value_text.h"

namespace plomir {

namespace {

constexpr const char* kHintDefault =
    "DRAG FIELD: BEND + FORCE   /   DRAG KNOBS UP-DOWN   /   SHIFT: FINE   /   DOUBLE-CLICK: DEFAULT";
constexpr const char* kHintRandom = "RANDOMIZE ALL EDITABLE PARAMETERS / MIX + OUTPUT STAY FIXED";

// The body sits 2 pixels inside the border on every side: 374 + 2 = 376 and 434 - 4 = 430.
constexpr BackdropRect kListBorder = {374, 94, 434, 304, 8, kColorListBorder};
constexpr BackdropRect kListBody = {376, 96, 430, 300, 7, kColorListBody};

// Rounds half away from zero; NaN counts as 0 and magnitudes stop at 10^7.
uint64_t roundedMagnitude(double v, double scale) {
  double m = v < 0.0 ? -v : v;
  if (!(m == m)) m = 0.0;
  // Also catches infinity, and keeps the product within uint64_t: at a scale of 10 it is at most
  // 10^8.
  if (m > 10000000.0) m = 10000000.0;
  return static_cast<uint64_t>(m * scale + 0.5);
}

void drawSlider(Canvas& canvas, int32_t x, int32_t length, const char* caption, const char* valueText,
                int32_t valueX, double value) {
  drawText(canvas, x, 615, caption, kColorDim, 1, 1);
  drawText(canvas, valueX, 615, valueText, kColorInk, 1, 1);
  drawRoundedRect(canvas, x, 638, length, 5, 2, kColorTrack);
  // The extra pixel carries the fill through the column the knob is centred on: at value 0.5 and
  // length 234 the fill is 118 wide and the disc's centre is x + 117.
  drawRoundedRect(canvas, x, 638, truncatePosition(value * length) + 1, 5, 2, kColorAccent);
  fillDisc(canvas, x + truncatePosition(length * value), 640, 5, kColorInk);
}

void drawHeader(Canvas& canvas, const EditorViewState& state, int32_t material, bool overRandom) {
  drawText(canvas, 28, 26, "PLOMIR", kColorInk, 6, 5);
  drawText(canvas, 31, 81, "DEFORMABLE AUDIO / MATERIAL PROCESSOR", kColorDim, 1, 1);
  drawText(canvas, 385, 22, "MATERIAL", kColorDim, 1, 2);
  drawText(canvas, 394, 57, "<", kColorAccent, 2, 1);
  drawText(canvas, 778, 57, ">", kColorAccent, 2, 1);
  const char* name = kMaterialPresets[material].name;
  // 591 is the middle of the selector box, 375 + 432 / 2. changingRects repeats this centring and
  // must stay in step with it.
  drawText(canvas, 591 - textWidth(textLength(name), 2, 1) / 2, 58, name, kColorInk, 2, 1);

  drawText(canvas, 832, 22, "RANDOM", kColorDim, 1, 1);
  uint32_t randomColor = kColorPanel;
  // Tested before hover, so a held button keeps the pressed colour while the pointer is over it.
  if (state.dragTarget == -6) {
    randomColor = kColorRandomPressed;
  } else if (overRandom) {
    randomColor = kColorRandomHover;
  }
  drawRoundedRect(canvas, 832, 41, 54, 47, 7, randomColor);
  drawRoundedRect(canvas, 845, 50, 28, 28, 5, kColorAccent);
  // Inset by 2 on each side, this leaves a 2-pixel accent outline. It is filled with the panel
  // colour whatever the button's own colour is.
  drawRoundedRect(canvas, 847, 52, 24, 24, 4, kColorPanel);
  fillDiamond(canvas, 852, 57, kColorInk);
  fillDiamond(canvas, 859, 64, kColorInk);
  fillDiamond(canvas, 866, 71, kColorInk);

  drawText(canvas, 900, 30, "V" PLOMIR_VERSION_TEXT, kColorAccent, 2, 1);
  drawText(canvas, 900, 58, "MIX / OUT", kColorDim, 1, 1);
  drawText(canvas, 900, 76, "PRESERVED", kColorDim, 1, 1);
  if (differsFromPreset(state.values)) drawText(canvas, 678, 22, "CUSTOM", kColorWarn, 1, 1);
}

// Titles and contents of the three panels; their bodies are in the backdrop.
void drawPanelContents(Canvas& canvas, const double* values) {
  drawText(canvas, 44, 138, "01 / GESTURE FIELD", kColorAccent, 1, 2);
  drawText(canvas, 473, 138, "BEND + PRESS", kColorDim, 1, 1);
  drawGestureField(canvas, values);
  drawText(canvas, 696, 138, "02 / MATERIAL", kColorDim, 1, 2);
  drawText(canvas, 40, 464, "03 / VOICING", kColorDim, 1, 1);
  for (const KnobSpec& knob : kKnobLayout) drawKnob(canvas, knob, values[knob.paramId]);
}

void drawBottomStrip(Canvas& canvas, const EditorViewState& state) {
  const double* values = state.values;
  drawToggleButton(canvas, 36, 617, 126, "HOLD SHAPE", values[kParamHoldShape] >= 0.5, kColorAccent);
  drawToggleButton(canvas, 174, 617, 102, "REPAIR", state.dragTarget == -3, kColorWarn);

  char text[kNumberTextSize];
  // The buffer is shared by both sliders, so each value must be drawn before the next is
  // formatted.
  integerText(clamp01(values[kParamMix]) * 100.0, text);
  drawSlider(canvas, 311, 234, "MIX", text, 506, values[kParamMix]);
  // Maps 0..1 onto -18 to +6 dB: 0.75 gives 0.75 * 24 - 18 = 0.
  oneDecimalText(clamp01(values[kParamOutput]) * 24.0 - 18.0, text);
  drawSlider(canvas, 589, 237, "OUTPUT / DB", text, 783, values[kParamOutput]);

  drawToggleButton(canvas, 861, 617, 126, "BYPASS", values[kParamBypass] >= 0.5, kColorWarn);
}

void drawMaterialList(Canvas& canvas, int32_t material) {
  drawBorderedBox(canvas, kListBorder, kListBody);
  for (int32_t j = 0; j < kPresetCount; ++j) {
    const bool selected = j == material;
    // Rows are 36 apart and the highlight is 33 high, leaving 3 rows between neighbours. It goes
    // down before the texts that lie on it.
    if (selected) drawRoundedRect(canvas, 384, 104 + 36 * j, 414, 33, 4, kColorListSelected);
    // One character holds the number, so this works for up to nine presets.
    const char number[2] = {static_cast<char>('1' + j), 0};
    drawText(canvas, 396, 115 + 36 * j, number, kColorDim, 1, 1);
    drawText(canvas, 425, 113 + 36 * j, kMaterialPresets[j].name, selected ? kColorAccent : kColorInk, 2, 1);
  }
}

}  // namespace

void integerText(double v, char* text) {
  char* out = text;
  if (v < 0.0) *out++ = '-';
  out = writeDecimalDigits(roundedMagnitude(v, 1.0), out);
  *out = 0;
}

void oneDecimalText(double v, char* text) {
  char* out = text;
  if (v < 0.0) *out++ = '-';
  // Rounding to tenths before splitting lets a carry reach the whole part: 5.96 becomes 60 tenths
  // and reads 6.0.
  const uint64_t tenths = roundedMagnitude(v, 10.0);
  out = writeDecimalDigits(tenths / 10, out);
  *out++ = '.';
  *out++ = static_cast<char>('0' + tenths % 10);
  *out = 0;
}

// Hosts that keep values as 32-bit floats hand a preset's value back up to
// 6e-8 away (half a float step below 1); the finest displayed step, 0.1 dB of
// a 24 dB range, is 4e-3. 1e-6 lies far from both.
constexpr double kPresetTolerance = 1e-6;

// Compares against the preset the values themselves select. The repair and bypass entries are
// passed over, so neither can make a preset count as customised.
bool differsFromPreset(const double* values) {
  const double* preset = kMaterialPresets[presetIndexOf(values[kParamMaterialPreset])].values;
  for (uint32_t i = 0; i < kEditableParamCount; ++i) {
    if (i == kParamRepairNow || i == kParamBypass) continue;
    const double d = values[i] - preset[i];
    if ((d < 0.0 ? -d : d) > kPresetTolerance) return true;
  }
  return false;
}

namespace {

// Text is taken as 7 rows high per unit of scale, with a pixel added all round: y = 58 at scale 2
// gives rows [57, 73).
LayoutRect textReach(int32_t x, int32_t y, int32_t width, int32_t scale) {
  return {x - 1, y - 1, x + width + 1, y + 7 * scale + 1};
}

}  // namespace

// In the order the frame draws them, each with a pixel to spare.
void changingRects(LayoutRect out[kChangingRectCount]) {
  int32_t n = 0;
  // The material's name, centred between the arrows.
  int32_t left = 591, right = 591;
  // Takes the union over all presets, so the rectangle covers both the old and the new name when
  // the choice changes. The right end is counted from the left one because w / 2 drops the half of
  // an odd width: 101 gives 541 to 642.
  for (const MaterialPreset& preset : kMaterialPresets) {
    const int32_t w = textWidth(textLength(preset.name), 2, 1);
    if (591 - w / 2 < left) left = 591 - w / 2;
    if (591 - w / 2 + w > right) right = 591 - w / 2 + w;
  }
  out[n++] = textReach(left, 58, right - left, 2);
  out[n++] = {831, 40, 887, 89};  // RANDOM's button, lit or pressed
  out[n++] = textReach(678, 22, textWidth(textLength("CUSTOM"), 1, 1), 1);
  out[n++] = kLatticeReach;
  out[n++] = kFieldLabelReach[0];
  out[n++] = kFieldLabelReach[1];
  for (const KnobSpec& knob : kKnobLayout) {
    out[n++] = knobBodyReach(knob);
    out[n++] = knobValueReach(knob);
  }
  // The switches, whose label moves when lit; the sliders' values, at most
  // five characters, and their tracks, whose knob reaches 5 beyond either end.
  out[n++] = {35, 616, 163, 650};
  out[n++] = {173, 616, 277, 650};
  out[n++] = textReach(506, 615, textWidth(5, 1, 1), 1);
  // The MIX track runs from 311 to 545. Five columns for the knob and one to spare give 305 on the
  // left; on the right, 545 + 5 + 1 is the last column, so the end is 552.
  out[n++] = {305, 634, 552, 646};
  out[n++] = textReach(783, 615, textWidth(5, 1, 1), 1);
  out[n++] = {583, 634, 833, 646};
  out[n++] = {860, 616, 988, 650};
  const int32_t hint = textWidth(textLength(kHintDefault), 1, 1);
  const int32_t hintRandom = textWidth(textLength(kHintRandom), 1, 1);
  // Sized for the longer hint, so that switching to the shorter one leaves no stale letters beyond
  // it.
  out[n++] = textReach(29, 670, hint > hintRandom ? hint : hintRandom, 1);
}

// The row's highlight in drawMaterialList with a pixel to spare: row 2 is highlighted over y [176,
// 209), so its reach is [175, 210). The two must change together.
LayoutRect materialRowReach(int32_t material) {
  return {383, 103 + 36 * material, 799, 138 + 36 * material};
}

bool valuesInDrawnRange(const double* values) {
  for (uint32_t i = 0; i < kEditableParamCount; ++i) {
    // Written as a negated range test so that NaN fails as well. The slider rectangles of
    // changingRects rely on this range: a MIX of 1.5 would centre its knob at 311 + 351 = 662,
    // well past 552.
    if (!(values[i] >= 0.0 && values[i] <= 1.0)) return false;
  }
  return true;
}

void renderEditor(Canvas& canvas, const EditorViewState& state) {
  if (canvas.pixels == nullptr || state.values == nullptr) return;
  const int32_t material = presetIndexOf(state.values[kParamMaterialPreset]);
  const bool overRandom = pointerOverRandom(state.lastMouseX, state.lastMouseY);

  // The background, the selector box and the four panel bodies.
  drawBackdrop(canvas);
  drawHeader(canvas, state, material, overRandom);
  drawPanelContents(canvas, state.values);
  drawBottomStrip(canvas, state);
  drawText(canvas, 29, 670, overRandom ? kHintRandom : kHintDefault, kColorDim, 1, 1);
  // Must come last: the list lies over the upper parts of the gesture and material panels, whose
  // contents would otherwise be drawn on top of it.
  if (state.listOpen) drawMaterialList(canvas, material);
}

}  // namespace plomir

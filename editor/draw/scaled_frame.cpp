#include "editor/draw/scaled_frame.h"

#include <cstring>

#include "editor/draw/area_reduce.h"
#include "editor/draw/editor_size.h"
#include "editor/draw/gesture_field.h"
#include "params/param_table.h"

namespace plomir {

namespace {

// The whole scale the frame is drawn at: the smallest whose layout covers the
// target on both sides.
int32_t wholeScaleFor(int32_t width, int32_t height) {
  int32_t k = 1;
  while (k < kMaxDrawScale && (kEditorWidth * k < width || kEditorHeight * k < height)) ++k;
  return k;
}

bool isWholeScale(int32_t width, int32_t height, int32_t k) {
  return width == kEditorWidth * k && height == kEditorHeight * k;
}

// Target rows reduced per band: the band of the whole-scale frame they take
// is drawn and reduced while it is still in the cache, instead of the whole
// frame drawn out to memory and read back. A band is drawn by the whole
// frame's calls, each passing over what misses the band, so bands are not
// made much smaller than this. The reduction's tables are held beside the
// band, within the same bytes.
constexpr int64_t kBandBytes = 1024 * 1024;

int64_t bandTargetRows(int32_t width, int32_t height, int32_t k) {
  const int64_t sourceWidth = int64_t{kEditorWidth} * k, sourceHeight = int64_t{kEditorHeight} * k;
  const int64_t tableBytes = areaReduceTablePixels(width, kEditorWidth * k) * static_cast<int64_t>(sizeof(uint32_t));
  const int64_t bytes = kBandBytes - tableBytes;
  const int64_t sourceRows = bytes / (sourceWidth * static_cast<int64_t>(sizeof(uint32_t)));
  const int64_t rows = (sourceRows - 8) * height / sourceHeight;
  return rows > 1 ? rows : 1;
}

// Source rows a band can take: those its target rows cover, with two more
// target rows where the reduction takes rows in groups, one more source row
// at each end where target rows start and end inside one, and the row before
// them that the first is compared with.
int64_t bandSourceRows(int32_t width, int32_t height, int32_t k) {
  const int64_t sourceHeight = int64_t{kEditorHeight} * k;
  return ((bandTargetRows(width, height, k) + 2) * sourceHeight + height - 1) / height + 3;
}

// The note of the canvas a scratch last drew into, kept after the band and
// the reduction's tables.
struct FrameNote {
  uint64_t mark;
  const uint32_t* pixels;
  int64_t width;
  int64_t height;
  uint64_t listOpen;
  FieldPoint point;  // the crosshair's
  int32_t material;
};
constexpr uint64_t kNoteMark = 0x504C4F4D49524E31ull;
constexpr int64_t kNotePixels = (sizeof(FrameNote) + sizeof(uint32_t) - 1) / sizeof(uint32_t);

int64_t bandPixels(int32_t width, int32_t height, int32_t k) {
  return bandSourceRows(width, height, k) * kEditorWidth * k;
}

uint32_t* noteAt(uint32_t* scratch, int32_t width, int32_t height, int32_t k) {
  return scratch + bandPixels(width, height, k) + areaReduceTablePixels(width, kEditorWidth * k);
}

// Only a frame of values in [0, 1] has every pixel outside the changing
// rectangles where every other such frame has it: after any other the note
// is cleared, and the next frame is drawn whole.
void writeNote(uint32_t* at, const Canvas& canvas, const EditorViewState& state) {
  const bool kept = valuesInDrawnRange(state.values);
  const FrameNote note{kept ? kNoteMark : 0,         canvas.pixels, canvas.width, canvas.height,
                       state.listOpen ? 1u : 0u, gestureFieldPoint(state.values),
                       presetIndexOf(state.values[kParamMaterialPreset])};
  std::memcpy(at, &note, sizeof note);
}

// The target pixels [begin, end) whose area on an axis (source length
// length, target length target) meets the source pixels [from, to).
void targetSpan(int64_t from, int64_t to, int64_t length, int64_t target, int64_t& begin, int64_t& end) {
  if (from < 0) from = 0;
  if (to > length) to = length;
  begin = from * target / length;
  end = (to * target + length - 1) / length;
  if (end < begin) end = begin;
}

// Draws and reduces the target pixels whose area meets a layout rectangle:
// the frame's calls draw the source columns those pixels take, band by band
// within the scratch's band, and the reduction fills that window alone.
void redrawWindow(Canvas& canvas, uint32_t* scratch, const EditorViewState& state, AreaReduction& reduction,
                  int32_t k, const LayoutRect& rect) {
  const int64_t sw = int64_t{kEditorWidth} * k, sh = int64_t{kEditorHeight} * k;
  int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  targetSpan(int64_t{rect.x0} * k, int64_t{rect.x1} * k, sw, canvas.width, x0, x1);
  targetSpan(int64_t{rect.y0} * k, int64_t{rect.y1} * k, sh, canvas.height, y0, y1);
  if (reduction.fourToThreeRows) {
    x0 = x0 / 3 * 3;
    x1 = (x1 + 2) / 3 * 3;
    y0 = y0 / 3 * 3;
    y1 = (y1 + 2) / 3 * 3;
  }
  if (x1 <= x0 || y1 <= y0) return;
  int64_t s0 = 0, s1 = 0;
  areaReduceSourceColumns(reduction, x0, x1, s0, s1);
  const int64_t stride = s1 - s0;
  // The band's rows start one source row in, so that the reduction may read
  // a row's whole length before the window and after it within the scratch.
  const int64_t rows = (bandPixels(canvas.width, canvas.height, k) - 2 * sw) / stride;
  int64_t step = (rows - 8) * canvas.height / sh;
  if (reduction.fourToThreeRows) step = step / 3 * 3;
  if (step < 3) step = 3;
  restartAreaReduce(reduction, x0, x1, y0, stride);
  uint32_t* pixels = scratch + sw - s0;
  for (int64_t done = y0; done < y1; done += step) {
    const int64_t bandEnd = done + step < y1 ? done + step : y1;
    int64_t first = 0, end = 0;
    areaReduceBandRows(reduction, bandEnd, first, end);
    Canvas band{pixels, static_cast<int32_t>(stride), static_cast<int32_t>(end - first), k, static_cast<int32_t>(first),
                static_cast<int32_t>(s0)};
    renderEditor(band, state);
    areaReduceBand(reduction, pixels, first, bandEnd);
  }
}

}  // namespace

int64_t scaledFrameScratchPixels(int32_t width, int32_t height) {
  if (!isEditorSize(width, height)) return 0;
  const int32_t k = wholeScaleFor(width, height);
  if (isWholeScale(width, height, k)) return 0;
  return bandPixels(width, height, k) + areaReduceTablePixels(width, kEditorWidth * k) + kNotePixels;
}

// Between whole scales the frame is drawn at the next one up and reduced by
// area: every shape keeps the proportions and weight it has at the whole
// scales, where drawing at the size itself would round each one differently.
void renderEditorScaled(Canvas& canvas, uint32_t* scratch, const EditorViewState& state) {
  if (canvas.pixels == nullptr || state.values == nullptr || !isEditorSize(canvas.width, canvas.height)) return;
  const int32_t k = wholeScaleFor(canvas.width, canvas.height);
  if (isWholeScale(canvas.width, canvas.height, k)) {
    Canvas target{canvas.pixels, canvas.width, canvas.height, k};
    return renderEditor(target, state);
  }
  if (scratch == nullptr) return;
  const int32_t sourceWidth = kEditorWidth * k, sourceHeight = kEditorHeight * k;
  const int64_t band = bandPixels(canvas.width, canvas.height, k);
  AreaReduction reduction;
  if (!beginAreaReduce(reduction, sourceWidth, sourceHeight, canvas, scratch + band)) return;
  const int64_t step = bandTargetRows(canvas.width, canvas.height, k);
  for (int64_t done = 0; done < canvas.height; done += step) {
    int64_t first = 0, end = 0;
    areaReduceBandRows(reduction, done + step, first, end);
    Canvas rows{scratch, sourceWidth, static_cast<int32_t>(end - first), k, static_cast<int32_t>(first)};
    renderEditor(rows, state);
    areaReduceBand(reduction, scratch, first, done + step);
  }
  writeNote(noteAt(scratch, canvas.width, canvas.height, k), canvas, state);
}

// Outside the rectangles where states differ, the canvas already holds what
// every frame has there; the crosshair is drawn again where it is and where
// it was, the list's place while the list is open and in the frame after it
// closes.
void updateEditorScaled(Canvas& canvas, uint32_t* scratch, const EditorViewState& state) {
  if (canvas.pixels == nullptr || state.values == nullptr || !isEditorSize(canvas.width, canvas.height)) return;
  const int32_t k = wholeScaleFor(canvas.width, canvas.height);
  if (isWholeScale(canvas.width, canvas.height, k) || scratch == nullptr) {
    return renderEditorScaled(canvas, scratch, state);
  }
  uint32_t* noteBlock = noteAt(scratch, canvas.width, canvas.height, k);
  FrameNote note;
  std::memcpy(&note, noteBlock, sizeof note);
  if (note.mark != kNoteMark || note.pixels != canvas.pixels || note.width != canvas.width ||
      note.height != canvas.height || !valuesInDrawnRange(state.values)) {
    return renderEditorScaled(canvas, scratch, state);
  }
  AreaReduction reduction;
  const int64_t band = bandPixels(canvas.width, canvas.height, k);
  // The tables are those the noted frame left.
  if (!resumeAreaReduce(reduction, kEditorWidth * k, kEditorHeight * k, canvas, scratch + band)) return;
  LayoutRect rects[kChangingRectCount + 20];
  changingRects(rects);
  int32_t count = kChangingRectCount;
  const FieldPoint point = gestureFieldPoint(state.values);
  count += crosshairReach(point, rects + count);
  if (point.x != note.point.x || point.y != note.point.y) count += crosshairReach(note.point, rects + count);
  // Where the list opens or closes its whole place is drawn, and while it
  // stays open the rows of the material selected and of the one before,
  // with the rest of its body the same; the other rectangles are drawn only
  // outside that.
  const bool stays = state.listOpen && note.listOpen != 0, changes = state.listOpen != (note.listOpen != 0);
  if (stays) count += rectOutside(kMaterialListReach, kMaterialListCore, rects + count);
  const LayoutRect* hidden = stays ? &kMaterialListCore : (changes ? &kMaterialListReach : nullptr);
  for (int32_t i = 0; i < count; ++i) {
    LayoutRect parts[4] = {rects[i]};
    const int32_t n = hidden != nullptr ? rectOutside(rects[i], *hidden, parts) : 1;
    for (int32_t p = 0; p < n; ++p) redrawWindow(canvas, scratch, state, reduction, k, parts[p]);
  }
  if (changes) redrawWindow(canvas, scratch, state, reduction, k, kMaterialListReach);
  const int32_t material = presetIndexOf(state.values[kParamMaterialPreset]);
  if (stays) redrawWindow(canvas, scratch, state, reduction, k, materialRowReach(material));
  if (stays && note.material != material) redrawWindow(canvas, scratch, state, reduction, k, materialRowReach(note.material));
  writeNote(noteBlock, canvas, state);
}

}  // namespace plomir

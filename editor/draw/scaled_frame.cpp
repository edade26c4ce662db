#include "editor/draw/scaled_frame.h"

#include "editor/draw/area_reduce.h"
#include "editor/draw/editor_size.h"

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

int64_t layoutPixels(int32_t k) { return static_cast<int64_t>(kEditorWidth) * k * kEditorHeight * k; }

}  // namespace

int64_t scaledFrameScratchPixels(int32_t width, int32_t height) {
  if (!isEditorSize(width, height)) return 0;
  const int32_t k = wholeScaleFor(width, height);
  if (isWholeScale(width, height, k)) return 0;
  return layoutPixels(k) + areaReduceTablePixels(width, kEditorWidth * k);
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
  Canvas drawn{scratch, kEditorWidth * k, kEditorHeight * k, k};
  renderEditor(drawn, state);
  areaReduce(scratch, drawn.width, drawn.height, canvas, scratch + layoutPixels(k));
}

}  // namespace plomir

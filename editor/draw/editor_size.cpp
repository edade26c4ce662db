#include "editor/draw/editor_size.h"

#include "editor/draw/canvas.h"

namespace plomir {

namespace {

// Half up, for the non-negative values the sizes take.
int32_t roundHalfUp(double v) {
  return static_cast<int32_t>(v + 0.5);
}

}  // namespace

EditorSize editorSizeForScale(double scale) {
  return {roundHalfUp(kEditorWidth * scale), roundHalfUp(kEditorHeight * scale)};
}

bool isEditorSize(int64_t width, int64_t height) {
  if (width < kEditorWidth || width > 4 * kEditorWidth) return false;
  if (height < kEditorHeight || height > 4 * kEditorHeight) return false;
  // The scales rounding to width form [(2w-1)/2048, (2w+1)/2048), those rounding
  // to height [(2h-1)/1360, (2h+1)/1360); the size is an editor size when the two
  // overlap. Both sides are whole numbers, so the test is exact.
  return (2 * width - 1) * kEditorHeight < (2 * height + 1) * kEditorWidth &&
         (2 * height - 1) * kEditorWidth < (2 * width + 1) * kEditorHeight;
}

EditorSize nearestEditorSize(int64_t width, int64_t height) {
  if (isEditorSize(width, height)) {
    return {static_cast<int32_t>(width), static_cast<int32_t>(height)};
  }
  const double w = static_cast<double>(kEditorWidth);
  const double h = static_cast<double>(kEditorHeight);
  double scale = (w * static_cast<double>(width) + h * static_cast<double>(height)) / (w * w + h * h);
  if (!(scale >= kEditorMinScale)) scale = kEditorMinScale;
  if (scale > kEditorMaxScale) scale = kEditorMaxScale;
  return editorSizeForScale(scale);
}

}  // namespace plomir

#include "editor/draw/scaled_frame.h"

namespace plomir {

// Stand-in: the 1x frame drawn into scratch and enlarged by nearest neighbour.
int64_t scaledFrameScratchPixels(int32_t width, int32_t height) {
  if (width == kEditorWidth && height == kEditorHeight) return 0;
  return static_cast<int64_t>(kEditorWidth) * kEditorHeight;
}

void renderEditorScaled(Canvas& canvas, uint32_t* scratch, const EditorViewState& state) {
  if (canvas.pixels == nullptr) return;
  if (canvas.width == kEditorWidth && canvas.height == kEditorHeight) {
    renderEditor(canvas, state);
    return;
  }
  if (scratch == nullptr) return;
  Canvas layout{scratch, kEditorWidth, kEditorHeight};
  renderEditor(layout, state);
  for (int32_t y = 0; y < canvas.height; ++y) {
    const int64_t sy = static_cast<int64_t>(y) * kEditorHeight / canvas.height;
    const uint32_t* source = scratch + sy * kEditorWidth;
    uint32_t* row = canvas.pixels + static_cast<int64_t>(y) * canvas.width;
    for (int32_t x = 0; x < canvas.width; ++x) row[x] = source[static_cast<int64_t>(x) * kEditorWidth / canvas.width];
  }
}

}  // namespace plomir

#include "editor/draw/scaled_frame.h"

#include "editor/draw/editor_size.h"

namespace plomir {

namespace {

bool isLayoutSize(int32_t width, int32_t height) { return width == kEditorWidth && height == kEditorHeight; }

}  // namespace

int64_t scaledFrameScratchPixels(int32_t width, int32_t height) {
  if (isLayoutSize(width, height) || !isEditorSize(width, height)) return 0;
  return static_cast<int64_t>(kEditorWidth) * kEditorHeight;
}

void renderEditorScaled(Canvas& canvas, uint32_t* scratch, const EditorViewState& state) {
  if (canvas.pixels == nullptr || state.values == nullptr) return;
  if (isLayoutSize(canvas.width, canvas.height)) return renderEditor(canvas, state);
  if (scratch == nullptr || !isEditorSize(canvas.width, canvas.height)) return;
  Canvas layout{scratch, kEditorWidth, kEditorHeight};
  renderEditor(layout, state);
  for (int64_t y = 0; y < canvas.height; ++y) {
    const uint32_t* source = scratch + y * kEditorHeight / canvas.height * kEditorWidth;
    uint32_t* row = canvas.pixels + y * canvas.width;
    for (int64_t x = 0; x < canvas.width; ++x) row[x] = source[x * kEditorWidth / canvas.width];
  }
}

}  // namespace plomir

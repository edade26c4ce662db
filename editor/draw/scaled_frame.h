#pragma once

#include <cstdint>

#include "editor/draw/canvas.h"
#include "editor/draw/editor_frame.h"

namespace plomir {

// Pixels of work memory renderEditorScaled needs beside the target for a target of this
// editor size (see editor_size.h); 0 where it draws straight into the target.
int64_t scaledFrameScratchPixels(int32_t width, int32_t height);

// Paints the whole frame at the canvas's own size, which must be an editor size; at
// 1024 x 680 it is exactly renderEditor. scratch holds scaledFrameScratchPixels(width,
// height) pixels (null when that is 0). The state's mouse position is in layout (1x)
// coordinates. Allocates nothing.
void renderEditorScaled(Canvas& canvas, uint32_t* scratch, const EditorViewState& state);

}  // namespace plomir

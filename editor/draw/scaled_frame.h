#pragma once

#include <cstdint>

#include "editor/draw/canvas.h"
#include "editor/draw/editor_frame.h"

namespace plomir {

// Work pixels a frame of this editor size needs beside its target; 0 = none.
int64_t scaledFrameScratchPixels(int32_t width, int32_t height);

// Paints the whole frame at the canvas's size, which is an editor size; at
// 1024 x 680 it is exactly renderEditor. The mouse in the state is in layout
// coordinates. Scratch holds scaledFrameScratchPixels of the canvas's size.
// Allocates nothing.
void renderEditorScaled(Canvas& canvas, uint32_t* scratch, const EditorViewState& state);

}  // namespace plomir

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

// The same frame, drawn again only where a state can change it: for a canvas
// that holds, untouched since, the frame the last call with this scratch drew
// into it (either function). The scratch notes which canvas that was; a
// scratch that has drawn nothing yet must start zeroed, and then, as with any
// other canvas or size, or a value outside [0, 1], the whole frame is drawn.
// A caller that changes the canvas's pixels between frames, or hands over a
// new block at the same address, uses renderEditorScaled or zeroes the
// scratch first. Allocates nothing.
void updateEditorScaled(Canvas& canvas, uint32_t* scratch, const EditorViewState& state);

}  // namespace plomir

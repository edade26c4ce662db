#pragma once

#include <cstdint>

#include "editor/draw/editor_size.h"
#include "editor/editor_core.h"

namespace plomir {

// Allocates the canvas and its scratch at the core's size where they are
// missing; kOutOfMemory leaves both as they were.
EditorResult allocateSurface(EditorCore& core);
void freeSurface(EditorCore& core);

// Takes an editor size: new pixel blocks and the window resized with them,
// on the host's UI thread, then the frame shown at once. kOutOfMemory, with
// nothing changed, when a block or the window's buffer cannot be had.
EditorResult applyViewSize(EditorCore& core, EditorSize size);

// A size the editor wants by itself. While attached and the link can ask, it
// asks the host and follows the host's editorSetSize; a host that accepts
// without calling it gets the size applied as editorSetSize would. kRefused,
// with nothing changed, when the host refuses.
EditorResult requestViewSize(EditorCore& core, EditorSize size);

// Some hosts size the editor's window to whatever the user dragged and set
// that size without asking for the nearest editor size first (Ardour 7 does).
// editorSetSize refuses such a size and notes it; the next tick asks the host
// once for the nearest editor size, so the window snaps to it. A host that
// insists on the same size is not asked again.
void noteRefusedSize(EditorCore& core, int64_t width, int64_t height);
void snapToRefusedSize(EditorCore& core);

// A window pixel to the layout pixel it shows, per axis, rounding down, so
// every window pixel lands in the layout pixel whose block holds it.
int32_t layoutX(const EditorCore& core, int32_t x);
int32_t layoutY(const EditorCore& core, int32_t y);

}  // namespace plomir

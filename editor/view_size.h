#pragma once

#include <cstdint>

#include "editor/draw/editor_size.h"
#include "pluginterfaces/base/funknown.h"

namespace plomir {

class MaterialView;

// The size a new view of this controller's starts at: the editor size of the
// last content scale a host gave, else 1024 x 680.
EditorSize startingViewSize(float lastContentScale);

// Allocates the canvas and its scratch at the view's size where they are
// missing; kOutOfMemory leaves both as they were.
Steinberg::tresult allocateSurface(MaterialView& view);
void freeSurface(MaterialView& view);

// Takes an editor size: new pixel blocks and the window resized with them,
// on the host's UI thread, then the frame shown at once. kOutOfMemory, with
// nothing changed, when a block or the window's buffer cannot be had.
Steinberg::tresult applyViewSize(MaterialView& view, EditorSize size);

// A size the view wants by itself. While attached to a frame it asks the host
// through resizeView and follows the host's onSize; a host that accepts
// without calling onSize gets the size applied as onSize would. kResultFalse,
// with nothing changed, when the host refuses.
Steinberg::tresult requestViewSize(MaterialView& view, EditorSize size);

// Some hosts size the editor's window to whatever the user dragged and call
// onSize without asking checkSizeConstraint first (Ardour 7 does). onSize
// refuses such a size and notes it; the next tick asks the host once for the
// nearest editor size, so the window snaps to it. A host that insists on the
// same size is not asked again.
void noteRefusedSize(MaterialView& view, int64_t width, int64_t height);
void snapToRefusedSize(MaterialView& view);

// A window pixel to the layout pixel it shows, per axis, rounding down, so
// every window pixel lands in the layout pixel whose block holds it.
int32_t layoutX(const MaterialView& view, int32_t x);
int32_t layoutY(const MaterialView& view, int32_t y);

}  // namespace plomir

/*
 * Keeps the view's pixel buffers, its window and the host's idea of the editor size in step. A
 * size the view wants goes through requestViewSize, which asks the host when both a window and a
 * frame exist and otherwise applies it directly; applyViewSize swaps the buffers. A size the view
 * refused is stored by noteRefusedSize and answered later by snapToRefusedSize. Window positions
 * are mapped back to layout pixels at the end.
 */
#include "editor/view_size.h"

#include <cstddef>

#include "editor/draw/scaled_frame.h"
#include "editor/material_view.h"
#include "module/memory.h"

namespace plomir {

using namespace Steinberg;

namespace {

bool hasSize(const MaterialView& view, EditorSize size) {
    return view.canvas.width == size.width && view.canvas.height == size.height;
}

// Plain pointers with no destructor: whoever holds a pair either hands it to the view or calls
// freeBlocks.
struct Blocks {
    uint32_t* pixels;
    uint32_t* scratch;
};

void freeBlocks(Blocks blocks) {
    freeBlock(blocks.pixels);
    freeBlock(blocks.scratch);
}

// Both blocks for one size, or neither.
bool allocateBlocks(EditorSize size, Blocks& out) {
    out = Blocks{nullptr, nullptr};
    const std::size_t count = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);
    out.pixels = static_cast<uint32_t*>(allocZeroed(count * sizeof(uint32_t)));
    if (out.pixels == nullptr) return false;
    const int64_t scratch = scaledFrameScratchPixels(size.width, size.height);
    // A count of zero or less means no scratch is needed, so a null scratch beside valid pixels is
    // a success.
    if (scratch <= 0) return true;
    out.scratch = static_cast<uint32_t*>(allocZeroed(static_cast<std::size_t>(scratch) * sizeof(uint32_t)));
    if (out.scratch != nullptr) return true;
    freeBlocks(out);
    out = Blocks{nullptr, nullptr};
    return false;
}

// With a layout of 1024 and a window of 2048, position 3 gives 3072 / 2048 = 1, while -1 gives
// quotient 0 with a negative remainder and becomes -1. The product is taken in 64 bits so it
// cannot overflow.
int32_t toLayout(int32_t position, int32_t layoutSize, int32_t windowSize) {
    if (windowSize == layoutSize || windowSize <= 0) return position;
    const int64_t scaled = static_cast<int64_t>(position) * layoutSize;
    const int64_t quotient = scaled / windowSize;
    // Division truncates toward zero; a captured pointer left of or above
    // the window still rounds down.
    return static_cast<int32_t>(scaled % windowSize < 0 ? quotient - 1 : quotient);
}

// Asks even when the view has the size already: a host's window may not.
tresult askHost(MaterialView& view, EditorSize size) {
    ViewRect rect{0, 0, size.width, size.height};
    const int32_t taken = view.sizesTaken;
    if (view.frame->resizeView(&view, &rect) != kResultOk) return kResultFalse;
    // A host that answered with onSize has sized the view as it saw fit.
    if (view.sizesTaken != taken) return kResultOk;
    return applyViewSize(view, size);
}

}  // namespace

EditorSize startingViewSize(float lastContentScale) {
    const double scale = lastContentScale;
    // A NaN scale fails the comparisons and so falls through to the default size.
    if (scale >= kEditorMinScale && scale <= kEditorMaxScale) return editorSizeForScale(scale);
    return EditorSize{kEditorWidth, kEditorHeight};
}

tresult allocateSurface(MaterialView& view) {
    if (view.canvas.pixels != nullptr) return kResultOk;
    Blocks blocks{};
    if (!allocateBlocks(EditorSize{view.canvas.width, view.canvas.height}, blocks)) return kOutOfMemory;
    view.canvas.pixels = blocks.pixels;
    view.scratch = blocks.scratch;
    view.shown = false;
    return kResultOk;
}

void freeSurface(MaterialView& view) {
    freeBlocks(Blocks{view.canvas.pixels, view.scratch});
    view.canvas.pixels = nullptr;
    view.scratch = nullptr;
    view.shown = false;
}

tresult applyViewSize(MaterialView& view, EditorSize size) {
    if (hasSize(view, size)) return kResultOk;
    if (view.canvas.pixels == nullptr) {
        // Nothing drawn yet: attached allocates at this size.
        view.canvas.width = size.width;
        view.canvas.height = size.height;
        return kResultOk;
    }
    // The old blocks stay in place until the new ones and any window resize have succeeded, so the
    // view can keep drawing from them after a failure.
    Blocks blocks{};
    if (!allocateBlocks(size, blocks)) return kOutOfMemory;
    if (view.window != nullptr && !resizePlatformWindow(view.window, size.width, size.height)) {
        freeBlocks(blocks);
        return kOutOfMemory;
    }
    freeSurface(view);
    view.canvas = Canvas{blocks.pixels, size.width, size.height};
    view.scratch = blocks.scratch;
    showFrame(view);
    return kResultOk;
}

tresult requestViewSize(MaterialView& view, EditorSize size) {
    if (hasSize(view, size)) return kResultOk;
    if (view.window == nullptr || view.frame == nullptr) return applyViewSize(view, size);
    return askHost(view, size);
}

void noteRefusedSize(MaterialView& view, int64_t width, int64_t height) {
    if (view.window == nullptr || view.frame == nullptr) return;
    // Only the latest refused size is remembered: repeating it raises no new request, but a
    // different size in between does.
    if (width == view.refusedWidth && height == view.refusedHeight) return;
    view.refusedWidth = width;
    view.refusedHeight = height;
    view.snapPending = true;
}

void snapToRefusedSize(MaterialView& view) {
    if (!view.snapPending) return;
    // Cleared before asking, because the host may call onSize from within resizeView, and a size
    // refused there must stay pending for the next tick.
    view.snapPending = false;
    if (view.window != nullptr && view.frame != nullptr) {
        askHost(view, nearestEditorSize(view.refusedWidth, view.refusedHeight));
    }
}

int32_t layoutX(const MaterialView& view, int32_t x) {
    return toLayout(x, kEditorWidth, view.canvas.width);
}

int32_t layoutY(const MaterialView& view, int32_t y) {
    return toLayout(y, kEditorHeight, view.canvas.height);
}

}  // namespace plomir

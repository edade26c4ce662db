/*
 * Keeps the canvas, its scratch block and the platform window at one size, and maps window pixels
 * back to layout pixels. A size change either goes straight to applyViewSize or, while a window is
 * attached and the link can ask, through askHost, which lets the host answer first. A size noted
 * by noteRefusedSize waits in the core until snapToRefusedSize turns it into one such request.
 * Canvas width and height stay valid without pixel blocks, so a size can be set first and
 * allocated later.
 */
#include "editor/view_size.h"

#include <cstddef>

#include "editor/draw/scaled_frame.h"
#include "module/memory.h"

namespace plomir {

namespace {

bool hasSize(const EditorCore& core, EditorSize size) {
    return core.canvas.width == size.width && core.canvas.height == size.height;
}

bool canAskHost(const EditorCore& core) {
    return core.window != nullptr && core.link->canRequestSize();
}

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
    // Not every size needs scratch: a count of zero or less succeeds with a null scratch pointer.
    if (scratch <= 0) return true;
    out.scratch = static_cast<uint32_t*>(allocZeroed(static_cast<std::size_t>(scratch) * sizeof(uint32_t)));
    if (out.scratch != nullptr) return true;
    freeBlocks(out);
    out = Blocks{nullptr, nullptr};
    return false;
}

// The product is taken in 64 bits so it cannot overflow. With a layout of 1000 and a window of
// 1500, position 100 gives 66; position -1 gives quotient 0 with remainder -1000, hence -1.
int32_t toLayout(int32_t position, int32_t layoutSize, int32_t windowSize) {
    if (windowSize == layoutSize || windowSize <= 0) return position;
    const int64_t scaled = static_cast<int64_t>(position) * layoutSize;
    const int64_t quotient = scaled / windowSize;
    // Division truncates toward zero; a captured pointer left of or above
    // the window still rounds down.
    return static_cast<int32_t>(scaled % windowSize < 0 ? quotient - 1 : quotient);
}

// Asks even when the core has the size already: a host's window may not.
EditorResult askHost(EditorCore& core, EditorSize size) {
    // The host may call back into the editor during requestSize; a changed count tells that a size
    // was already taken, and applying ours would override it.
    const int32_t taken = core.sizesTaken;
    if (!core.link->requestSize(size.width, size.height)) return EditorResult::kRefused;
    // A host that answered with editorSetSize has sized the editor as it saw fit.
    if (core.sizesTaken != taken) return EditorResult::kOk;
    return applyViewSize(core, size);
}

}  // namespace

// A NaN scale fails both comparisons and gets the default size, as does one out of range.
EditorSize startingEditorSize(double lastContentScale) {
    if (lastContentScale >= kEditorMinScale && lastContentScale <= kEditorMaxScale) {
        return editorSizeForScale(lastContentScale);
    }
    return EditorSize{kEditorWidth, kEditorHeight};
}

EditorResult allocateSurface(EditorCore& core) {
    if (core.canvas.pixels != nullptr) return EditorResult::kOk;
    Blocks blocks{};
    if (!allocateBlocks(EditorSize{core.canvas.width, core.canvas.height}, blocks)) return EditorResult::kOutOfMemory;
    core.canvas.pixels = blocks.pixels;
    core.scratch = blocks.scratch;
    core.shown = false;
    return EditorResult::kOk;
}

// Width and height survive, so a later allocateSurface restores the same size.
void freeSurface(EditorCore& core) {
    freeBlocks(Blocks{core.canvas.pixels, core.scratch});
    core.canvas.pixels = nullptr;
    core.scratch = nullptr;
    core.shown = false;
}

EditorResult applyViewSize(EditorCore& core, EditorSize size) {
    if (hasSize(core, size)) return EditorResult::kOk;
    if (core.canvas.pixels == nullptr) {
        // Nothing drawn yet: attaching allocates at this size.
        core.canvas.width = size.width;
        core.canvas.height = size.height;
        return EditorResult::kOk;
    }
    Blocks blocks{};
    if (!allocateBlocks(size, blocks)) return EditorResult::kOutOfMemory;
    // The last step that can fail, taken while the old blocks are still in place, so on failure
    // only the new ones need freeing.
    if (core.window != nullptr && !resizePlatformWindow(core.window, size.width, size.height)) {
        freeBlocks(blocks);
        return EditorResult::kOutOfMemory;
    }
    freeSurface(core);
    core.canvas = Canvas{blocks.pixels, size.width, size.height};
    core.scratch = blocks.scratch;
    showFrame(core);
    return EditorResult::kOk;
}

EditorResult requestViewSize(EditorCore& core, EditorSize size) {
    if (hasSize(core, size)) return EditorResult::kOk;
    if (!canAskHost(core)) return applyViewSize(core, size);
    return askHost(core, size);
}

void noteRefusedSize(EditorCore& core, int64_t width, int64_t height) {
    if (!canAskHost(core)) return;
    // The refused size is kept after the snap, which is what stops a repeat of it from being
    // queued again.
    if (width == core.refusedWidth && height == core.refusedHeight) return;
    core.refusedWidth = width;
    core.refusedHeight = height;
    core.snapPending = true;
}

void snapToRefusedSize(EditorCore& core) {
    if (!core.snapPending) return;
    // Cleared before asking, so a size refused during the request stays pending for the next call.
    core.snapPending = false;
    if (canAskHost(core)) askHost(core, nearestEditorSize(core.refusedWidth, core.refusedHeight));
}

int32_t layoutX(const EditorCore& core, int32_t x) {
    return toLayout(x, kEditorWidth, core.canvas.width);
}

int32_t layoutY(const EditorCore& core, int32_t y) {
    return toLayout(y, kEditorHeight, core.canvas.height);
}

}  // namespace plomir

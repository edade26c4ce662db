/*
 * Keeps one editor's window, canvas and last drawn frame together, and turns the calls of a
 * plug-in format into drawing, sizing and pointer input. Pointer events come in as window pixels,
 * are converted to layout pixels and handed to the interaction code, which edits values through
 * the link and asks for a redraw. A redraw takes a snapshot of the inputs, compares it with the
 * one on the canvas and draws when they differ. initEditorCore has to run first; editorAttach then
 * allocates the pixels before it makes the window, and editorDestroy takes both down in reverse.
 */
#include "editor/editor_core.h"

#include <cstring>

#include "editor/draw/editor_frame.h"
#include "editor/draw/scaled_frame.h"
#include "editor/interaction.h"
#include "editor/view_size.h"
#include "params/param_table.h"

namespace plomir {

// A frame compares and draws this many values, so a parameter added to the table stops the build
// here rather than being left out of the picture.
static_assert(kShownValueCount == kParamCount);

namespace {

// The renderer reads nothing but these, so a frame of equal inputs is the
// same picture; values are compared bit for bit.
FrameInputs currentInputs(const EditorCore& core) {
    FrameInputs inputs{};
    for (uint32_t id = 0; id < kShownValueCount; ++id) inputs.values[id] = core.link->value(id);
    inputs.listOpen = core.listOpen;
    inputs.dragTarget = core.dragTarget;
    inputs.mouseX = core.lastMouseX;
    inputs.mouseY = core.lastMouseY;
    return inputs;
}

// Comparing bits means a NaN equals itself and causes no endless redraw, while 0.0 and -0.0 count
// as different and cost one extra draw.
bool sameInputs(const FrameInputs& a, const FrameInputs& b) {
    return std::memcmp(a.values, b.values, sizeof a.values) == 0 && a.listOpen == b.listOpen &&
           a.dragTarget == b.dragTarget && a.mouseX == b.mouseX && a.mouseY == b.mouseY;
}

// True when the canvas was drawn afresh.
bool renderIfChanged(EditorCore& core) {
    // One snapshot serves the comparison, the drawing and the record, so shownInputs matches the
    // canvas even if the link's values move in between.
    const FrameInputs inputs = currentInputs(core);
    // shown is false after initEditorCore, when shownInputs describes no picture yet, and forces
    // the first draw.
    if (core.shown && sameInputs(inputs, core.shownInputs)) return false;
    const EditorViewState state{inputs.values, inputs.listOpen, inputs.dragTarget, inputs.mouseX, inputs.mouseY};
    // Nothing but this call writes the canvas, and its scratch is new and
    // zeroed whenever the canvas is.
    updateEditorScaled(core.canvas, core.scratch, state);
    core.shownInputs = inputs;
    core.shown = true;
    return true;
}

void present(EditorCore& core) {
    presentCanvas(core.window, core.canvas.pixels, core.canvas.width, core.canvas.height);
}

}  // namespace

void initEditorCore(EditorCore& core, EditorLink* link, EditorCallbacks* callbacks, EditorSize size,
                    uint64_t* randomState, const void* randomOwner) {
    // This drops the window and pixel pointers without freeing what they point to, so a core that
    // was attached must go through editorDestroy before it is set up again.
    core = EditorCore{};
    core.link = link;
    core.callbacks = callbacks;
    core.canvas = Canvas{nullptr, size.width, size.height};
    // The reset leaves 0 here, which is the code of the first knob; endGesture would then send an
    // endEdit that no beginEdit opened.
    core.dragTarget = kDragNone;
    core.randomState = randomState;
    core.randomOwner = randomOwner;
}

const char* editorWindowType() {
    return platformWindowType();
}

EditorResult editorAttach(EditorCore& core, void* parent) {
    // A second attach is refused because the one window pointer would be overwritten and the first
    // window lost.
    if (parent == nullptr || core.window != nullptr) return EditorResult::kRefused;
    if (allocateSurface(core) != EditorResult::kOk) return EditorResult::kOutOfMemory;
    PlatformWindow* created = createPlatformWindow(parent, core.callbacks, core.canvas.width, core.canvas.height);
    if (created == nullptr) return EditorResult::kRefused;
    // Stored once the window exists. If creation failed, the pixels stay with the core and serve
    // the next attach or are freed by editorDestroy.
    core.window = created;
    showFrame(core);
    return EditorResult::kOk;
}

void editorEndGesture(EditorCore& core) {
    endGesture(core);
}

void editorDetach(EditorCore& core) {
    // Done before the window test, so an edit left open is closed towards the host even when no
    // window is there.
    endGesture(core);
    if (core.window == nullptr) return;
    destroyPlatformWindow(core.window);
    core.window = nullptr;
}

void editorDestroy(EditorCore& core) {
    // The window goes first, so no paint can reach the canvas once its pixels are freed.
    editorDetach(core);
    freeSurface(core);
}

EditorResult editorSetSize(EditorCore& core, int64_t width, int64_t height) {
    // The test runs on the 64-bit values; narrowing first could turn a huge size into one that
    // looks acceptable.
    if (!isEditorSize(width, height)) {
        noteRefusedSize(core, width, height);
        return EditorResult::kRefused;
    }
    const EditorResult result = applyViewSize(core, EditorSize{static_cast<int32_t>(width), static_cast<int32_t>(height)});
    if (result == EditorResult::kOk) {
        ++core.sizesTaken;
        core.refusedWidth = 0;
        core.refusedHeight = 0;
    }
    return result;
}

EditorResult editorRequestSize(EditorCore& core, EditorSize size) {
    return requestViewSize(core, size);
}

bool editorSetScale(EditorCore& core, double scale) {
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused
    // too.
    if (!(scale >= kEditorMinScale && scale <= kEditorMaxScale)) return false;
    return requestViewSize(core, editorSizeForScale(scale)) == EditorResult::kOk;
}

void editorTick(EditorCore& core) {
    // The size is dealt with before drawing, so the redraw works on the canvas as it stands
    // afterwards.
    snapToRefusedSize(core);
    redrawNow(core);
}

void editorPoll(EditorCore& core) {
    if (core.window != nullptr) platformPoll(core.window);
}

int editorEventDescriptor(const EditorCore& core) {
    return core.window != nullptr ? platformEventDescriptor(core.window) : -1;
}

void editorPaint(EditorCore& core) {
    showFrame(core);
}

void editorMouseDown(EditorCore& core, int32_t x, int32_t y, bool shift, bool doubleClick) {
    mouseDown(core, layoutX(core, x), layoutY(core, y), shift, doubleClick);
}

void editorMouseMove(EditorCore& core, int32_t x, int32_t y, bool shift) {
    mouseMove(core, layoutX(core, x), layoutY(core, y), shift);
}

void editorMouseUp(EditorCore& core, int32_t x, int32_t y) {
    mouseUp(core, layoutX(core, x), layoutY(core, y));
}

void editorMouseWheel(EditorCore& core, int32_t x, int32_t y, double steps) {
    mouseWheel(core, layoutX(core, x), layoutY(core, y), steps);
}

void editorWheelAtPointer(EditorCore& core, double steps) {
    // The stored position is already in layout pixels, so it must not go through layoutX and
    // layoutY a second time.
    mouseWheel(core, core.lastMouseX, core.lastMouseY, steps);
}

void redrawNow(EditorCore& core) {
    if (core.window == nullptr || core.canvas.pixels == nullptr) return;
    if (renderIfChanged(core)) present(core);
}

void showFrame(EditorCore& core) {
    if (core.window == nullptr || core.canvas.pixels == nullptr) return;
    // The result is ignored because the window asked for its content back: the copy is needed even
    // when the canvas was already up to date.
    renderIfChanged(core);
    present(core);
}

// core is used without a test in each of these, so it must be set before the window can send an
// event.
void EditorCoreInput::paint() { editorPaint(*core); }
void EditorCoreInput::mouseDown(int32_t x, int32_t y, bool shift, bool doubleClick) {
    editorMouseDown(*core, x, y, shift, doubleClick);
}
void EditorCoreInput::mouseMove(int32_t x, int32_t y, bool shift) { editorMouseMove(*core, x, y, shift); }
void EditorCoreInput::mouseUp(int32_t x, int32_t y) { editorMouseUp(*core, x, y); }
void EditorCoreInput::mouseWheel(int32_t x, int32_t y, double steps) { editorMouseWheel(*core, x, y, steps); }
void EditorCoreInput::tick() { editorTick(*core); }

}  // namespace plomir

/*
 * Joins two sides on one reference-counted view: the host, which attaches, sizes and scales it,
 * and the platform window, which calls back with paints, pointer input and ticks. A window exists
 * from a successful attached until removed or the last release, while the pixels outlive it for a
 * later attach. Window positions are mapped to layout pixels and handed to the free pointer
 * functions, which edit the controller's values. Each tick then compares the current inputs with
 * those last drawn, and renders and copies only on a difference.
 */
#include "editor/material_view.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "controller/material_controller.h"
#include "editor/draw/editor_frame.h"
#include "editor/draw/scaled_frame.h"
#include "editor/interaction.h"
#include "editor/view_size.h"
#include "module/interface_ids.h"
#include "module/memory.h"

namespace plomir {

using namespace Steinberg;

namespace {

// Both strings must be non-null, which the callers check for the host's string. If one ends first,
// its zero differs from the other's character, so neither is read past its end.
bool sameText(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (*a != *b) return false;
        if (*a == 0) return true;
    }
}

// Where the window layer cannot tick by itself, the view's timer and event
// faces are handed to the host's run loop while a window exists; a layer with
// its own timer and window procedure, as on Windows, needs nothing here.
void connectHostTicks(MaterialView& view) {
    // The window must be set before this call, because the descriptor is read from it; a null
    // window would give -1. The casts choose the two handler bases, whose addresses differ from
    // each other within the view.
    linkRunLoop(view.runLoop, view.frame, view.controller->hostContext, static_cast<Linux::ITimerHandler*>(&view),
                static_cast<Linux::IEventHandler*>(&view), platformEventDescriptor(view.window));
}
void disconnectHostTicks(MaterialView& view) {
    unlinkRunLoop(view.runLoop);
}

// Runs once the count reaches zero. The gesture is closed first, while the controller and the
// window are still there.
void destroyView(MaterialView* view) {
    endGesture(*view);
    if (view->window != nullptr) {
        // The run loop lets go before the window does, since on X11 destroying the window closes
        // the connection whose descriptor the loop watches.
        disconnectHostTicks(*view);
        destroyPlatformWindow(view->window);
        view->window = nullptr;
    }
    if (view->frame != nullptr) {
        view->frame->release();
        view->frame = nullptr;
    }
    MaterialController* controller = view->controller;
    // Cleared before the release, which may drop the last reference and destroy the controller.
    view->controller = nullptr;
    controller->release();
    freeSurface(*view);
    // The view was built in place inside a block from allocZeroed, so its destructor is called by
    // hand and the block goes back through freeBlock; delete would not match.
    view->MaterialView::~MaterialView();
    freeBlock(view);
}

}  // namespace

// The count of 1 belongs to the caller. The canvas gets its size here but no pixels, so getSize
// can answer before the view is attached.
MaterialView::MaterialView(MaterialController* owner)
    : refCount(1),
      controller(owner),
      frame(nullptr),
      window(nullptr),
      canvas{nullptr, kEditorWidth, kEditorHeight},
      scratch(nullptr),
      shownInputs{},
      shown(false),
      sizesTaken(0),
      refusedWidth(0),
      refusedHeight(0),
      snapPending(false),
      listOpen(false),
      dragTarget(kDragNone),
      dragStartX(0),
      dragStartY(0),
      dragStartValue(0.0),
      lastMouseX(0),
      lastMouseY(0),
      runLoop{} {
    controller->addRef();
    const EditorSize size = startingViewSize(controller->editorScale);
    canvas.width = size.width;
    canvas.height = size.height;
}

IPlugView* createMaterialView(MaterialController* controller) {
    if (controller == nullptr) return nullptr;
    void* block = allocZeroed(sizeof(MaterialView));
    if (block == nullptr) return nullptr;
    return new (block) MaterialView(controller);
}

namespace {

// The renderer reads nothing but these, so a frame of equal inputs is the
// same picture; values are compared bit for bit.
FrameInputs currentInputs(const MaterialView& view) {
    FrameInputs inputs{};
    std::memcpy(inputs.values, view.controller->values, sizeof inputs.values);
    inputs.listOpen = view.listOpen;
    inputs.dragTarget = view.dragTarget;
    inputs.mouseX = view.lastMouseX;
    inputs.mouseY = view.lastMouseY;
    return inputs;
}

bool sameInputs(const FrameInputs& a, const FrameInputs& b) {
    return std::memcmp(a.values, b.values, sizeof a.values) == 0 && a.listOpen == b.listOpen &&
           a.dragTarget == b.dragTarget && a.mouseX == b.mouseX && a.mouseY == b.mouseY;
}

// True when the canvas was drawn afresh.
bool renderIfChanged(MaterialView& view) {
    // One snapshot serves both the drawing and the record in shownInputs, so a value changed while
    // the frame is drawn still counts as a difference on the next tick.
    const FrameInputs inputs = currentInputs(view);
    if (view.shown && sameInputs(inputs, view.shownInputs)) return false;
    const EditorViewState state{inputs.values, inputs.listOpen, inputs.dragTarget, inputs.mouseX, inputs.mouseY};
    renderEditorScaled(view.canvas, view.scratch, state);
    view.shownInputs = inputs;
    view.shown = true;
    return true;
}

void present(MaterialView& view) {
    presentCanvas(view.window, view.canvas.pixels, view.canvas.width, view.canvas.height);
}

}  // namespace

void redrawNow(MaterialView& view) {
    if (view.window == nullptr || view.canvas.pixels == nullptr) return;
    if (renderIfChanged(view)) present(view);
}

void showFrame(MaterialView& view) {
    if (view.window == nullptr || view.canvas.pixels == nullptr) return;
    // The result is ignored because a window that lost its surface needs the pixels even when the
    // canvas is already current; then only the copy is made.
    renderIfChanged(view);
    present(view);
}

tresult PLUGIN_API MaterialView::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    // Several bases carry their own FUnknown, so one of them has to stand for the object: asking
    // for FUnknown yields the same pointer as asking for IPlugView.
    if (sameId(iid::kFUnknown, iid) || sameId(iid::kIPlugView, iid)) {
        *obj = static_cast<IPlugView*>(this);
    } else if (sameId(iid::kITimerHandler, iid)) {
        *obj = static_cast<Linux::ITimerHandler*>(this);
    } else if (sameId(iid::kIEventHandler, iid)) {
        *obj = static_cast<Linux::IEventHandler*>(this);
    } else if (sameId(iid::kIPlugViewContentScaleSupport, iid)) {
        *obj = static_cast<IPlugViewContentScaleSupport*>(this);
    } else {
        return kNoInterface;
    }
    refCount.fetch_add(1);
    return kResultOk;
}

uint32 PLUGIN_API MaterialView::addRef() {
    return static_cast<uint32>(refCount.fetch_add(1) + 1);
}

uint32 PLUGIN_API MaterialView::release() {
    // The new count is kept in a local because the view no longer exists after destroyView, yet
    // the host still gets its return value.
    const int32_t count = refCount.fetch_sub(1) - 1;
    if (count == 0) destroyView(this);
    return static_cast<uint32>(count);
}

tresult PLUGIN_API MaterialView::isPlatformTypeSupported(FIDString type) {
    if (type == nullptr) return kResultFalse;
    return sameText(type, platformWindowType()) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API MaterialView::attached(void* parent, FIDString type) {
    // A second attach is refused while a window exists; the host has to call removed first.
    if (parent == nullptr || type == nullptr || window != nullptr) return kResultFalse;
    if (!sameText(type, platformWindowType())) return kResultFalse;
    if (allocateSurface(*this) != kResultOk) return kOutOfMemory;
    PlatformWindow* created =
        createPlatformWindow(parent, static_cast<EditorCallbacks*>(this), canvas.width, canvas.height);
    if (created == nullptr) return kResultFalse;
    // A paint that arrives while the window is being created finds this field null and shows
    // nothing, so the first picture comes from showFrame below.
    window = created;
    connectHostTicks(*this);
    showFrame(*this);
    return kResultOk;
}

// Pixels and shownInputs are kept, so a later attach with unchanged inputs only copies the canvas.
// A repeated call finds no window and does nothing to it.
tresult PLUGIN_API MaterialView::removed() {
    endGesture(*this);
    if (window != nullptr) {
        disconnectHostTicks(*this);
        destroyPlatformWindow(window);
        window = nullptr;
    }
    return kResultOk;
}

tresult PLUGIN_API MaterialView::onWheel(float distance) {
    // The host gives no position, so the last mouse position is used; it is already in layout
    // pixels and must not be mapped again.
    plomir::mouseWheel(*this, lastMouseX, lastMouseY, static_cast<double>(distance));
    return kResultOk;
}

tresult PLUGIN_API MaterialView::onKeyDown(char16, int16, int16) {
    return kResultFalse;
}

tresult PLUGIN_API MaterialView::onKeyUp(char16, int16, int16) {
    return kResultFalse;
}

tresult PLUGIN_API MaterialView::getSize(ViewRect* size) {
    if (size == nullptr) return kInvalidArgument;
    size->left = 0;
    size->top = 0;
    size->right = canvas.width;
    size->bottom = canvas.height;
    return kResultOk;
}

tresult PLUGIN_API MaterialView::onSize(ViewRect* newSize) {
    if (newSize == nullptr) return kResultFalse;
    // Widened: a host's rectangle may span more than the 32-bit range.
    const int64_t width = static_cast<int64_t>(newSize->right) - newSize->left;
    const int64_t height = static_cast<int64_t>(newSize->bottom) - newSize->top;
    // The test is made on the 64-bit values, so the narrowing below is reached only by sizes it
    // accepted.
    if (!isEditorSize(width, height)) {
        noteRefusedSize(*this, width, height);
        return kResultFalse;
    }
    const tresult result = applyViewSize(*this, EditorSize{static_cast<int32_t>(width), static_cast<int32_t>(height)});
    if (result == kResultOk) {
        ++sizesTaken;
        refusedWidth = 0;
        refusedHeight = 0;
    }
    return result;
}

tresult PLUGIN_API MaterialView::onFocus(TBool) {
    return kResultOk;
}

tresult PLUGIN_API MaterialView::setFrame(IPlugFrame* newFrame) {
    if (newFrame == frame) return kResultOk;
    // The new frame is held before the old one is released, in case the old one held the last
    // other reference to it.
    if (newFrame != nullptr) newFrame->addRef();
    if (frame != nullptr) frame->release();
    frame = newFrame;
    // The run loop link depends on the frame, so it is made again for an open window; otherwise
    // attached makes it later.
    if (window != nullptr) connectHostTicks(*this);
    return kResultOk;
}

tresult PLUGIN_API MaterialView::canResize() {
    return kResultTrue;
}

tresult PLUGIN_API MaterialView::checkSizeConstraint(ViewRect* rect) {
    if (rect == nullptr) return kInvalidArgument;
    const int64_t width = static_cast<int64_t>(rect->right) - rect->left;
    const int64_t height = static_cast<int64_t>(rect->bottom) - rect->top;
    const EditorSize size = nearestEditorSize(width, height);
    // The size is what the host asked about; an origin so far right or down
    // that it would not fit in 32 bits is moved back just enough to keep the
    // rectangle valid.
    if (rect->left > INT32_MAX - size.width) rect->left = INT32_MAX - size.width;
    if (rect->top > INT32_MAX - size.height) rect->top = INT32_MAX - size.height;
    // If the nearest size is 800 wide and left was 2147483600, left has become 2147482847 and
    // right is now 2147483647. A left of 100 stays and gives 900.
    rect->right = rect->left + size.width;
    rect->bottom = rect->top + size.height;
    return kResultOk;
}

tresult PLUGIN_API MaterialView::setContentScaleFactor(ScaleFactor factor) {
    const double scale = factor;
    // The negated form also refuses NaN, for which both comparisons are false.
    if (!(scale >= kEditorMinScale && scale <= kEditorMaxScale)) return kResultFalse;
    if (requestViewSize(*this, editorSizeForScale(scale)) != kResultOk) return kResultFalse;
    // Stored only once the size request has succeeded; the constructor reads it to choose the
    // starting size of the next view.
    controller->editorScale = factor;
    return kResultTrue;
}

void PLUGIN_API MaterialView::onTimer() {
    // Events are drained first, so edits made by waiting pointer input appear in this tick's
    // frame.
    if (window != nullptr) platformPoll(window);
    snapToRefusedSize(*this);
    redrawNow(*this);
}

void PLUGIN_API MaterialView::onFDIsSet(Linux::FileDescriptor) {
    // No redrawNow here: changed values wait for the timer, while an expose event found in the
    // drain is painted at once.
    if (window != nullptr) platformPoll(window);
}

void MaterialView::paint() {
    showFrame(*this);
}

void MaterialView::mouseDown(int32_t x, int32_t y, bool shift, bool doubleClick) {
    // The qualified name is needed because the member of the same name hides the free function.
    plomir::mouseDown(*this, layoutX(*this, x), layoutY(*this, y), shift, doubleClick);
}

void MaterialView::mouseMove(int32_t x, int32_t y, bool shift) {
    plomir::mouseMove(*this, layoutX(*this, x), layoutY(*this, y), shift);
}

void MaterialView::mouseUp(int32_t x, int32_t y) {
    plomir::mouseUp(*this, layoutX(*this, x), layoutY(*this, y));
}

void MaterialView::mouseWheel(int32_t x, int32_t y, double steps) {
    plomir::mouseWheel(*this, layoutX(*this, x), layoutY(*this, y), steps);
}

// Does the work of onTimer without the poll, since a window with its own timer receives its
// messages directly.
void MaterialView::tick() {
    snapToRefusedSize(*this);
    redrawNow(*this);
}

}  // namespace plomir

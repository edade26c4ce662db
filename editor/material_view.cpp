/*
 * Presents the shared editor to a VST 3 host as a reference-counted plug view that is at once the
 * core and the receiver of its window's events. The host's calls are checked, translated into core
 * calls and answered with result codes. attached makes the window and then links the host's run
 * loop, whose timer and descriptor calls drain events and tick the core; removed undoes both. The
 * last release closes the window and gives up the pixels, the frame and the controller.
 */
#include "editor/material_view.h"

#include <new>

#include "controller/material_controller.h"
#include "module/interface_ids.h"
#include "module/memory.h"

namespace plomir {

using namespace Steinberg;

namespace {

// Neither pointer may be null, which the callers test first. Stopping at the first difference also
// keeps the loop from reading past the end of the shorter text.
bool sameText(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (*a != *b) return false;
        if (*a == 0) return true;
    }
}

tresult toResult(EditorResult result) {
    switch (result) {
    case EditorResult::kOk:
        return kResultOk;
    case EditorResult::kOutOfMemory:
        return kOutOfMemory;
    case EditorResult::kRefused:
        break;
    }
    return kResultFalse;
}

// Where the window layer cannot tick by itself, the view's timer and event
// faces are handed to the host's run loop while a window exists; a layer with
// its own timer and window procedure, as on Windows, needs nothing here.
void connectHostTicks(MaterialView& view) {
    // The descriptor comes from the window, so this has to run after the window is made.
    linkRunLoop(view.runLoop, view.frame, view.controller->hostContext, static_cast<Linux::ITimerHandler*>(&view),
                static_cast<Linux::IEventHandler*>(&view), editorEventDescriptor(view));
}

// The gesture is closed with the host's run loop still linked, as the host
// saw the editor when the gesture began.
void closeWindow(MaterialView& view) {
    // Closing it here leaves nothing for the endGesture inside editorDetach to send once the run
    // loop is unlinked.
    editorEndGesture(view);
    if (view.window == nullptr) return;
    // The run loop lets go while the window still exists; in the other order the host could watch
    // a descriptor that is gone.
    unlinkRunLoop(view.runLoop);
    editorDetach(view);
}

void destroyView(MaterialView* view) {
    // Closing a gesture calls the host through the controller, so the window and gesture must be
    // finished before the frame and controller are released.
    closeWindow(*view);
    editorDestroy(*view);
    if (view->frame != nullptr) {
        view->frame->release();
        view->frame = nullptr;
    }
    MaterialController* controller = view->controller;
    view->controller = nullptr;
    controller->release();
    // The object was built in place in a block from allocZeroed, so it is destroyed by an explicit
    // call and the block returned with freeBlock; delete would not match.
    view->MaterialView::~MaterialView();
    freeBlock(view);
}

}  // namespace

MaterialView::MaterialView(MaterialController* owner) : MaterialViewHost{}, EditorCore{} {
    // The count starts at the creator's own reference, which createMaterialView hands to its
    // caller.
    refCount.store(1);
    controller = owner;
    // Held until destroyView, because the link reads the controller's values and the core keeps a
    // pointer to its randomState.
    controller->addRef();
    controllerLink.controller = owner;
    controllerLink.view = this;
    initEditorCore(*this, &controllerLink, static_cast<EditorCallbacks*>(this), startingEditorSize(owner->editorScale),
                   &owner->randomState, owner);
}

IPlugView* createMaterialView(MaterialController* controller) {
    if (controller == nullptr) return nullptr;
    void* block = allocZeroed(sizeof(MaterialView));
    if (block == nullptr) return nullptr;
    return new (block) MaterialView(controller);
}

tresult PLUGIN_API MaterialView::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    // Each interface is a separate base with its own address, so every branch casts to the exact
    // type asked for. FUnknown is answered with the IPlugView face, giving one stable identity.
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
    // The reference belongs to the caller and is added on success alone; the early returns leave
    // the count as it was.
    refCount.fetch_add(1);
    return kResultOk;
}

uint32 PLUGIN_API MaterialView::addRef() {
    return static_cast<uint32>(refCount.fetch_add(1) + 1);
}

uint32 PLUGIN_API MaterialView::release() {
    // fetch_sub returns the count before the change, so an old value of 1 means this was the last
    // reference. The result is kept in a local because the view's memory is gone after
    // destroyView.
    const int32_t count = refCount.fetch_sub(1) - 1;
    if (count == 0) destroyView(this);
    return static_cast<uint32>(count);
}

tresult PLUGIN_API MaterialView::isPlatformTypeSupported(FIDString type) {
    if (type == nullptr) return kResultFalse;
    return sameText(type, editorWindowType()) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API MaterialView::attached(void* parent, FIDString type) {
    // The type is checked before parent is touched, since it decides how the pointer's bits are
    // read.
    if (type == nullptr || !sameText(type, editorWindowType())) return kResultFalse;
    const tresult result = toResult(editorAttach(*this, parent));
    if (result == kResultOk) connectHostTicks(*this);
    return result;
}

tresult PLUGIN_API MaterialView::removed() {
    closeWindow(*this);
    return kResultOk;
}

tresult PLUGIN_API MaterialView::onWheel(float distance) {
    editorWheelAtPointer(*this, static_cast<double>(distance));
    return kResultOk;
}

tresult PLUGIN_API MaterialView::onKeyDown(char16, int16, int16) {
    // Tells the host that the key was not used, so it can handle it itself.
    return kResultFalse;
}

tresult PLUGIN_API MaterialView::onKeyUp(char16, int16, int16) {
    return kResultFalse;
}

tresult PLUGIN_API MaterialView::getSize(ViewRect* size) {
    if (size == nullptr) return kInvalidArgument;
    size->left = 0;
    size->top = 0;
    // The canvas has its size from construction on, so a host can ask before it attaches the view.
    size->right = canvas.width;
    size->bottom = canvas.height;
    return kResultOk;
}

tresult PLUGIN_API MaterialView::onSize(ViewRect* newSize) {
    if (newSize == nullptr) return kResultFalse;
    // Widened: a host's rectangle may span more than the 32-bit range.
    const int64_t width = static_cast<int64_t>(newSize->right) - newSize->left;
    const int64_t height = static_cast<int64_t>(newSize->bottom) - newSize->top;
    return toResult(editorSetSize(*this, width, height));
}

tresult PLUGIN_API MaterialView::onFocus(TBool) {
    return kResultOk;
}

tresult PLUGIN_API MaterialView::setFrame(IPlugFrame* newFrame) {
    if (newFrame == frame) return kResultOk;
    // The new frame gains its reference before the old one loses its own, and the early return
    // above spares a frame set twice.
    if (newFrame != nullptr) newFrame->addRef();
    if (frame != nullptr) frame->release();
    frame = newFrame;
    // An open window was linked using the previous frame, so the link is made again with the new
    // one.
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
    // The rectangle is corrected rather than refused, so a host that passes the result on to
    // onSize offers a size the editor takes.
    const EditorSize size = nearestEditorSize(width, height);
    // The size is what the host asked about; an origin so far right or down
    // that it would not fit in 32 bits is moved back just enough to keep the
    // rectangle valid.
    if (rect->left > INT32_MAX - size.width) rect->left = INT32_MAX - size.width;
    // With a height of 680 the limit is 2147482967: a top of 2147483000 moves back to that, and
    // the bottom comes out at exactly INT32_MAX.
    if (rect->top > INT32_MAX - size.height) rect->top = INT32_MAX - size.height;
    rect->right = rect->left + size.width;
    rect->bottom = rect->top + size.height;
    return kResultOk;
}

tresult PLUGIN_API MaterialView::setContentScaleFactor(ScaleFactor factor) {
    if (!editorSetScale(*this, factor)) return kResultFalse;
    // Remembered only once the size was taken, so the next view of this controller starts at a
    // scale that worked.
    controller->editorScale = factor;
    return kResultTrue;
}

void PLUGIN_API MaterialView::onTimer() {
    // Events are drained first so that the tick draws their effect at once instead of one interval
    // later.
    editorPoll(*this);
    editorTick(*this);
}

void PLUGIN_API MaterialView::onFDIsSet(Linux::FileDescriptor) {
    // No tick here: a drag redraws from its own handler, and a plain hover waits for onTimer.
    editorPoll(*this);
}

void MaterialView::paint() {
    editorPaint(*this);
}

void MaterialView::mouseDown(int32_t x, int32_t y, bool shift, bool doubleClick) {
    editorMouseDown(*this, x, y, shift, doubleClick);
}

void MaterialView::mouseMove(int32_t x, int32_t y, bool shift) {
    editorMouseMove(*this, x, y, shift);
}

void MaterialView::mouseUp(int32_t x, int32_t y) {
    editorMouseUp(*this, x, y);
}

void MaterialView::mouseWheel(int32_t x, int32_t y, double steps) {
    editorMouseWheel(*this, x, y, steps);
}

void MaterialView::tick() {
    // Unlike onTimer this does not poll, as the call comes from the window layer itself.
    editorTick(*this);
}

}  // namespace plomir

#include "editor/material_view.h"

#include <cstddef>
#include <new>

#include "controller/material_controller.h"
#include "editor/draw/editor_frame.h"
#include "editor/interaction.h"
#include "module/interface_ids.h"
#include "module/memory.h"

namespace plomir {

using namespace Steinberg;

namespace {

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
    linkRunLoop(view.runLoop, view.frame, view.controller->hostContext, static_cast<Linux::ITimerHandler*>(&view),
                static_cast<Linux::IEventHandler*>(&view), platformEventDescriptor(view.window));
}
void disconnectHostTicks(MaterialView& view) {
    unlinkRunLoop(view.runLoop);
}

void destroyView(MaterialView* view) {
    endGesture(*view);
    if (view->window != nullptr) {
        disconnectHostTicks(*view);
        destroyPlatformWindow(view->window);
        view->window = nullptr;
    }
    if (view->frame != nullptr) {
        view->frame->release();
        view->frame = nullptr;
    }
    MaterialController* controller = view->controller;
    view->controller = nullptr;
    controller->release();
    freeBlock(view->canvas.pixels);
    view->MaterialView::~MaterialView();
    freeBlock(view);
}

}  // namespace

MaterialView::MaterialView(MaterialController* owner)
    : refCount(1),
      controller(owner),
      frame(nullptr),
      window(nullptr),
      canvas{nullptr, kEditorWidth, kEditorHeight},
      listOpen(false),
      dragTarget(kDragNone),
      dragStartX(0),
      dragStartY(0),
      dragStartValue(0.0),
      lastMouseX(0),
      lastMouseY(0),
      runLoop{} {
    controller->addRef();
}

IPlugView* createMaterialView(MaterialController* controller) {
    if (controller == nullptr) return nullptr;
    void* block = allocZeroed(sizeof(MaterialView));
    if (block == nullptr) return nullptr;
    return new (block) MaterialView(controller);
}

void redrawNow(MaterialView& view) {
    if (view.window == nullptr || view.canvas.pixels == nullptr) return;
    const EditorViewState state{view.controller->values, view.listOpen, view.dragTarget, view.lastMouseX,
                                view.lastMouseY};
    renderEditor(view.canvas, state);
    presentCanvas(view.window, view.canvas.pixels, view.canvas.width, view.canvas.height);
}

tresult PLUGIN_API MaterialView::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (sameId(iid::kFUnknown, iid) || sameId(iid::kIPlugView, iid)) {
        *obj = static_cast<IPlugView*>(this);
    } else if (sameId(iid::kITimerHandler, iid)) {
        *obj = static_cast<Linux::ITimerHandler*>(this);
    } else if (sameId(iid::kIEventHandler, iid)) {
        *obj = static_cast<Linux::IEventHandler*>(this);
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
    const int32_t count = refCount.fetch_sub(1) - 1;
    if (count == 0) destroyView(this);
    return static_cast<uint32>(count);
}

tresult PLUGIN_API MaterialView::isPlatformTypeSupported(FIDString type) {
    if (type == nullptr) return kResultFalse;
    return sameText(type, platformWindowType()) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API MaterialView::attached(void* parent, FIDString type) {
    if (parent == nullptr || type == nullptr || window != nullptr) return kResultFalse;
    if (!sameText(type, platformWindowType())) return kResultFalse;
    if (canvas.pixels == nullptr) {
        const std::size_t bytes = static_cast<std::size_t>(kEditorWidth) * kEditorHeight * sizeof(uint32_t);
        canvas.pixels = static_cast<uint32_t*>(allocZeroed(bytes));
        if (canvas.pixels == nullptr) return kOutOfMemory;
    }
    PlatformWindow* created =
        createPlatformWindow(parent, static_cast<EditorCallbacks*>(this), kEditorWidth, kEditorHeight);
    if (created == nullptr) return kResultFalse;
    window = created;
    connectHostTicks(*this);
    redrawNow(*this);
    return kResultOk;
}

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
    size->right = kEditorWidth;
    size->bottom = kEditorHeight;
    return kResultOk;
}

tresult PLUGIN_API MaterialView::onSize(ViewRect* newSize) {
    if (newSize == nullptr) return kResultFalse;
    // Widened: a host's rectangle may span more than the 32-bit range.
    const int64_t width = static_cast<int64_t>(newSize->right) - newSize->left;
    const int64_t height = static_cast<int64_t>(newSize->bottom) - newSize->top;
    return width == kEditorWidth && height == kEditorHeight ? kResultOk : kResultFalse;
}

tresult PLUGIN_API MaterialView::onFocus(TBool) {
    return kResultOk;
}

tresult PLUGIN_API MaterialView::setFrame(IPlugFrame* newFrame) {
    if (newFrame == frame) return kResultOk;
    if (newFrame != nullptr) newFrame->addRef();
    if (frame != nullptr) frame->release();
    frame = newFrame;
    if (window != nullptr) connectHostTicks(*this);
    return kResultOk;
}

tresult PLUGIN_API MaterialView::canResize() {
    return kResultFalse;
}

tresult PLUGIN_API MaterialView::checkSizeConstraint(ViewRect* rect) {
    if (rect == nullptr) return kInvalidArgument;
    // An origin so far right or down that the fixed size would not fit in
    // 32 bits is moved back just enough to keep the rectangle valid.
    constexpr int32_t kMaxLeft = INT32_MAX - kEditorWidth;
    constexpr int32_t kMaxTop = INT32_MAX - kEditorHeight;
    if (rect->left > kMaxLeft) rect->left = kMaxLeft;
    if (rect->top > kMaxTop) rect->top = kMaxTop;
    rect->right = rect->left + kEditorWidth;
    rect->bottom = rect->top + kEditorHeight;
    return kResultOk;
}

void PLUGIN_API MaterialView::onTimer() {
    if (window != nullptr) platformPoll(window);
    redrawNow(*this);
}

void PLUGIN_API MaterialView::onFDIsSet(Linux::FileDescriptor) {
    if (window != nullptr) platformPoll(window);
}

void MaterialView::paint() {
    redrawNow(*this);
}

void MaterialView::mouseDown(int32_t x, int32_t y, bool shift, bool doubleClick) {
    plomir::mouseDown(*this, x, y, shift, doubleClick);
}

void MaterialView::mouseMove(int32_t x, int32_t y, bool shift) {
    plomir::mouseMove(*this, x, y, shift);
}

void MaterialView::mouseUp(int32_t x, int32_t y) {
    plomir::mouseUp(*this, x, y);
}

void MaterialView::mouseWheel(int32_t x, int32_t y, double steps) {
    plomir::mouseWheel(*this, x, y, steps);
}

}  // namespace plomir

#pragma once

#include <cstdint>

#include "editor/draw/canvas.h"
#include "editor/draw/editor_size.h"
#include "editor/editor_link.h"
#include "editor/platform/platform_window.h"

namespace plomir {

// The editor as every plug-in format runs it: one window in the host's parent
// window, the frame drawn from the link's values and pushed only when it would
// differ from the one shown, pointer input turned into edits, sizes and
// content scale. A format owns one EditorCore per open editor, gives it an
// EditorLink, and forwards its host's calls to the functions below, all on
// the host's UI thread. On Linux the core starts no thread and no timer: the
// format drives editorTick from its host's timer (every kEditorTickIntervalMs)
// or idle call, and editorPoll whenever editorEventDescriptor is readable (or
// from the same timer). On Windows the window has a timer of its own that
// ticks the core.

// The values a frame shows: ids 0 to 21.
inline constexpr uint32_t kShownValueCount = 22;

// What a frame shows: the renderer's whole input, the mouse in layout pixels.
// The canvas holds the frame of these once shown is set.
struct FrameInputs {
    double values[kShownValueCount];
    bool listOpen;
    int32_t dragTarget;
    int32_t mouseX;
    int32_t mouseY;
};

enum class EditorResult {
    kOk,
    kRefused,      // bad or unsupported input, a host that said no, or no window could be made
    kOutOfMemory,  // nothing changed
};

struct EditorCore {
    EditorLink* link;
    // What the window calls with its events; a format whose own object carries
    // an EditorCallbacks table passes that, any other gets ownInput.
    EditorCallbacks* callbacks;
    PlatformWindow* window;
    // At the editor's size. Pixels are allocated at the first attach and kept
    // until editorDestroy, replaced only when the size changes.
    Canvas canvas;
    uint32_t* scratch;  // the scaled frame's work pixels beside the canvas; null where it needs none
    FrameInputs shownInputs;
    bool shown;  // the canvas holds the frame of shownInputs, and the window has it
    int32_t sizesTaken;  // counts the sizes editorSetSize took, so a request knows when the host answered it
    // A size the host imposed through editorSetSize alone, which was refused;
    // the next tick asks the host for the nearest editor size once.
    int64_t refusedWidth;
    int64_t refusedHeight;
    bool snapPending;
    bool listOpen;
    int32_t dragTarget;
    int32_t dragStartX;
    int32_t dragStartY;
    double dragStartValue;
    int32_t lastMouseX;
    int32_t lastMouseY;
    // The random button's generator, which the plug-in instance keeps so that
    // all its editors continue one sequence; 0 until the first draw seeds it
    // from a process-wide counter and randomOwner's address.
    uint64_t* randomState;
    const void* randomOwner;
};

// The window's events forwarded to a core, for a format whose own objects
// carry no EditorCallbacks table.
class EditorCoreInput final : public EditorCallbacks {
public:
    EditorCore* core = nullptr;
    void paint() override;
    void mouseDown(int32_t x, int32_t y, bool shift, bool doubleClick) override;
    void mouseMove(int32_t x, int32_t y, bool shift) override;
    void mouseUp(int32_t x, int32_t y) override;
    void mouseWheel(int32_t x, int32_t y, double steps) override;
    void tick() override;
};

// A core with no window and no pixels yet, at size (an editor size: see
// startingEditorSize). callbacks is what the window will call; for a format
// without a table of its own, an EditorCoreInput pointed at this core.
void initEditorCore(EditorCore& core, EditorLink* link, EditorCallbacks* callbacks, EditorSize size,
                    uint64_t* randomState, const void* randomOwner);

// The size a new editor starts at: the editor size of the last content scale
// a host gave (0 for none), else 1024 x 680.
EditorSize startingEditorSize(double lastContentScale);

// The parent type this build's window layer embeds in: "HWND" on Windows,
// "X11EmbedWindowID" on Linux.
const char* editorWindowType();

// Makes the window in parent (on Linux the X11 window id carried in the
// pointer's bits, on Windows the HWND) and shows the frame. kRefused for a
// null parent, while a window exists, or when the window cannot be made;
// kOutOfMemory when the pixels cannot be had.
EditorResult editorAttach(EditorCore& core, void* parent);
// Closes the gesture in progress (its endEdit calls) and destroys the window;
// the pixels stay for the next attach. Harmless while detached.
void editorDetach(EditorCore& core);
// Closes the gesture in progress, if any, with its endEdit calls.
void editorEndGesture(EditorCore& core);
// editorDetach, then the pixels freed.
void editorDestroy(EditorCore& core);

// A size the host gives the window. Only an editor size (isEditorSize) is
// taken: kRefused otherwise, and the next tick asks the host once for the
// nearest editor size. kOutOfMemory, with nothing changed, when the pixels or
// the window's buffer cannot be had. A host that asks first which size it may
// give (a size constraint, an adjusted size) is answered with
// nearestEditorSize(width, height); the core's size is canvas.width x
// canvas.height.
EditorResult editorSetSize(EditorCore& core, int64_t width, int64_t height);
// A size the editor wants by itself: asked of the host through the link while
// a window exists and the link can ask; a host that accepts without calling
// editorSetSize gets the size applied as editorSetSize would.
EditorResult editorRequestSize(EditorCore& core, EditorSize size);
// A content scale from the host: the editor size for it is requested as
// above. False, with nothing changed, outside [1, 4] or when the size is not
// had; the format then keeps its last scale.
bool editorSetScale(EditorCore& core, double scale);

// The periodic tick: a refused size answered, then the frame pushed if it
// changed. Nothing without a window.
void editorTick(EditorCore& core);
// Drains the window system's events; nothing without a window.
void editorPoll(EditorCore& core);
// The descriptor a host loop should watch and call editorPoll for, or -1
// (no window, or a window layer without one).
int editorEventDescriptor(const EditorCore& core);

// The window's events; positions are window pixels.
void editorPaint(EditorCore& core);
void editorMouseDown(EditorCore& core, int32_t x, int32_t y, bool shift, bool doubleClick);
void editorMouseMove(EditorCore& core, int32_t x, int32_t y, bool shift);
void editorMouseUp(EditorCore& core, int32_t x, int32_t y);
void editorMouseWheel(EditorCore& core, int32_t x, int32_t y, double steps);
// A wheel turn the host reports without a position: at the last pointer position.
void editorWheelAtPointer(EditorCore& core, double steps);

// Renders the whole frame from the link's values and copies it to the window
// when it would differ from the frame the window shows (redrawNow), or always,
// when the window lost it (showFrame); nothing while the core has no window or
// no pixels.
void redrawNow(EditorCore& core);
void showFrame(EditorCore& core);

}  // namespace plomir

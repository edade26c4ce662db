#pragma once

#include <cstdint>

namespace plomir {

// What a plug-in format gives the editor: the values it shows, a way to tell
// the host about edits, and a way to ask the host for a window size. The
// editor calls these on the host's UI thread only, and never keeps anything a
// call returns across calls, so a format may look its host objects up afresh
// in each one.
class EditorLink {
public:
    // The current normalized value of parameter id, ids 0 to 21.
    virtual double value(uint32_t id) = 0;
    // The editor's own write of a value it shows; the host hears of it through
    // performEdit, never through this.
    virtual void setValue(uint32_t id, double value) = 0;
    virtual void beginEdit(uint32_t id) = 0;
    virtual void performEdit(uint32_t id, double value) = 0;
    virtual void endEdit(uint32_t id) = 0;
    // Brackets the edits of a whole set (a recalled material, a randomize),
    // where the host can take them as one change.
    virtual void beginGroup() {}
    virtual void endGroup() {}
    // Whether a host is there to ask for a size at all; without one the editor
    // takes the sizes it wants itself.
    virtual bool canRequestSize() = 0;
    // Asks the host for a window of this size; false when it refuses. The host
    // may answer by calling editorSetSize from inside the call.
    virtual bool requestSize(int32_t width, int32_t height) = 0;

protected:
    ~EditorLink() = default;
};

}  // namespace plomir

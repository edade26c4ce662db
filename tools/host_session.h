/*
 * Provides what a plug-in expects from its host during an offline render: a context, an edit
 * handler, parameter change lists, a stream in memory, and the session that owns the plug-in's two
 * halves. The plug-in calls back into these objects through their interfaces. None of the
 * release() methods deletes anything, so whoever declares an object must keep it alive while the
 * plug-in may still hold a pointer to it.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace plomir::tool {

using namespace Steinberg;
using namespace Steinberg::Vst;

// An array parameter is really a pointer, so the length has to come from sizeof(TUID); sizeof(a)
// would give the size of a pointer.
inline bool sameBytes(const TUID a, const TUID b) { return std::memcmp(a, b, sizeof(TUID)) == 0; }

// Host objects live on the stack of one render; their counts only guard
// against a plug-in that releases more than it took.
struct HostContext : FUnknown {
    int32 refs = 1;
    // Refuses each interface, even FUnknown, and clears the result so that the caller is not left
    // with a stale pointer.
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        if (obj) *obj = nullptr;
        return obj ? kNoInterface : kInvalidArgument;
    }
    uint32 PLUGIN_API addRef() override { return static_cast<uint32>(++refs); }
    uint32 PLUGIN_API release() override { return static_cast<uint32>(--refs); }
};

// The controller's edits have nowhere to go in an offline render.
struct SilentHandler : IComponentHandler {
    int32 refs = 1;
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (!obj) return kInvalidArgument;
        *obj = nullptr;
        if (sameBytes(iid, FUnknown_iid) || sameBytes(iid, IComponentHandler_iid)) {
            *obj = static_cast<IComponentHandler*>(this);
            // A successful query hands out a reference that the caller has to release, so it
            // counts like addRef().
            ++refs;
            return kResultOk;
        }
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return static_cast<uint32>(++refs); }
    uint32 PLUGIN_API release() override { return static_cast<uint32>(--refs); }
    // The edit calls report success, so a controller carries on as if a host had taken them.
    tresult PLUGIN_API beginEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit(ParamID, ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
};

// Fixed-capacity queues and lists, so the render loop allocates nothing either.
struct Queue : IParamValueQueue {
    // Points one parameter can hold until the queue's slot is taken anew; addPoint() refuses the
    // 17th.
    static constexpr int32 kCapacity = 16;
    ParamID id = 0;
    int32 count = 0;
    int32 offsets[kCapacity] = {};
    ParamValue values[kCapacity] = {};

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (!obj) return kInvalidArgument;
        *obj = nullptr;
        if (sameBytes(iid, FUnknown_iid) || sameBytes(iid, IParamValueQueue_iid)) {
            *obj = static_cast<IParamValueQueue*>(this);
            return kResultOk;
        }
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return count; }
    // An index out of range leaves offset and value untouched, so the caller must look at the
    // result first.
    tresult PLUGIN_API getPoint(int32 index, int32& offset, ParamValue& value) override {
        if (index < 0 || index >= count) return kResultFalse;
        offset = offsets[index];
        value = values[index];
        return kResultOk;
    }
    // Points stay in the order they arrive, with no sorting and no merging of equal offsets, so
    // the caller has to add them by rising offset. A full queue leaves index unchanged.
    tresult PLUGIN_API addPoint(int32 offset, ParamValue value, int32& index) override {
        if (count == kCapacity) return kResultFalse;
        offsets[count] = offset;
        values[count] = value;
        index = count++;
        return kResultOk;
    }
};

struct Changes : IParameterChanges {
    static constexpr int32 kCapacity = 64;
    Queue queues[kCapacity];
    int32 count = 0;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (!obj) return kInvalidArgument;
        *obj = nullptr;
        if (sameBytes(iid, FUnknown_iid) || sameBytes(iid, IParameterChanges_iid)) {
            *obj = static_cast<IParameterChanges*>(this);
            return kResultOk;
        }
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    int32 PLUGIN_API getParameterCount() override { return count; }
    IParamValueQueue* PLUGIN_API getParameterData(int32 index) override {
        return (index >= 0 && index < count) ? &queues[index] : nullptr;
    }
    // Returns the queue that already carries this id, or takes the next free slot, so one
    // parameter never fills two slots. With 64 different parameters listed, a new one gets null.
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) override {
        for (int32 k = 0; k < count; ++k) {
            if (queues[k].id == id) {
                index = k;
                return &queues[k];
            }
        }
        if (count == kCapacity) return nullptr;
        queues[count].id = id;
        // clear() leaves the old points in the slot, so they are dropped here when the slot is
        // used again.
        queues[count].count = 0;
        index = count;
        return &queues[count++];
    }
    // Resets the number of queues alone, which keeps it cheap for each block. Queue pointers
    // handed out earlier still point at slots that the next parameters will take over.
    void clear() { count = 0; }
    // A point at the block's first sample, as a host passes an edit on.
    bool perform(ParamID id, ParamValue value) {
        int32 index = 0;
        IParamValueQueue* queue = addParameterData(id, index);
        // Fails for a 65th parameter or a 17th point. Two edits of one parameter without clear()
        // between them become two points at offset 0, in the order they were made.
        return queue != nullptr && queue->addPoint(0, value, index) == kResultOk;
    }
};

// A stored state in memory: the processor's on its way to the controller, or
// a preset file's chunk on its way to the plug-in.
struct MemoryStream : IBStream {
    std::vector<uint8_t> bytes;
    // Must stay between 0 and bytes.size(), since the unsigned subtraction in read() would
    // otherwise wrap to a huge count. Code that shortens bytes directly has to set it back as
    // well.
    size_t position = 0;
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (!obj) return kInvalidArgument;
        *obj = nullptr;
        if (!sameBytes(iid, FUnknown_iid) && !sameBytes(iid, IBStream_iid)) return kNoInterface;
        *obj = static_cast<IBStream*>(this);
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API read(void* buffer, int32 n, int32* got) override {
        if (n < 0) return kInvalidArgument;
        // A read near the end is cut short: with 10 bytes, position 6 and n = 8 it copies 4. At
        // the end it copies 0 and still returns kResultOk, so the end shows in got, not in the
        // result.
        const size_t count = std::min(static_cast<size_t>(n), bytes.size() - position);
        if (count > 0) std::memcpy(buffer, bytes.data() + position, count);
        position += count;
        if (got) *got = static_cast<int32>(count);
        return kResultOk;
    }
    tresult PLUGIN_API write(void* buffer, int32 n, int32* put) override {
        if (n < 0) return kInvalidArgument;
        const auto* from = static_cast<const uint8_t*>(buffer);
        // Overwrites in place and grows only by what is lacking: with 10 bytes, position 8 and n =
        // 4 the size becomes 12.
        if (bytes.size() < position + static_cast<size_t>(n)) bytes.resize(position + static_cast<size_t>(n));
        std::memcpy(bytes.data() + position, from, static_cast<size_t>(n));
        position += static_cast<size_t>(n);
        if (put) *put = n;
        return kResultOk;
    }
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override {
        // Modes other than set and current count from the end: with 10 bytes, pos = -4 leads to
        // position 6.
        const int64 base = mode == kIBSeekSet   ? 0
                           : mode == kIBSeekCur ? static_cast<int64>(position)
                                                : static_cast<int64>(bytes.size());
        // The position just after the last byte is allowed, so that writing can append. A refused
        // seek leaves the position as it was.
        if (base + pos < 0 || base + pos > static_cast<int64>(bytes.size())) return kInvalidArgument;
        position = static_cast<size_t>(base + pos);
        if (result) *result = static_cast<int64>(position);
        return kResultOk;
    }
    tresult PLUGIN_API tell(int64* pos) override {
        if (pos) *pos = static_cast<int64>(position);
        return kResultOk;
    }
};

// One host session: both classes created from the factory, initialized,
// connected and torn down in the order a host uses.
class Session {
public:
    // The body runs before the members are destroyed, so context and handler still exist while
    // close() lets the plug-in go.
    ~Session() { close(); }

    bool open(IPluginFactory3& factory, std::string& error);
    void close();

    // Returns false so that a failing step can store its reason and leave in one statement.
    static bool fail(std::string& error, const std::string& why) {
        error = why;
        return false;
    }

    HostContext context;
    SilentHandler handler;
    IComponent* component = nullptr;
    IAudioProcessor* audio = nullptr;
    IEditController* controller = nullptr;
    IConnectionPoint* componentPoint = nullptr;
    IConnectionPoint* controllerPoint = nullptr;
    bool componentInitialized = false;
    bool controllerInitialized = false;
    // open() does not touch this flag or the next. Code that activates the component or starts
    // processing has to set them, or close() will skip the matching stop calls.
    bool activeState = false;
    bool processing = false;
};

}  // namespace plomir::tool

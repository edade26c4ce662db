/*
 * Plays the host's part in plug-in tests: a test sets plain fields, the plug-in reaches them
 * through the interface methods, and the test reads back what was done. Counted gives identity and
 * reference counting to each double except the component handler, which has to answer two
 * interfaces. The counts never free anything, so a test keeps each object alive for as long as the
 * plug-in may hold it. ParamChanges works both ways: a test fills it with add as input, the
 * plug-in fills it through addParameterData as output, and clear readies it for the next block.
 */
#pragma once

// Host-side objects a plug-in is handed during a session: a memory stream,
// parameter change lists and queues, a component handler, a connection point
// and a host context. Written against the published interfaces only; they
// count the references taken on them so tests can check what is held.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace plomir::test {

// Answers one identifier and counts references. Tests own the objects; the
// counts only record what the plug-in takes and gives back.
template <typename Interface>
struct Counted : Interface {
  // Starts at the test's own reference: 2 means the plug-in holds one, and back at 1 it has
  // returned everything it took.
  int32_t refs = 1;
  // Counts refused and null-pointer queries too, so zero proves the object was never asked
  // anything.
  int32_t queries = 0;
  // Derived doubles set their interface's id in their constructor. Left as it is, only FUnknown is
  // answered, which is all HostContext needs.
  const char* ownIid = Steinberg::FUnknown_iid;
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID id, void** obj) override {
    ++queries;
    if (!obj) return Steinberg::kInvalidArgument;
    *obj = nullptr;
    // A TUID is an array of 16 bytes, so ids are compared by content; the same id may sit at
    // another address in the plug-in's binary.
    if (std::memcmp(id, Steinberg::FUnknown_iid, 16) == 0 || std::memcmp(id, ownIid, 16) == 0) {
      *obj = static_cast<Interface*>(this);
      ++refs;
      return Steinberg::kResultOk;
    }
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return static_cast<Steinberg::uint32>(++refs); }
  // Deletes nothing at zero, since the objects live on a test's stack or inside another double. A
  // release too many shows up as a count below 1.
  Steinberg::uint32 PLUGIN_API release() override { return static_cast<Steinberg::uint32>(--refs); }
};

struct HostContext : Counted<Steinberg::FUnknown> {};

// A stream over a byte vector. chunkLimit caps the bytes moved per call, and
// refuse makes every call fail, as a full disk or a closed file would.
struct MemoryStream : Counted<Steinberg::IBStream> {
  std::vector<uint8_t> bytes;
  // Moves only through read, seek and rewind; write leaves it alone. It must stay within
  // bytes.size(), so a test that clears bytes for reuse also rewinds.
  size_t position = 0;
  // Zero means no cap. With 3, a request for 8 bytes is served as 3, 3 and 2, which forces the
  // caller to loop over short transfers.
  int32_t chunkLimit = 0;
  bool refuse = false;

  MemoryStream() { ownIid = Steinberg::IBStream_iid; }

  Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numRead) override {
    if (refuse || numBytes < 0) return Steinberg::kResultFalse;
    // The subtraction is unsigned: a position past the end would wrap to a huge count instead of
    // giving zero.
    size_t n = std::min<size_t>(static_cast<size_t>(numBytes), bytes.size() - position);
    if (chunkLimit > 0) n = std::min<size_t>(n, static_cast<size_t>(chunkLimit));
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (n > 0) std::memcpy(buffer, bytes.data() + position, n);
    position += n;
    if (numRead) *numRead = static_cast<Steinberg::int32>(n);
    // The end of the data is also kResultOk, with zero bytes reported, so a caller has to look at
    // the count and not only at the result.
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numWritten) override {
    if (refuse || numBytes < 0) return Steinberg::kResultFalse;
    size_t n = static_cast<size_t>(numBytes);
    if (chunkLimit > 0) n = std::min<size_t>(n, static_cast<size_t>(chunkLimit));
    auto* from = static_cast<const uint8_t*>(buffer);
    // Appends at the end whatever the read position is, so a chunk written to a fresh stream can
    // be read back at once without a rewind.
    bytes.insert(bytes.end(), from, from + n);
    if (numWritten) *numWritten = static_cast<Steinberg::int32>(n);
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32, Steinberg::int64* result) override {
    position = static_cast<size_t>(pos);
    if (result) *result = pos;
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override {
    if (pos) *pos = static_cast<Steinberg::int64>(position);
    return Steinberg::kResultOk;
  }
  void rewind() { position = 0; }
};

struct Point {
  // Samples from the start of the block; tests also use offsets before or far behind it.
  int32_t offset;
  double value;
};

// One parameter's automation for a block. failFrom makes getPoint fail from
// that index on.
struct ParamQueue final : Counted<Steinberg::Vst::IParamValueQueue> {
  Steinberg::Vst::ParamID id = 0;
  std::vector<Point> points;
  // Negative switches the failure off; 0 makes even the first point unreadable, 1 leaves just the
  // first one.
  int32_t failFrom = -1;
  int32_t getPointCalls = 0;

  ParamQueue() {
    ownIid = Steinberg::Vst::IParamValueQueue_iid;
    points.reserve(64);
  }
  ParamQueue(Steinberg::Vst::ParamID paramId, std::vector<Point> list) : ParamQueue() {
    id = paramId;
    points = std::move(list);
    // The move replaced the storage reserved by the delegated constructor, so the room is reserved
    // again; addPoint then need not allocate below 64 points.
    points.reserve(64);
  }

  Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
  Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32>(points.size()); }
  Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& offset,
                                         Steinberg::Vst::ParamValue& value) override {
    ++getPointCalls;
    if (index < 0 || index >= getPointCount()) return Steinberg::kResultFalse;
    if (failFrom >= 0 && index >= failFrom) return Steinberg::kResultFalse;
    offset = points[static_cast<size_t>(index)].offset;
    value = points[static_cast<size_t>(index)].value;
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 offset, Steinberg::Vst::ParamValue value,
                                         Steinberg::int32& index) override {
    index = static_cast<Steinberg::int32>(points.size());
    points.push_back({offset, value});
    return Steinberg::kResultOk;
  }
};

// The changes of one block. Queues are owned by the list; a null entry stands
// for a host that hands out a null queue. Output lists hand out queues from a
// pre-built pool so that nothing is allocated while the plug-in processes.
struct ParamChanges : Counted<Steinberg::Vst::IParameterChanges> {
  // Holds two kinds of pointers: queues made by add, which clear deletes, and queues inside pool,
  // which it must not.
  std::vector<ParamQueue*> queues;
  // Never resized after construction, because queues keeps pointers into it.
  std::vector<ParamQueue> pool;
  size_t poolUsed = 0;
  bool refuseAdd = false;

  ParamChanges() {
    ownIid = Steinberg::Vst::IParameterChanges_iid;
    queues.reserve(64);
    pool.resize(8);
  }
  // A copy would delete the same queues a second time and point into the other list's pool.
  ParamChanges(const ParamChanges&) = delete;
  ParamChanges& operator=(const ParamChanges&) = delete;
  ~ParamChanges() { clear(); }

  // Always makes a new queue, even for an id already present, so tests can send duplicates. The
  // reference stays good until clear, because the vector stores pointers and not the queues
  // themselves.
  ParamQueue& add(Steinberg::Vst::ParamID id, std::vector<Point> points) {
    queues.push_back(new ParamQueue(id, std::move(points)));
    return *queues.back();
  }
  void addNull() { queues.push_back(nullptr); }
  void clear() {
    // Pool queues are recognized by their address and skipped; only those that came from add are
    // deleted.
    for (ParamQueue* q : queues)
      if (q && (q < pool.data() || q >= pool.data() + pool.size())) delete q;
    queues.clear();
    // Clearing a vector keeps its capacity, so the next block can add points again without
    // allocating.
    for (ParamQueue& q : pool) q.points.clear();
    poolUsed = 0;
  }
  const ParamQueue* find(Steinberg::Vst::ParamID id) const {
    for (const ParamQueue* q : queues)
      if (q && q->id == id) return q;
    return nullptr;
  }

  Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32>(queues.size()); }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override {
    if (index < 0 || index >= getParameterCount()) return nullptr;
    return queues[static_cast<size_t>(index)];
  }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                Steinberg::int32& index) override {
    if (refuseAdd) return nullptr;
    // Looks for the id first, so a parameter has one output queue per block and is still found
    // when the pool is used up. With 8 pool queues, a ninth new id gets null.
    for (size_t k = 0; k < queues.size(); ++k) {
      if (queues[k] && queues[k]->id == id) {
        index = static_cast<Steinberg::int32>(k);
        return queues[k];
      }
    }
    if (poolUsed == pool.size()) return nullptr;
    ParamQueue* q = &pool[poolUsed++];
    q->id = id;
    index = static_cast<Steinberg::int32>(queues.size());
    queues.push_back(q);
    return q;
  }
};

// Records every call in order as text ("begin 3", "perform 3 0.5", ...), and
// offers IComponentHandler2 for grouped edits.
struct ComponentHandler : Steinberg::Vst::IComponentHandler, Steinberg::Vst::IComponentHandler2 {
  // One count serves both interfaces. Counted is not used here because it answers for a single
  // one.
  int32_t refs = 1;
  std::vector<std::string> calls;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID id, void** obj) override {
    if (!obj) return Steinberg::kInvalidArgument;
    *obj = nullptr;
    // FUnknown is answered through IComponentHandler, so asking for it twice gives the same
    // pointer although there are two bases.
    if (std::memcmp(id, Steinberg::FUnknown_iid, 16) == 0 ||
        std::memcmp(id, Steinberg::Vst::IComponentHandler_iid, 16) == 0) {
      *obj = static_cast<Steinberg::Vst::IComponentHandler*>(this);
    } else if (std::memcmp(id, Steinberg::Vst::IComponentHandler2_iid, 16) == 0) {
      *obj = static_cast<Steinberg::Vst::IComponentHandler2*>(this);
    } else {
      return Steinberg::kNoInterface;
    }
    ++refs;
    return Steinberg::kResultOk;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return static_cast<Steinberg::uint32>(++refs); }
  Steinberg::uint32 PLUGIN_API release() override { return static_cast<Steinberg::uint32>(--refs); }

  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override {
    calls.push_back("begin " + std::to_string(id));
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue v) override {
    // std::to_string prints six decimals: setting parameter 3 to 0.5 is recorded as "perform 3
    // 0.500000".
    calls.push_back("perform " + std::to_string(id) + " " + std::to_string(v));
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override {
    calls.push_back("end " + std::to_string(id));
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override {
    calls.push_back("restart " + std::to_string(flags));
    return Steinberg::kResultOk;
  }
  // This call and the next one succeed but leave no entry in calls.
  Steinberg::tresult PLUGIN_API setDirty(Steinberg::TBool) override { return Steinberg::kResultOk; }
  Steinberg::tresult PLUGIN_API requestOpenEditor(Steinberg::FIDString) override { return Steinberg::kResultOk; }
  Steinberg::tresult PLUGIN_API startGroupEdit() override {
    calls.push_back("startGroup");
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API finishGroupEdit() override {
    calls.push_back("finishGroup");
    return Steinberg::kResultOk;
  }
};

// Accepts every call and keeps nothing: the other side gets no reference taken on it.
struct ConnectionPeer : Counted<Steinberg::Vst::IConnectionPoint> {
  ConnectionPeer() { ownIid = Steinberg::Vst::IConnectionPoint_iid; }
  Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint*) override { return Steinberg::kResultOk; }
  Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint*) override {
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage*) override { return Steinberg::kResultOk; }
};

struct Message : Counted<Steinberg::Vst::IMessage> {
  Message() { ownIid = Steinberg::Vst::IMessage_iid; }
  Steinberg::FIDString PLUGIN_API getMessageID() override { return "anything"; }
  void PLUGIN_API setMessageID(Steinberg::FIDString) override {}
  // A receiver has to cope with a message that carries no attribute list.
  Steinberg::Vst::IAttributeList* PLUGIN_API getAttributes() override { return nullptr; }
};

}  // namespace plomir::test

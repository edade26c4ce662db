/*
 * Keeps the edit side's copy of the parameter values and answers the host's questions about them,
 * leaving descriptions and text conversion to free functions. Values arrive from a state chunk or
 * through setParamNormalized, where picking another material also asks the host to read the values
 * back. The handler, context and peer are each held by one reference, given up in terminate or, at
 * the latest, when the controller's own count reaches zero.
 */
#include "controller/material_controller.h"

#include <new>

#include "controller/host_value.h"
#include "editor/material_view.h"
#include "module/interface_ids.h"
#include "module/memory.h"
#include "params/param_info.h"
#include "params/param_table.h"
#include "params/param_text.h"
#include "params/state_chunk.h"
#include "params/state_stream.h"

namespace plomir {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The pointer is nulled after the release, so terminate and the final release can both go over the
// same member and the second pass does nothing.
template <typename T>
void dropHeld(T*& held) {
  if (held) held->release();
  held = nullptr;
}

// A pick the host made changed values it has not seen: it is asked to read
// them all back. The editor's own picks never come through here; it reports
// every value it changes with its own edits. A pick the host makes from inside
// the call is not reported from there, which would recurse, but once after
// it; a pick inside that report is left to the host that made it.
void reportPickedValues(MaterialController& c) {
  if (c.notifyingHost) {
    c.pickedWhileNotifying = true;
    return;
  }
  // The host may swap its handler or drop its reference to the controller
  // from inside the call.
  c.addRef();
  // Round 0 reports this pick; round 1 runs only if another came in during round 0. The handler is
  // read afresh each round because the call may have replaced or cleared it.
  for (int round = 0; round < 2 && c.componentHandler; ++round) {
    IComponentHandler* handler = c.componentHandler;
    // This reference keeps the handler alive through the call even if setComponentHandler drops
    // the member's.
    handler->addRef();
    c.notifyingHost = true;
    c.pickedWhileNotifying = false;
    handler->restartComponent(kParamValuesChanged);
    c.notifyingHost = false;
    handler->release();
    if (!c.pickedWhileNotifying) break;
  }
  c.pickedWhileNotifying = false;
  // This may be the last reference, so c is not touched afterwards.
  c.release();
}

bool isEditorName(FIDString name) {
  static constexpr char kEditor[] = "editor";
  // Seven characters take in the closing zero: "editor2" fails at k = 6, and a shorter name fails
  // at its own zero, before anything past it is read.
  for (int k = 0; k < 7; ++k)
    if (name[k] != kEditor[k]) return false;
  return true;
}

}  // namespace

MaterialController::MaterialController()
    : peer(nullptr),
      randomState(0),
      refCount(1),
      values{},
      componentHandler(nullptr),
      hostContext(nullptr),
      initialized(false),
      notifyingHost(false),
      pickedWhileNotifying(false),
      editorScale(0.0f) {
  // The first preset fills the editable ids; the ones above them keep the zero from values{}.
  for (uint32_t id = 0; id < kEditableParamCount; ++id) values[id] = kMaterialPresets[0].values[id];
}

MaterialController* createMaterialController() {
  void* block = allocZeroed(sizeof(MaterialController));
  if (!block) return nullptr;
  return new (block) MaterialController();
}

tresult PLUGIN_API MaterialController::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  *obj = nullptr;
  // Both bases derive from FUnknown, so the shared ids are answered through IEditController,
  // giving one identity pointer whichever interface is asked.
  if (sameId(iid::kFUnknown, iid) || sameId(iid::kIPluginBase, iid) || sameId(iid::kIEditController, iid)) {
    *obj = static_cast<IEditController*>(this);
  } else if (sameId(iid::kIConnectionPoint, iid)) {
    *obj = static_cast<IConnectionPoint*>(this);
  } else {
    return kNoInterface;
  }
  refCount.fetch_add(1);
  return kResultOk;
}

uint32 PLUGIN_API MaterialController::addRef() { return static_cast<uint32>(refCount.fetch_add(1) + 1); }

uint32 PLUGIN_API MaterialController::release() {
  // fetch_sub returns the count before the decrement, so just one caller sees 0 left and tears the
  // object down.
  const int32_t left = refCount.fetch_sub(1) - 1;
  if (left == 0) {
    dropHeld(componentHandler);
    dropHeld(hostContext);
    dropHeld(peer);
    // Placement new built the object in a raw block, so the destructor is called by name and the
    // memory given back separately.
    this->MaterialController::~MaterialController();
    freeBlock(this);
  }
  // left is a local, so this is still valid once the block is freed.
  return static_cast<uint32>(left);
}

tresult PLUGIN_API MaterialController::initialize(FUnknown* context) {
  // Refusing a second call keeps the context already held from being overwritten without a
  // release.
  if (initialized) return kResultFalse;
  // Held, never asked anything: a host without a context is served the same.
  if (context) context->addRef();
  hostContext = context;
  initialized = true;
  return kResultOk;
}

tresult PLUGIN_API MaterialController::terminate() {
  dropHeld(peer);
  dropHeld(hostContext);
  dropHeld(componentHandler);
  initialized = false;
  return kResultOk;
}

tresult PLUGIN_API MaterialController::setComponentState(IBStream* state) {
  // Decoded into a local first, so a chunk that cannot be read leaves the current values
  // untouched.
  StateValues loaded;
  if (!readStateChunk(state, loaded)) return kResultFalse;
  // The same values the processor takes from the same chunk.
  snapParamValues(loaded.values);
  // Copied directly, not through takeHostValue, so the chunk's Material Preset does not load that
  // material over the chunk's other values.
  for (uint32_t id = 0; id < kEditableParamCount; ++id) values[id] = loaded.values[id];
  return kResultOk;
}

tresult PLUGIN_API MaterialController::setState(IBStream* state) { return setComponentState(state); }

tresult PLUGIN_API MaterialController::getState(IBStream* state) {
  StateValues out{};
  for (uint32_t id = 0; id < kEditableParamCount; ++id) out.values[id] = values[id];
  return writeStateChunk(state, out) ? kResultOk : kResultFalse;
}

// The qualifier selects the free function; the bare name would find this member and recurse. The
// same holds for the forwarding methods below.
int32 PLUGIN_API MaterialController::getParameterCount() { return plomir::getParameterCount(); }

tresult PLUGIN_API MaterialController::getParameterInfo(int32 paramIndex, ParameterInfo& info) {
  return plomir::getParameterInfo(paramIndex, info);
}

tresult PLUGIN_API MaterialController::getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                             String128 string) {
  return plomir::getParamStringByValue(id, valueNormalized, string);
}

tresult PLUGIN_API MaterialController::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) {
  return plomir::getParamValueByString(id, string, valueNormalized);
}

ParamValue PLUGIN_API MaterialController::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
  return plomir::normalizedParamToPlain(id, valueNormalized);
}

ParamValue PLUGIN_API MaterialController::plainParamToNormalized(ParamID id, ParamValue plainValue) {
  return plomir::plainParamToNormalized(id, plainValue);
}

ParamValue PLUGIN_API MaterialController::getParamNormalized(ParamID id) {
  return id < kParamCount ? values[id] : 0.0;
}

tresult PLUGIN_API MaterialController::setParamNormalized(ParamID id, ParamValue value) {
  const HostValueResult result = takeHostValue(values, id, value);
  if (result == HostValueResult::kRefused) return kInvalidArgument;
  // Reported only after the values are stored, so a host reading back from inside the call gets
  // the new ones.
  if (result == HostValueResult::kPicked) reportPickedValues(*this);
  return kResultOk;
}

tresult PLUGIN_API MaterialController::setComponentHandler(IComponentHandler* handler) {
  if (handler == componentHandler) return kResultOk;
  if (handler) handler->addRef();
  dropHeld(componentHandler);
  componentHandler = handler;
  return kResultOk;
}

IPlugView* PLUGIN_API MaterialController::createView(FIDString name) {
  if (!name || !isEditorName(name)) return nullptr;
  return createMaterialView(this);
}

tresult PLUGIN_API MaterialController::connect(IConnectionPoint* other) {
  if (!other || other == static_cast<IConnectionPoint*>(this)) return kInvalidArgument;
  // One peer at a time: a second connect is refused until disconnect or terminate has dropped the
  // first.
  if (peer) return kResultFalse;
  other->addRef();
  peer = other;
  return kResultOk;
}

tresult PLUGIN_API MaterialController::disconnect(IConnectionPoint* other) {
  if (!other) return kInvalidArgument;
  if (other != peer) return kResultFalse;
  dropHeld(peer);
  return kResultOk;
}

tresult PLUGIN_API MaterialController::notify(IMessage* message) {
  return message ? kResultFalse : kInvalidArgument;
}

}  // namespace plomir

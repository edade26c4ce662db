// Stored states from any stream: the processor's setState and the
// controller's setComponentState and setState, read through a stream whose
// behaviour the input also decides.
//
// Properties: a refused chunk leaves the saved state as it was, bit for bit;
// an accepted chunk read honestly comes back from getState as the same 260
// bytes (stepped values on their steps); every state the processor reports
// is a valid chunk with its stepped values on their steps, holds after a
// block exactly the values getState reported before it, and is accepted by
// a fresh processor; processor and controller accept the same chunks and
// hold the same values from them.

#include <cstdint>
#include <cstring>
#include <vector>

#include "controller/material_controller.h"
#include "params/param_table.h"
#include "params/state_chunk.h"
#include "params/state_stream.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "processor/material_processor.h"
#include "tests/fuzz/chunk_bytes.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/scripted_stream.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace plomir;
using namespace plomir::fuzz;

#define CHECK(condition, property) PLOMIR_FUZZ_CHECK("fuzz_state", condition, property)

// Parses a chunk through a stream without a script, so each read is honest and false can only mean
// that the bytes themselves were refused.
bool readBytes(const std::vector<uint8_t>& bytes, StateValues& out) {
  ScriptedStream honest;
  honest.bytes = bytes;
  return readStateChunk(&honest, out);
}

// Writes the values exactly as given, without snapping them, so a caller comparing with a saved
// state has to snap first.
std::vector<uint8_t> writeValues(const StateValues& values) {
  SinkStream sink;
  CHECK(writeStateChunk(&sink, values), "a chunk can be written");
  return sink.bytes;
}

// A template so that the processor's IComponent and the controller go through the same checks.
template <typename Saver>
std::vector<uint8_t> saved(Saver* object) {
  SinkStream sink;
  CHECK(object->getState(&sink) == kResultOk, "getState succeeds on an honest stream");
  CHECK(sink.bytes.size() == 260, "getState writes 260 bytes");
  return sink.bytes;
}

// Stepped values are tested by snapping them again: a value already on its step must come back
// equal. Only ids below kEditableParamCount are tested this way; the values after them just have
// to pass the chunk reader.
StateValues validValues(const std::vector<uint8_t>& bytes) {
  StateValues v{};
  CHECK(readBytes(bytes, v), "a saved state is a valid chunk");
  for (uint32_t id = 0; id < kEditableParamCount; ++id)
    CHECK(snapParamValue(id, v.values[id]) == v.values[id], "saved stepped values lie on their steps");
  return v;
}

// Compares bit patterns because == would take 0.0 and -0.0 as equal and would call a NaN different
// from itself.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void runSilentBlock(IAudioProcessor* audio) {
  float in[2][32] = {};
  float out[2][32] = {};
  float* inPtr[2] = {in[0], in[1]};
  float* outPtr[2] = {out[0], out[1]};
  AudioBusBuffers inBus{};
  inBus.numChannels = 2;
  inBus.channelBuffers32 = inPtr;
  AudioBusBuffers outBus{};
  outBus.numChannels = 2;
  outBus.channelBuffers32 = outPtr;
  // Zero-initialising leaves the parameter queues, events and process context null, so the block
  // brings no changes of its own and any value that moves comes from the loaded state.
  ProcessData data{};
  data.symbolicSampleSize = kSample32;
  // Must not exceed the maximum block size of 32 passed to setupProcessing.
  data.numSamples = 32;
  data.numInputs = 1;
  data.numOutputs = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  CHECK(audio->process(data) == kResultOk, "a block after a load is processed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  // One byte selects the scenario: 5, for example, sets bits 0 and 2, so blocks run and the
  // controller loads through setState, with no earlier state.
  const uint8_t setup = in.u8();
  const bool running = (setup & 1u) != 0;  // the chunk arrives while blocks run
  const bool preload = (setup & 2u) != 0;  // an earlier state is in place
  const bool controllerSetState = (setup & 4u) != 0;

  // Never given a script, so the earlier chunk is read honestly. It may still be refused, which is
  // fine: the result is ignored and the snapshot below takes whatever state is in place.
  ScriptedStream earlier;
  if (preload) earlier.bytes = chunkBytes(in);
  ScriptedStream stream;
  // Between 0 and 7 scripted reads (a byte of 10 gives 2); reads after the script runs out are
  // honest.
  stream.readScript(in, in.u8() % 8);
  stream.bytes = chunkBytes(in);

  HostContext context;
  MaterialProcessor* processor = createMaterialProcessor();
  CHECK(processor != nullptr, "a processor is created");
  auto* component = static_cast<IComponent*>(processor);
  auto* audio = static_cast<IAudioProcessor*>(processor);
  CHECK(component->initialize(&context) == kResultOk, "initialize succeeds");
  if (preload) component->setState(&earlier);
  if (running) {
    // The calls follow the VST 3 order: set up, activate, start processing, then a first block, so
    // the chunk meets an engine that has already run.
    ProcessSetup ps{kRealtime, kSample32, 32, 48000.0};
    CHECK(audio->setupProcessing(ps) == kResultOk, "setupProcessing succeeds");
    CHECK(component->setActive(true) == kResultOk, "setActive succeeds");
    CHECK(audio->setProcessing(true) == kResultOk, "setProcessing succeeds");
    runSilentBlock(audio);
  }

  // Taken after the preload and the first block, with no block before the second snapshot, so
  // setState is the only call between them that could change the state.
  const std::vector<uint8_t> before = saved(component);
  stream.rewind();
  const tresult result = component->setState(&stream);
  CHECK(result == kResultOk || result == kResultFalse, "setState answers kResultOk or kResultFalse");
  const std::vector<uint8_t> after = saved(component);
  const StateValues reported = validValues(after);
  if (result != kResultOk) {
    CHECK(after == before, "a refused chunk leaves the saved state bit for bit");
  } else if (!stream.lied) {
    // Compared only when no read misreported its count. After a false count the reader may have
    // assembled something other than the first 260 bytes, leaving nothing reliable to compare
    // with.
    CHECK(stream.bytes.size() >= 260, "an accepted chunk had 260 bytes to read");
    StateValues stored{};
    // Bytes past the first 260 are left out, since the stream may hold more than one chunk's
    // length.
    CHECK(readBytes(std::vector<uint8_t>(stream.bytes.begin(), stream.bytes.begin() + 260), stored),
          "the accepted bytes are a valid chunk");
    // The chunk may hold values between steps while getState reports snapped ones, so the expected
    // bytes need the same snapping.
    snapParamValues(stored.values);
    CHECK(after == writeValues(stored), "an accepted chunk comes back from getState, stepped values snapped");
  }

  if (running) {
    // Gives the engine a block in which to take up the loaded values; the state saved afterwards
    // must still match what was reported before it. The shape values are not compared.
    runSilentBlock(audio);
    const StateValues afterBlock = validValues(saved(component));
    for (uint32_t id = 0; id < kEditableParamCount; ++id)
      CHECK(sameBits(afterBlock.values[id], reported.values[id]),
            "the engine holds the values getState reported before the block");
  }

  MaterialProcessor* fresh = createMaterialProcessor();
  CHECK(fresh != nullptr, "a second processor is created");
  ScriptedStream again;
  // Saved anew rather than reusing the earlier snapshot, because a block may have run since.
  // Reading does not alter the bytes, so they also serve as the expected result.
  again.bytes = saved(component);
  CHECK(static_cast<IComponent*>(fresh)->setState(&again) == kResultOk, "a fresh processor accepts the saved state");
  CHECK(saved(static_cast<IComponent*>(fresh)) == again.bytes, "a saved state round-trips through a fresh processor");
  // A return of 0 shows that this was the last reference and that setState and getState kept none.
  CHECK(static_cast<IComponent*>(fresh)->release() == 0, "the second processor is destroyed");

  MaterialController* controller = createMaterialController();
  CHECK(controller != nullptr, "a controller is created");
  const std::vector<uint8_t> controllerBefore = saved(controller);
  // Rewinding restarts the script as well as the position, so the controller meets the same read
  // behaviours from the first step. The lied flag stays set.
  stream.rewind();
  const tresult controllerResult =
      controllerSetState ? controller->setState(&stream) : controller->setComponentState(&stream);
  CHECK(controllerResult == result, "processor and controller accept the same chunks");
  const std::vector<uint8_t> controllerAfter = saved(controller);
  const StateValues controllerValues = validValues(controllerAfter);
  for (int k = 20; k < kStateValueCount; ++k)
    CHECK(controllerValues.values[k] == 0.0, "the controller saves no shape");
  if (result != kResultOk) {
    CHECK(controllerAfter == controllerBefore, "a refused chunk leaves the controller as it was");
  } else {
    // Needs no honest stream, unlike the comparison with the stored bytes: both sides were given
    // the same script over the same bytes.
    for (uint32_t id = 0; id < kEditableParamCount; ++id)
      CHECK(sameBits(controllerValues.values[id], reported.values[id]),
            "processor and controller take the same values from a chunk");
  }
  // Runs to kParamCount, beyond the editable ids compared above. A NaN fails both comparisons, so
  // it is caught too.
  for (uint32_t id = 0; id < kParamCount; ++id) {
    const double v = controller->getParamNormalized(id);
    CHECK(v >= 0.0 && v <= 1.0, "controller values stay in [0, 1]");
  }
  CHECK(controller->release() == 0, "the controller is destroyed");

  // Terminated before the last release, while the host context it was initialised with still
  // exists.
  component->terminate();
  CHECK(component->release() == 0, "the processor is destroyed");
  return 0;
}

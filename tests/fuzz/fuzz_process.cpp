// The processor as a host drives it, in any order and with any arguments:
// setupProcessing, setBusArrangements, activateBus, setActive, setProcessing,
// setState, initialize and terminate, and process with a ProcessData drawn
// from the input (sample size, sample count, bus and channel counts, null
// pointers at every level, silence flags, in-place buffers, parameter queues
// with any id, point count, offset and value, counts that lie).
//
// Properties: a refused block leaves every output sample untouched; an
// accepted one writes every sample of every output channel it has a pointer
// for, finite and within +-16, and flags as silent only channels of zeros;
// Damage and Strain arrive as one point each at the last sample, in [0, 1];
// getState always yields a valid chunk, stepped values on their steps, that
// a fresh processor accepts.

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "params/param_table.h"
#include "params/state_chunk.h"
#include "params/state_stream.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/vstspeaker.h"
#include "processor/material_processor.h"
#include "tests/fuzz/chunk_bytes.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/scripted_stream.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace plomir;
using namespace plomir::fuzz;

#define CHECK(condition, property) PLOMIR_FUZZ_CHECK("fuzz_process", condition, property)

constexpr int32 kLargestBlock = 4096;
constexpr double kUntouched = 1234.5;  // what the host leaves in an output before the call

template <typename Interface>
struct Unreferenced : Interface {
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
    if (obj) *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 2; }
  uint32 PLUGIN_API release() override { return 1; }
};

struct Point {
  int32 offset;
  double value;
};

// An input queue: its points, a count that may claim more than it holds, and
// an index from which getPoint fails.
struct Queue final : Unreferenced<IParamValueQueue> {
  ParamID id = 0;
  std::vector<Point> points;
  int32 claimed = 0;
  int32 failFrom = std::numeric_limits<int32>::max();
  std::vector<Point> added;  // output side: what the plug-in reports

  ParamID PLUGIN_API getParameterId() override { return id; }
  int32 PLUGIN_API getPointCount() override { return claimed; }
  tresult PLUGIN_API getPoint(int32 index, int32& offset, ParamValue& value) override {
    if (index < 0 || index >= static_cast<int32>(points.size()) || index >= failFrom) return kResultFalse;
    offset = points[static_cast<size_t>(index)].offset;
    value = points[static_cast<size_t>(index)].value;
    return kResultOk;
  }
  tresult PLUGIN_API addPoint(int32 offset, ParamValue value, int32& index) override {
    index = static_cast<int32>(added.size());
    added.push_back({offset, value});
    return kResultOk;
  }
};

// Input changes hand out their queues (null entries stand for null queues);
// the count may claim more. Output changes hand out queues from a pool that
// may be empty.
struct Changes final : Unreferenced<IParameterChanges> {
  std::vector<Queue> queues;
  std::vector<bool> nulls;
  int32 claimed = 0;
  bool refuseAdd = false;
  std::vector<Queue*> handedOut;

  int32 PLUGIN_API getParameterCount() override { return claimed; }
  IParamValueQueue* PLUGIN_API getParameterData(int32 index) override {
    if (index < 0 || index >= static_cast<int32>(queues.size()) || nulls[static_cast<size_t>(index)]) return nullptr;
    return &queues[static_cast<size_t>(index)];
  }
  IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) override {
    if (refuseAdd || handedOut.size() == queues.size()) return nullptr;
    Queue* q = &queues[handedOut.size()];
    q->id = id;
    index = static_cast<int32>(handedOut.size());
    handedOut.push_back(q);
    return q;
  }
};

int32 pointOffset(FuzzInput& in, int32 frames) {
  static const int32 table[] = {0, 1, -1, 2, 31, 32, 33, std::numeric_limits<int32>::max(),
                                std::numeric_limits<int32>::min(), 0x40000000, -0x40000000};
  const uint8_t k = in.u8();
  if (k < 64) return static_cast<int32>(k % 40);
  if (k < 96) return static_cast<int32>(static_cast<int64_t>(frames) - 1 + k % 3);  // wraps, as a host's might
  if (k < 200) return table[k % (sizeof table / sizeof table[0])];
  return in.i32();
}

void readChanges(FuzzInput& in, Changes& changes, int32 frames) {
  const int queueCount = in.u8() % 48;
  changes.queues.resize(static_cast<size_t>(queueCount));
  changes.nulls.assign(static_cast<size_t>(queueCount), false);
  for (int k = 0; k < queueCount; ++k) {
    Queue& q = changes.queues[static_cast<size_t>(k)];
    const uint8_t idPick = in.u8();
    q.id = idPick < 240 ? idPick % 23 : in.u32();
    changes.nulls[static_cast<size_t>(k)] = idPick % 29 == 28;
    const int pointCount = in.u8() % 9;
    for (int p = 0; p < pointCount; ++p) {
      const int32 offset = pointOffset(in, frames);
      q.points.push_back({offset, interestingDouble(in)});
    }
    const uint8_t shape = in.u8();
    q.claimed = static_cast<int32>(q.points.size());
    if (shape % 11 == 1) q.claimed += 1 + shape % 3;                        // claims points it lacks
    if (shape % 11 == 2) q.claimed = std::numeric_limits<int32>::max();
    if (shape % 11 == 3) q.claimed = -1;
    if (shape % 13 == 4) q.failFrom = static_cast<int32>(shape % 4);
  }
  const uint8_t countPick = in.u8();
  changes.claimed = queueCount;
  if (countPick % 17 == 1) changes.claimed = queueCount + countPick % 100;  // a count that lies
  if (countPick % 17 == 2) changes.claimed = std::numeric_limits<int32>::max();
  if (countPick % 17 == 3) changes.claimed = -5;
}

// Buffers of one block in both sample sizes; the pointer arrays are exactly
// as long as the channel count claims, so a read past them is a report.
struct Block {
  std::vector<float> in32[2];
  std::vector<double> in64[2];
  std::vector<float> out32[2];
  std::vector<double> out64[2];
  std::vector<float*> inPtr32, outPtr32;
  std::vector<double*> inPtr64, outPtr64;
  AudioBusBuffers inBus{};
  AudioBusBuffers outBus{};
  bool outPointers = false;
  bool inPlace = false;
};

double sampleValue(FuzzInput& in) {
  const uint8_t how = in.u8();
  if (how < 128) return (static_cast<double>(in.u16()) - 32768.0) / 16384.0;
  if (how < 160) return 0.0;
  return interestingDouble(in);
}

struct Session {
  MaterialProcessor* processor;
  IComponent* component;
  IAudioProcessor* audio;
  int32 largestAccepted = 0;  // the largest block size a setup was accepted with
};

void checkSavedState(Session& s) {
  static MaterialProcessor* checker = createMaterialProcessor();
  SinkStream sink;
  CHECK(s.component->getState(&sink) == kResultOk, "getState succeeds");
  CHECK(sink.bytes.size() == 260, "getState writes 260 bytes");
  ScriptedStream read;
  read.bytes = sink.bytes;
  StateValues v{};
  CHECK(readStateChunk(&read, v), "the saved state is a valid chunk");
  for (uint32_t id = 0; id < kEditableParamCount; ++id)
    CHECK(snapParamValue(id, v.values[id]) == v.values[id], "saved stepped values lie on their steps");
  read.rewind();
  CHECK(static_cast<IComponent*>(checker)->setState(&read) == kResultOk, "a fresh processor accepts the saved state");
}

void processBlock(FuzzInput& in, Session& s) {
  ProcessData data{};
  static const int32 sizes[] = {kSample32, kSample64, 2, -1};
  data.symbolicSampleSize = in.pick(sizes, [&in] { return in.i32(); });
  const uint8_t framePick = in.u8();
  int32 frames;
  if (framePick < 100) frames = framePick % 70;
  else if (framePick < 150) frames = in.u16() % (kLargestBlock + 1);
  else if (framePick < 170) frames = static_cast<int32>(static_cast<int64_t>(s.largestAccepted) + 1);
  else if (framePick < 180) frames = -1;
  else if (framePick < 190) frames = std::numeric_limits<int32>::max();
  else frames = in.i32();
  // Buffers are real for every count a processor could accept; a larger count
  // that a setup allowed is cut to the largest block there are buffers for.
  if (frames > kLargestBlock && frames <= s.largestAccepted) frames = kLargestBlock;
  data.numSamples = frames;
  const size_t length = frames > 0 && frames <= kLargestBlock ? static_cast<size_t>(frames) : 1;

  static const int32 busCounts[] = {1, 1, 1, 0, 2, -1};
  data.numInputs = in.pick(busCounts, [&in] { return in.i32(); });
  data.numOutputs = in.pick(busCounts, [&in] { return in.i32(); });
  static const int32 channelCounts[] = {2, 2, 1, 0, 3, -1};
  Block b;
  b.inBus.numChannels = in.pick(channelCounts, [&in] { return in.i32(); });
  b.outBus.numChannels = in.pick(channelCounts, [&in] { return in.i32(); });
  b.inBus.silenceFlags = in.u8() % 4 == 0 ? in.u64() : 0;
  b.outBus.silenceFlags = in.u64();
  const uint8_t layout = in.u8();
  const bool inputsNull = layout % 7 == 1;
  const bool outputsNull = layout % 11 == 1;
  const bool inArrayNull = layout % 13 == 2;
  const bool outArrayNull = layout % 17 == 2;
  b.inPlace = (layout & 0x40u) != 0;
  const uint8_t nullChannels = in.u8();  // bit k: channel pointer k is null (0, 1 input; 2, 3 output)

  const double fill = sampleValue(in);
  const bool varied = in.flag();
  for (int ch = 0; ch < 2; ++ch) {
    b.in32[ch].resize(length);
    b.in64[ch].resize(length);
    for (size_t i = 0; i < length; ++i) {
      const double v = varied && i < 64 ? sampleValue(in) : fill;
      b.in64[ch][i] = v;
      b.in32[ch][i] = static_cast<float>(v);
    }
    b.out32[ch].assign(length, static_cast<float>(kUntouched));
    b.out64[ch].assign(length, kUntouched);
  }
  const int32 inPtrCount = b.inBus.numChannels > 0 && b.inBus.numChannels <= 3 ? b.inBus.numChannels : 0;
  const int32 outPtrCount = b.outBus.numChannels > 0 && b.outBus.numChannels <= 3 ? b.outBus.numChannels : 0;
  for (int32 ch = 0; ch < inPtrCount; ++ch) {
    const bool null = ch < 2 ? (nullChannels >> ch) & 1u : true;
    b.inPtr32.push_back(null ? nullptr : b.in32[ch % 2].data());
    b.inPtr64.push_back(null ? nullptr : b.in64[ch % 2].data());
  }
  for (int32 ch = 0; ch < outPtrCount; ++ch) {
    const bool null = ch < 2 ? (nullChannels >> (2 + ch)) & 1u : true;
    // In place: the output channel is the input channel's buffer.
    b.outPtr32.push_back(null ? nullptr : (b.inPlace ? b.in32[ch % 2].data() : b.out32[ch % 2].data()));
    b.outPtr64.push_back(null ? nullptr : (b.inPlace ? b.in64[ch % 2].data() : b.out64[ch % 2].data()));
  }
  if (b.inPlace) {
    for (int ch = 0; ch < 2; ++ch) {
      std::fill(b.in32[ch].begin(), b.in32[ch].end(), static_cast<float>(kUntouched));
      std::fill(b.in64[ch].begin(), b.in64[ch].end(), kUntouched);
    }
  }
  // An empty pointer array is a null one: nothing may be read from it.
  b.inBus.channelBuffers32 = inArrayNull || b.inPtr32.empty() ? nullptr : b.inPtr32.data();
  b.outBus.channelBuffers32 = outArrayNull || b.outPtr32.empty() ? nullptr : b.outPtr32.data();
  if (data.symbolicSampleSize == kSample64) {
    b.inBus.channelBuffers64 = inArrayNull || b.inPtr64.empty() ? nullptr : b.inPtr64.data();
    b.outBus.channelBuffers64 = outArrayNull || b.outPtr64.empty() ? nullptr : b.outPtr64.data();
  }
  // One bus each at most is real memory; a count above 1 must be refused
  // before anything past the first is touched.
  data.inputs = inputsNull ? nullptr : &b.inBus;
  data.outputs = outputsNull ? nullptr : &b.outBus;

  Changes inChanges;
  const bool withChanges = in.u8() % 5 != 0;
  if (withChanges) readChanges(in, inChanges, frames);
  data.inputParameterChanges = withChanges ? &inChanges : nullptr;
  Changes outChanges;
  outChanges.queues.resize(in.u8() % 4 == 0 ? 1 : 4);
  outChanges.nulls.assign(outChanges.queues.size(), false);
  outChanges.refuseAdd = in.u8() % 9 == 0;
  const bool withMeters = in.u8() % 4 != 0;
  data.outputParameterChanges = withMeters ? &outChanges : nullptr;

  const tresult r = s.audio->process(data);
  CHECK(r == kResultOk || r == kResultFalse || r == kInvalidArgument, "process answers a named result");

  const bool is64 = data.symbolicSampleSize == kSample64;
  for (int32 ch = 0; ch < outPtrCount; ++ch) {
    const bool hasPointer = is64 ? (b.outBus.channelBuffers64 && b.outPtr64[ch]) : (b.outBus.channelBuffers32 && b.outPtr32[ch]);
    if (!hasPointer) continue;
    const bool written = r == kResultOk && frames > 0 && data.numOutputs >= 1 && data.outputs && ch < 2;
    bool allZero = true;
    for (size_t i = 0; i < length; ++i) {
      const double v = is64 ? b.outPtr64[ch][i] : static_cast<double>(b.outPtr32[ch][i]);
      if (!written) {
        // A refused block (or an output it may not touch) keeps what was there.
        if (b.inPlace) continue;
        CHECK(v == kUntouched, "an output the call may not write is left untouched");
        continue;
      }
      CHECK(v == v && v >= -16.0 && v <= 16.0, "every written sample is finite and within +-16");
      if (v != 0.0) allZero = false;
    }
    if (written && ((b.outBus.silenceFlags >> ch) & 1u)) CHECK(allZero, "only channels of zeros are flagged silent");
  }

  for (const Queue* q : outChanges.handedOut) {
    CHECK(q->id == kParamDamage || q->id == kParamStrain, "only Damage and Strain are reported");
    CHECK(r == kResultOk && frames > 0, "meters are reported only for processed blocks");
    CHECK(q->added.size() == 1, "one meter point per block");
    CHECK(q->added[0].offset == frames - 1, "a meter point lies at the block's last sample");
    CHECK(q->added[0].value >= 0.0 && q->added[0].value <= 1.0, "meter values lie in [0, 1]");
  }
}

void setupProcessing(FuzzInput& in, Session& s) {
  static const double rates[] = {48000.0, 44100.0, 8000.0, 192000.0, 7999.0, 192001.0, 96000.0};
  static const int32 blocks[] = {64, 512, 4096, 1, 32, 0, -1, std::numeric_limits<int32>::max()};
  static const int32 modes[] = {kRealtime, kPrefetch, kOffline, 3};
  static const int32 sizes[] = {kSample32, kSample64, 2};
  ProcessSetup setup{};
  setup.sampleRate = in.pick(rates, [&in] { return interestingDouble(in); });
  setup.maxSamplesPerBlock = in.pick(blocks, [&in] { return in.i32(); });
  setup.processMode = in.pick(modes, [&in] { return in.i32(); });
  setup.symbolicSampleSize = in.pick(sizes, [&in] { return in.i32(); });
  if (s.audio->setupProcessing(setup) == kResultOk && setup.maxSamplesPerBlock > s.largestAccepted)
    s.largestAccepted = setup.maxSamplesPerBlock;
}

void setBusArrangements(FuzzInput& in, Session& s) {
  static const SpeakerArrangement arrangements[] = {SpeakerArr::kStereo, SpeakerArr::kMono, SpeakerArr::k51, 0};
  SpeakerArrangement ins[2];
  SpeakerArrangement outs[2];
  for (int k = 0; k < 2; ++k) {
    ins[k] = in.pick(arrangements, [&in] { return static_cast<SpeakerArrangement>(in.u64()); });
    outs[k] = in.pick(arrangements, [&in] { return static_cast<SpeakerArrangement>(in.u64()); });
  }
  static const int32 counts[] = {1, 1, 0, 2, -1};
  const int32 numIns = in.pick(counts, [&in] { return in.i32(); });
  const int32 numOuts = in.pick(counts, [&in] { return in.i32(); });
  const uint8_t nulls = in.u8();
  // Arrays of two: a count above that must be refused before it is used.
  s.audio->setBusArrangements((nulls & 1u) ? nullptr : ins, numIns, (nulls & 2u) ? nullptr : outs, numOuts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  HostContext context;
  Session s{};
  s.processor = createMaterialProcessor();
  CHECK(s.processor != nullptr, "a processor is created");
  s.component = static_cast<IComponent*>(s.processor);
  s.audio = static_cast<IAudioProcessor*>(s.processor);
  s.component->initialize(&context);

  int steps = 0;
  while (!in.empty() && steps++ < 64) {
    switch (in.u8() % 10) {
      case 0:
        setupProcessing(in, s);
        break;
      case 1:
        setBusArrangements(in, s);
        break;
      case 2: {
        static const int32 types[] = {kAudio, kAudio, kEvent, -1};
        static const int32 dirs[] = {kInput, kOutput, kOutput, 2};
        static const int32 indexes[] = {0, 0, 1, -1};
        const int32 type = in.pick(types, [&in] { return in.i32(); });
        const int32 dir = in.pick(dirs, [&in] { return in.i32(); });
        const int32 index = in.pick(indexes, [&in] { return in.i32(); });
        s.component->activateBus(type, dir, index, in.u8() % 3 != 0);
        break;
      }
      case 3:
        s.component->setActive(in.u8() % 3 != 0);
        break;
      case 4:
        s.audio->setProcessing(in.u8() % 3 != 0);
        break;
      case 5: {
        ScriptedStream stream;
        stream.readScript(in, in.u8() % 3);
        stream.bytes = chunkBytes(in);
        s.component->setState(&stream);
        break;
      }
      case 6: {
        const uint8_t pick = in.u8();
        if (pick % 2 == 0) {
          s.component->terminate();
        } else {
          // Hosts without a context pass null; the processor holds none then.
          const tresult r = s.component->initialize(pick % 4 == 3 ? nullptr : &context);
          CHECK(r == kResultOk || r == kResultFalse, "initialize answers ok, or false when already initialized");
        }
        break;
      }
      default:
        processBlock(in, s);
        break;
    }
    checkSavedState(s);
  }
  s.component->terminate();
  CHECK(s.component->release() == 0, "the processor is destroyed");
  return 0;
}

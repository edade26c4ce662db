#pragma once

// A host stream whose every read is steered by the fuzzer: short reads,
// failing reads, counts that differ from the bytes moved, a stream that ends
// early. Without a script it is an ordinary memory stream. Also the host
// context the targets hand to initialize.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pluginterfaces/base/ibstream.h"
#include "tests/fuzz/fuzz_input.h"

namespace plomir::fuzz {

struct ScriptedStream final : Steinberg::IBStream {
  enum Kind : uint8_t { kHonest, kShort, kFail, kFailAfterMoving, kOverReport, kUnderReport, kFalseButMoved, kEnd };
  struct Step {
    uint8_t kind;
    uint8_t amount;
  };

  std::vector<uint8_t> bytes;
  size_t position = 0;
  std::vector<Step> script;
  size_t nextStep = 0;
  bool ended = false;
  bool lied = false;  // some read reported a count other than the bytes it moved

  void rewind() {
    position = 0;
    nextStep = 0;
    ended = false;
  }

  // Up to `steps` behaviours from the input.
  void readScript(FuzzInput& in, int steps) {
    script.clear();
    for (int k = 0; k < steps; ++k) script.push_back({static_cast<uint8_t>(in.u8() % 8), in.u8()});
  }

  Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numRead) override {
    if (numRead) *numRead = 0;
    if (numBytes < 0) return Steinberg::kInvalidArgument;
    const Step step = nextStep < script.size() ? script[nextStep++] : Step{kHonest, 0};
    if (step.kind == kEnd) ended = true;
    const size_t avail = ended ? 0 : bytes.size() - position;
    size_t moved = std::min<size_t>(static_cast<size_t>(numBytes), avail);
    if (step.kind == kShort) moved = std::min<size_t>(moved, step.amount + 1u);
    if (step.kind == kFail) return (step.amount & 1u) ? Steinberg::kInternalError : Steinberg::kInvalidArgument;
    if (moved > 0) std::memcpy(buffer, bytes.data() + position, moved);
    position += moved;
    int64_t reported = static_cast<int64_t>(moved);
    if (step.kind == kOverReport) reported += 1 + step.amount % 4;
    if (step.kind == kUnderReport) reported -= 1 + step.amount % 4;
    if (reported != static_cast<int64_t>(moved)) lied = true;
    if (numRead) *numRead = static_cast<Steinberg::int32>(reported);
    if (step.kind == kFailAfterMoving) return Steinberg::kInternalError;
    return step.kind == kFalseButMoved ? Steinberg::kResultFalse : Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API write(void*, Steinberg::int32, Steinberg::int32* numWritten) override {
    if (numWritten) *numWritten = 0;
    return Steinberg::kResultFalse;
  }
  Steinberg::tresult PLUGIN_API seek(Steinberg::int64, Steinberg::int32, Steinberg::int64*) override {
    return Steinberg::kResultFalse;  // the chunk reader never seeks
  }
  Steinberg::tresult PLUGIN_API tell(Steinberg::int64*) override { return Steinberg::kResultFalse; }

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override {
    if (obj) *obj = nullptr;
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return 2; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

// An honest stream that collects what a plug-in writes.
struct SinkStream final : Steinberg::IBStream {
  std::vector<uint8_t> bytes;

  Steinberg::tresult PLUGIN_API read(void*, Steinberg::int32, Steinberg::int32* numRead) override {
    if (numRead) *numRead = 0;
    return Steinberg::kResultFalse;
  }
  Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numWritten) override {
    if (numBytes < 0) return Steinberg::kInvalidArgument;
    const auto* from = static_cast<const uint8_t*>(buffer);
    bytes.insert(bytes.end(), from, from + numBytes);
    if (numWritten) *numWritten = numBytes;
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API seek(Steinberg::int64, Steinberg::int32, Steinberg::int64*) override {
    return Steinberg::kResultFalse;
  }
  Steinberg::tresult PLUGIN_API tell(Steinberg::int64*) override { return Steinberg::kResultFalse; }
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override {
    if (obj) *obj = nullptr;
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return 2; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

// The host context handed to initialize: it offers no interface, and its
// count never reaches zero, so a plug-in that releases it too often is harmless.
struct HostContext final : Steinberg::FUnknown {
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override {
    if (obj) *obj = nullptr;
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return 2; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

}  // namespace plomir::fuzz

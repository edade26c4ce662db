// A long session through the built bundle, as a host runs one: the audio
// thread processes blocks with automation (soak_audio_thread.h) while the main
// thread loads stored states, saves and checks the state, and now and then
// stops the audio for a new set-up: setActive cycles, sample rates from 8000
// to 192000 Hz, 32 and 64 bits, mono and stereo, buses switched off, and the
// odd terminate and initialize.
//
//   PLOMIR_SOAK_SECONDS  how long it runs (default: a short run for CI)
//   PLOMIR_SOAK_SEED     the session's seed, decimal or 0x hex
//
// One seed gives the same blocks, automation, audio and set-ups; only where
// the main thread's state calls fall between blocks depends on timing.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "module/class_ids.h"
#include "params/param_table.h"
#include "params/state_chunk.h"
#include "params/state_stream.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/vstspeaker.h"
#include "tests/module/loaded_module.h"
#include "tests/processor/host_doubles.h"
#include "tests/processor/soak_audio_thread.h"

#ifndef PLOMIR_SOAK_DEFAULT_SECONDS
#define PLOMIR_SOAK_DEFAULT_SECONDS 20
#endif

namespace plomir::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kDefaultSeed = 0x504C4F4D49520001ull;
constexpr size_t kChunkBytes = 260;

struct SoakSettings {
  double seconds = PLOMIR_SOAK_DEFAULT_SECONDS;
  uint64_t seed = kDefaultSeed;
  std::string error;
};

SoakSettings readSettings() {
  SoakSettings s;
  if (const char* text = std::getenv("PLOMIR_SOAK_SECONDS"); text && *text) {
    char* end = nullptr;
    s.seconds = std::strtod(text, &end);
    if (*end != '\0' || !(s.seconds > 0.0 && s.seconds < 1e7))
      s.error = std::string("PLOMIR_SOAK_SECONDS is not a number of seconds: \"") + text + "\"";
  }
  if (const char* text = std::getenv("PLOMIR_SOAK_SEED"); text && *text) {
    char* end = nullptr;
    s.seed = std::strtoull(text, &end, 0);
    if (*end != '\0') s.error = std::string("PLOMIR_SOAK_SEED is not a number: \"") + text + "\"";
  }
  return s;
}

double pickRate(SoakRng& rng) {
  static constexpr double kRates[] = {8000,  11025, 16000, 22050,  32000, 44100,
                                      48000, 88200, 96000, 176400, 192000};
  if (rng.chance(0.25)) return rng.uniform(8000.0, 192000.0);
  return kRates[rng.range(0, 10)];
}

int32 pickMaxBlock(SoakRng& rng) {
  static constexpr int32 kSizes[] = {1, 32, 64, 128, 256, 441, 512, 1024, 2048, 4096};
  if (rng.chance(0.5)) return kSizes[rng.range(0, 9)];
  return std::clamp(static_cast<int32>(rng.logUniform(1.0, 4097.0)), 1, 4096);
}

class BundleSoakTest : public LoadedModule {
 protected:
  IComponent* createProcessor() {
    void* out = nullptr;
    if (factory->createInstance(kProcessorClassId, IComponent_iid, &out) != kResultOk) return nullptr;
    return static_cast<IComponent*>(out);
  }

  static IAudioProcessor* audioOf(IComponent* c) {
    void* out = nullptr;
    return c->queryInterface(IAudioProcessor_iid, &out) == kResultOk ? static_cast<IAudioProcessor*>(out) : nullptr;
  }

  // The calls of a host that stops the audio and sets the processor up anew
  // (or for the first time); returns the set-up the next blocks run with.
  SoakSetup newSetup(IComponent* c, IAudioProcessor* a, SoakSetup s, SoakRng& rng, bool first = false) {
    auto expectOk = [this](tresult r, const char* call) {
      if (r != kResultOk) faults.add(std::string(call) + " returned " + std::to_string(r) + " in a set-up");
    };
    if (!first) {
      expectOk(a->setProcessing(false), "setProcessing(false)");
      expectOk(c->setActive(false), "setActive(false)");
      ++setActiveCycles;
    }
    bool newSession = first;
    if (!first && rng.chance(0.04)) {
      expectOk(c->terminate(), "terminate");
      // Some hosts have no context to give.
      expectOk(c->initialize(rng.chance(0.5) ? nullptr : &context), "initialize");
      ++restarts;
      newSession = true;
    }
    if (rng.chance(0.15)) s.channels = 3 - s.channels;
    SpeakerArrangement in = s.channels == 2 ? SpeakerArr::kStereo : SpeakerArr::kMono;
    SpeakerArrangement out = in;
    expectOk(a->setBusArrangements(&in, 1, &out, 1), "setBusArrangements");
    if (newSession && rng.chance(0.3)) {
      // A host that trusts kDefaultActive and never calls activateBus.
      s.inputActive = true;
      s.outputActive = true;
    } else {
      s.inputActive = rng.chance(0.95);
      s.outputActive = rng.chance(0.95);
      expectOk(c->activateBus(kAudio, kInput, 0, s.inputActive), "activateBus(input)");
      expectOk(c->activateBus(kAudio, kOutput, 0, s.outputActive), "activateBus(output)");
    }
    if (rng.chance(0.7)) {
      const double rate = pickRate(rng);
      if (rate != s.rate) ++rateChanges;
      s.rate = rate;
    }
    s.sampleSize = rng.chance(0.5) ? kSample64 : kSample32;
    s.maxBlock = pickMaxBlock(rng);
    s.mode = rng.range(kRealtime, kOffline);
    ProcessSetup setup{s.mode, s.sampleSize, s.maxBlock, s.rate};
    expectOk(a->setupProcessing(setup), "setupProcessing");
    expectOk(c->setActive(true), "setActive(true)");
    expectOk(a->setProcessing(true), "setProcessing(true)");
    return s;
  }

  // A stored state of a processor that ran for a while with random values:
  // all twenty set at once, then automated over up to half a second of audio
  // so that the material's shape moved too. Every fourth one passes its input
  // through unchanged (Mix 0, Output 0 dB), every fourth bypasses it; these
  // two keep their values.
  std::vector<uint8_t> randomProcessorChunk(SoakRng& rng, int variant) {
    IComponent* c = createProcessor();
    IAudioProcessor* a = c ? audioOf(c) : nullptr;
    if (!a) {
      ADD_FAILURE() << "no processor from the factory";
      if (c) c->release();
      return {};
    }
    SoakSetup s;
    s.rate = pickRate(rng);
    SoakRng own = rng.split();
    startProcessor(c, a, s);
    HostAutomation automation(own.next());
    SignalSource signal(own.next());
    double values[kEditableParamCount];
    for (uint32_t id = 0; id < kEditableParamCount; ++id) values[id] = automation.freshValue(id, own.chance(0.5));
    if (variant == 1) {
      values[kParamMix] = 0.0;
      values[kParamOutput] = 0.75;
      values[kParamBypass] = 0.0;
    }
    if (variant == 2) values[kParamBypass] = 1.0;
    if (variant != 0) automation.fixedIntensity = 0.0;
    SoakBuffers<float> b;
    ParamChanges changes;
    changes.pool.resize(kEditableParamCount + 4);
    int64_t left = static_cast<int64_t>(own.uniform(0.0, 0.5) * s.rate);
    for (bool firstBlock = true; firstBlock || left > 0; firstBlock = false) {
      const int32 n = own.range(1, s.maxBlock);
      changes.clear();
      if (firstBlock) {
        automation.fillAll(changes, values);
      } else {
        automation.fill(changes, n, s.rate);
      }
      signal.fill(b.inPtr, 2, n, s.rate);
      AudioBusBuffers inBus;
      inBus.numChannels = 2;
      inBus.channelBuffers32 = b.inPtr;
      AudioBusBuffers outBus;
      outBus.numChannels = 2;
      outBus.channelBuffers32 = b.outPtr;
      ProcessData data;
      data.numSamples = n;
      data.numInputs = 1;
      data.numOutputs = 1;
      data.inputs = &inBus;
      data.outputs = &outBus;
      data.inputParameterChanges = &changes;
      EXPECT_EQ(a->process(data), kResultOk);
      left -= n;
    }
    MemoryStream stream;
    EXPECT_EQ(c->getState(&stream), kResultOk);
    EXPECT_EQ(stream.bytes.size(), kChunkBytes);
    a->setProcessing(false);
    c->setActive(false);
    c->terminate();
    a->release();
    EXPECT_EQ(c->release(), 0u);
    return stream.bytes;
  }

  // initialize, stereo buses, set-up, active, processing.
  void startProcessor(IComponent* c, IAudioProcessor* a, const SoakSetup& s) {
    ASSERT_EQ(c->initialize(&context), kResultOk);
    SpeakerArrangement in = SpeakerArr::kStereo;
    SpeakerArrangement out = in;
    ASSERT_EQ(a->setBusArrangements(&in, 1, &out, 1), kResultOk);
    ASSERT_EQ(c->activateBus(kAudio, kInput, 0, true), kResultOk);
    ASSERT_EQ(c->activateBus(kAudio, kOutput, 0, true), kResultOk);
    ProcessSetup setup{s.mode, s.sampleSize, s.maxBlock, s.rate};
    ASSERT_EQ(a->setupProcessing(setup), kResultOk);
    ASSERT_EQ(c->setActive(true), kResultOk);
    ASSERT_EQ(a->setProcessing(true), kResultOk);
  }

  // The chunks the main thread loads: sixteen saved by processors that ran
  // with random values, and the eight material presets with a material at
  // rest, as the controller saves them.
  std::vector<std::vector<uint8_t>> chunkPool(SoakRng& rng) {
    std::vector<std::vector<uint8_t>> pool;
    for (int k = 0; k < 16; ++k) pool.push_back(randomProcessorChunk(rng, k % 4));
    for (int k = 0; k < kPresetCount; ++k) {
      StateValues v{};
      for (uint32_t id = 0; id < kEditableParamCount; ++id) v.values[id] = kMaterialPresets[k].values[id];
      MemoryStream stream;
      EXPECT_TRUE(writeStateChunk(&stream, v));
      pool.push_back(stream.bytes);
    }
    return pool;
  }

  // getState while blocks run: a whole 260-byte chunk that reads back valid,
  // with every switch and the preset on its grid, and that a processor fresh
  // from the factory accepts.
  void checkSavedState(IComponent* c) {
    MemoryStream stream;
    const tresult r = c->getState(&stream);
    ++getStateChecks;
    if (r != kResultOk || stream.bytes.size() != kChunkBytes) {
      faults.add("getState returned " + std::to_string(r) + " with " + std::to_string(stream.bytes.size()) + " bytes");
      return;
    }
    StateValues v{};
    stream.rewind();
    if (!readStateChunk(&stream, v)) {
      faults.add("getState wrote a chunk that does not read back");
      return;
    }
    for (uint32_t id = kParamHoldShape; id <= kParamMaterialPreset; ++id) {
      if (v.values[id] != snapParamValue(id, v.values[id]))
        faults.add("saved value of id " + std::to_string(id) + " off its grid: " + std::to_string(v.values[id]));
    }
    IComponent* fresh = createProcessor();
    if (!fresh) {
      faults.add("no fresh processor from the factory");
      return;
    }
    stream.rewind();
    if (fresh->setState(&stream) != kResultOk) faults.add("a fresh processor refused a saved state");
    fresh->release();
  }

  void loadState(IComponent* c, const std::vector<uint8_t>& bytes, bool valid) {
    MemoryStream stream;
    stream.bytes = bytes;
    const tresult r = c->setState(&stream);
    if (valid && r == kResultOk) ++statesLoaded;
    if (!valid && r == kResultFalse) ++statesRefused;
    if (r != (valid ? kResultOk : kResultFalse))
      faults.add(std::string(valid ? "a valid" : "a damaged") + " chunk got " + std::to_string(r) + " from setState");
  }

  // One state call of the main thread while the audio runs: mostly a save
  // and check or a load, sometimes a damaged or cut-short chunk, sometimes a
  // burst of loads with no pause between them.
  void stateCall(IComponent* c, const std::vector<std::vector<uint8_t>>& pool, SoakRng& rng) {
    const double pick = rng.unit();
    const auto& chunk = pool[static_cast<size_t>(rng.range(0, static_cast<int32>(pool.size()) - 1))];
    if (pick < 0.45) {
      checkSavedState(c);
    } else if (pick < 0.88) {
      loadState(c, chunk, true);
    } else if (pick < 0.94) {
      std::vector<uint8_t> damaged = chunk;
      if (rng.chance(0.5)) {
        damaged.resize(static_cast<size_t>(rng.range(0, kChunkBytes - 1)));
      } else {
        damaged[static_cast<size_t>(rng.range(0, kChunkBytes - 1))] ^= static_cast<uint8_t>(rng.range(1, 255));
      }
      loadState(c, damaged, false);
    } else {
      for (int k = rng.range(10, 40); k > 0; --k) {
        loadState(c, pool[static_cast<size_t>(rng.range(0, static_cast<int32>(pool.size()) - 1))], true);
        if (rng.chance(0.3)) checkSavedState(c);
      }
    }
  }

  HostContext context;
  SoakFaults faults;
  int64_t statesLoaded = 0;
  int64_t statesRefused = 0;
  int64_t getStateChecks = 0;
  int64_t setActiveCycles = 0;
  int64_t restarts = 0;
  int64_t rateChanges = 0;
};

TEST_F(BundleSoakTest, RandomHostSession) {
  const SoakSettings settings = readSettings();
  ASSERT_TRUE(settings.error.empty()) << settings.error;
  std::printf("bundle soak: seed 0x%016llx for %.1f s (PLOMIR_SOAK_SEED, PLOMIR_SOAK_SECONDS)\n",
              static_cast<unsigned long long>(settings.seed), settings.seconds);
  std::fflush(stdout);
  RecordProperty("seed", std::to_string(settings.seed));

  SoakRng rng(settings.seed);
  SoakRng poolRng = rng.split();
  const uint64_t audioSeed = rng.next();
  SoakRng mainRng = rng.split();
  const std::vector<std::vector<uint8_t>> pool = chunkPool(poolRng);
  ASSERT_FALSE(HasFailure());

  IComponent* c = createProcessor();
  ASSERT_NE(c, nullptr);
  IAudioProcessor* a = audioOf(c);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(c->initialize(&context), kResultOk);
  SetupExchange exchange;
  const SoakSetup first = newSetup(c, a, SoakSetup{}, mainRng, true);
  ASSERT_EQ(faults.count(), 0) << faults.text();

  SoakAudioThread audioThread(a, audioSeed, faults);
  std::atomic<bool> stop{false};
  const Clock::time_point start = Clock::now();
  std::thread audio([&] { audioThread.run(first, exchange, stop); });

  SoakSetup current = first;
  const Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(settings.seconds));
  Clock::time_point nextStateCall = start;
  Clock::time_point nextPace = start;
  Clock::time_point nextProgress = start + std::chrono::seconds(60);
  std::chrono::microseconds meanPause{20000};
  while (Clock::now() < end && faults.count() <= 500) {
    if (exchange.phase.load(std::memory_order_acquire) == SetupExchange::kAsked) {
      current = newSetup(c, a, current, mainRng);
      exchange.setup = current;
      exchange.phase.store(SetupExchange::kDone, std::memory_order_release);
      continue;
    }
    const Clock::time_point now = Clock::now();
    if (now >= nextPace) {
      // Stretches of a few seconds with state calls every few milliseconds,
      // every few tens of milliseconds, or rarely.
      static constexpr int kPauses[] = {2000, 20000, 300000};
      meanPause = std::chrono::microseconds(kPauses[mainRng.range(0, 2)]);
      nextPace = now + std::chrono::milliseconds(mainRng.range(500, 4000));
    }
    if (now >= nextStateCall) {
      stateCall(c, pool, mainRng);
      nextStateCall = now + std::chrono::microseconds(
                                static_cast<int64_t>(mainRng.uniform(0.0, 2.0) * static_cast<double>(meanPause.count())));
    }
    if (now >= nextProgress) {
      std::printf("bundle soak: %.0f s, %lld blocks, %lld frames, %lld states loaded, %ld faults\n",
                  std::chrono::duration<double>(now - start).count(),
                  static_cast<long long>(audioThread.blocks.load()), static_cast<long long>(audioThread.frames.load()),
                  static_cast<long long>(statesLoaded), faults.count());
      std::fflush(stdout);
      nextProgress += std::chrono::seconds(60);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  stop.store(true);
  audio.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  checkSavedState(c);

  EXPECT_EQ(a->setProcessing(false), kResultOk);
  EXPECT_EQ(c->setActive(false), kResultOk);
  EXPECT_EQ(c->terminate(), kResultOk);
  a->release();
  EXPECT_EQ(c->release(), 0u);
  EXPECT_EQ(context.refs, 1);

  const SoakAudioThread& f = audioThread;
  std::printf(
      "bundle soak: seed 0x%016llx, %.1f s: %lld blocks (%lld at 64 bits, %lld mono, %lld in place) and %lld "
      "parameter flushes, %lld frames, %lld automation points; %lld states loaded, %lld damaged chunks refused, "
      "%lld saved states checked; %lld setActive cycles (%lld with terminate and initialize), %lld sample-rate "
      "changes; largest output %.9g (%.9g where the conditioned input stayed within 0.98), largest conditioned "
      "input %.9g; Damage meter %.6g to %.6g, Strain meter %.6g to %.6g; %ld faults\n",
      static_cast<unsigned long long>(settings.seed), seconds, static_cast<long long>(f.blocks.load()),
      static_cast<long long>(f.blocks64), static_cast<long long>(f.monoBlocks),
      static_cast<long long>(f.inPlaceBlocks), static_cast<long long>(f.flushes),
      static_cast<long long>(f.frames.load()), static_cast<long long>(f.automationPoints()),
      static_cast<long long>(statesLoaded), static_cast<long long>(statesRefused),
      static_cast<long long>(getStateChecks), static_cast<long long>(setActiveCycles),
      static_cast<long long>(restarts), static_cast<long long>(rateChanges), f.largestOutput,
      f.largestWithQuietInput, f.largestInput, f.meterRange[0][0], f.meterRange[0][1], f.meterRange[1][0],
      f.meterRange[1][1], faults.count());
  std::fflush(stdout);
  RecordProperty("blocks", std::to_string(f.blocks.load()));
  RecordProperty("frames", std::to_string(f.frames.load()));
  RecordProperty("states_loaded", std::to_string(statesLoaded));
  RecordProperty("set_active_cycles", std::to_string(setActiveCycles));
  RecordProperty("rate_changes", std::to_string(rateChanges));

  EXPECT_EQ(faults.count(), 0) << "seed 0x" << std::hex << settings.seed << "; first faults:\n" << faults.text();
  EXPECT_GT(f.blocks.load(), 0);
  EXPECT_GT(statesLoaded, 0);
}

}  // namespace
}  // namespace plomir::test

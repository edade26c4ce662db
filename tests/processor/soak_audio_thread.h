#pragma once

// The audio thread of the soak's host: blocks of 1 to 4096 frames at 32 or
// 64 bits through the bundle's process call, each carrying automation and
// asking for the meters, and every block's output checked. Between blocks it
// asks the main thread for a new set-up now and then (the set-up calls are
// main-thread calls and never overlap a block), and waits while that runs.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "params/param_table.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "tests/processor/host_doubles.h"
#include "tests/processor/soak_automation.h"
#include "tests/processor/soak_rng.h"
#include "tests/processor/soak_signal.h"

namespace plomir::test {

// What the set-up calls fix for the blocks that follow them.
struct SoakSetup {
  double rate = 48000.0;
  Steinberg::int32 maxBlock = 512;
  Steinberg::int32 sampleSize = Steinberg::Vst::kSample32;
  Steinberg::int32 mode = Steinberg::Vst::kRealtime;
  Steinberg::int32 channels = 2;
  bool inputActive = true;
  bool outputActive = true;

  std::string describe() const {
    char text[160];
    std::snprintf(text, sizeof text, "%d-bit, %.3f Hz, max block %d, %s, mode %d, input %s, output %s",
                  sampleSize == Steinberg::Vst::kSample64 ? 64 : 32, rate, maxBlock,
                  channels == 2 ? "stereo" : "mono", mode, inputActive ? "on" : "off", outputActive ? "on" : "off");
    return text;
  }
};

// The set-up hand-over between the threads. The audio thread raises phase to
// kAsked between two blocks and waits; the main thread makes its calls,
// writes setup and sets kDone; the audio thread takes setup and goes on.
struct SetupExchange {
  static constexpr int kRunning = 0;
  static constexpr int kAsked = 1;
  static constexpr int kDone = 2;
  std::atomic<int> phase{kRunning};
  SoakSetup setup;
};

// Faults from either thread; the first few are kept in full.
class SoakFaults {
 public:
  void add(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
    if (kept_.size() < 25) kept_.push_back(text);
  }
  long count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
  }
  std::string text() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string all;
    for (const std::string& t : kept_) all += t + "\n";
    return all;
  }

 private:
  mutable std::mutex mutex_;
  long count_ = 0;
  std::vector<std::string> kept_;
};

// The input sample the engine works with: non-finite and huge values count
// as 0, everything else is limited to [-16, 16].
inline double conditionedInput(double x) {
  if (!(x < 1e300 && x > -1e300)) return 0.0;
  return x < -16.0 ? -16.0 : (x > 16.0 ? 16.0 : x);
}

// The largest magnitude a sample of this width may hold when the true value
// is at most bound: bound itself, rounded up to the sample's precision.
template <typename Sample>
double allowedMagnitude(double bound) {
  const double b = bound * (1.0 + 1e-12);
  if constexpr (sizeof(Sample) == 4) {
    float f = static_cast<float>(b);
    if (static_cast<double>(f) < b) f = std::nextafter(f, std::numeric_limits<float>::infinity());
    return static_cast<double>(f);
  }
  return b;
}

template <typename Sample>
struct SoakBuffers {
  static constexpr Steinberg::int32 kFrames = 4096;
  std::vector<Sample> in[2];
  std::vector<Sample> out[2];
  Sample* inPtr[2];
  Sample* outPtr[2];
  SoakBuffers() {
    for (int ch = 0; ch < 2; ++ch) {
      in[ch].assign(kFrames, Sample(0));
      out[ch].assign(kFrames, Sample(0));
      inPtr[ch] = in[ch].data();
      outPtr[ch] = out[ch].data();
    }
  }
};

class SoakAudioThread {
 public:
  SoakAudioThread(Steinberg::Vst::IAudioProcessor* audio, uint64_t seed, SoakFaults& faults)
      : audio_(audio), rng_(seed), automation_(rng_.next()), signal_(rng_.next()), faults_(faults) {
    changes_.pool.resize(kEditableParamCount + 4);
    for (int ch = 0; ch < 2; ++ch) dry_[ch].assign(SoakBuffers<double>::kFrames, 0.0);
  }

  // Blocks until stop is set; setup is the one the main thread made last.
  void run(const SoakSetup& first, SetupExchange& exchange, const std::atomic<bool>& stop) {
    setup_ = first;
    int64_t untilNewSetup = framesUntilNewSetup();
    int64_t blocksLeft = blocksUntilNewSetup();
    while (!stop.load(std::memory_order_relaxed)) {
      if (untilNewSetup <= 0 || blocksLeft <= 0) {
        exchange.phase.store(SetupExchange::kAsked, std::memory_order_release);
        while (exchange.phase.load(std::memory_order_acquire) != SetupExchange::kDone) {
          if (stop.load(std::memory_order_relaxed)) return;
          std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        setup_ = exchange.setup;
        exchange.phase.store(SetupExchange::kRunning, std::memory_order_relaxed);
        untilNewSetup = framesUntilNewSetup();
        blocksLeft = blocksUntilNewSetup();
      }
      untilNewSetup -= std::max<int32_t>(1, oneBlock());
      --blocksLeft;
      if (faults_.count() > 500) return;
    }
  }

  // Read by the main thread for progress lines while blocks run.
  std::atomic<int64_t> blocks{0};
  std::atomic<int64_t> frames{0};
  // Read after the thread has ended.
  int64_t flushes = 0;
  int64_t blocks64 = 0;
  int64_t monoBlocks = 0;
  int64_t inPlaceBlocks = 0;
  double largestWithQuietInput = 0.0;  // output where the conditioned input was within 0.98
  double largestOutput = 0.0;
  double largestInput = 0.0;  // conditioned
  double meterRange[2][2] = {{1.0, 0.0}, {1.0, 0.0}};  // lowest and highest Damage, Strain
  int64_t automationPoints() const { return automation_.pointsSent; }

 private:
  // A set-up lasts for some seconds of audio, or for some thousands of
  // blocks where blocks are tiny, so that those do not take the whole run.
  int64_t framesUntilNewSetup() { return static_cast<int64_t>(rng_.logUniform(0.02, 4.0) * setup_.rate); }
  int64_t blocksUntilNewSetup() { return static_cast<int64_t>(rng_.logUniform(10.0, 20000.0)); }

  Steinberg::int32 blockSize() {
    const Steinberg::int32 most = setup_.maxBlock;
    const double pick = rng_.unit();
    if (pick < 0.35) return most;
    if (pick < 0.75) {
      const auto n = static_cast<Steinberg::int32>(rng_.logUniform(1.0, most + 1.0));
      return std::clamp<Steinberg::int32>(n, 1, most);
    }
    if (pick < 0.85) return rng_.range(1, std::min<Steinberg::int32>(most, 8));
    return rng_.range(1, most);
  }

  void fault(const std::string& what) {
    faults_.add("block " + std::to_string(blocks.load(std::memory_order_relaxed)) + " (" + setup_.describe() +
                "): " + what);
  }

  // Returns the block's frame count (0 for a parameter flush).
  Steinberg::int32 oneBlock() {
    changes_.clear();
    meters_.clear();
    // Hosts flush parameter changes with a block of no samples and no buses.
    if (rng_.chance(0.01)) {
      automation_.fill(changes_, 1, setup_.rate);
      Steinberg::Vst::ProcessData data;
      data.processMode = setup_.mode;
      data.symbolicSampleSize = setup_.sampleSize;
      data.inputParameterChanges = &changes_;
      data.outputParameterChanges = &meters_;
      const Steinberg::tresult r = audio_->process(data);
      if (r != Steinberg::kResultOk) fault("a parameter flush returned " + std::to_string(r));
      if (!meters_.queues.empty()) fault("a parameter flush reported meters");
      ++flushes;
      return 0;
    }
    const Steinberg::int32 n = blockSize();
    automation_.fill(changes_, n, setup_.rate);
    if (setup_.sampleSize == Steinberg::Vst::kSample64) {
      ++blocks64;
      runBlock(buffers64_, n);
    } else {
      runBlock(buffers32_, n);
    }
    if (setup_.channels == 1) ++monoBlocks;
    blocks.fetch_add(1, std::memory_order_relaxed);
    frames.fetch_add(n, std::memory_order_relaxed);
    return n;
  }

  template <typename Sample>
  void runBlock(SoakBuffers<Sample>& b, Steinberg::int32 n) {
    const Steinberg::int32 channels = setup_.channels;
    signal_.fill(b.inPtr, channels, n, setup_.rate);
    Steinberg::uint64 inputSilence = 0;
    for (Steinberg::int32 ch = 0; ch < channels; ++ch) {
      Sample* in = b.inPtr[ch];
      const bool zeros = std::all_of(in, in + n, [](Sample s) { return s == Sample(0); });
      if (!zeros || !rng_.chance(0.7)) continue;
      inputSilence |= Steinberg::uint64(1) << ch;
      // A host may flag a channel silent and leave in its buffer whatever
      // was there before; the flag is what counts.
      if (rng_.chance(0.1)) std::fill(in, in + n, Sample(rng_.uniform(-20.0, 20.0)));
    }
    for (Steinberg::int32 ch = 0; ch < channels; ++ch) {
      const bool heard = setup_.inputActive && ((inputSilence >> ch) & 1u) == 0;
      for (Steinberg::int32 i = 0; i < n; ++i)
        dry_[ch][i] = heard ? conditionedInput(static_cast<double>(b.inPtr[ch][i])) : 0.0;
    }
    // Many hosts process in place: the output buffers are the input buffers.
    const bool inPlace = rng_.chance(0.25);
    Sample** outputs = inPlace ? b.inPtr : b.outPtr;
    if (!inPlace) {
      for (Steinberg::int32 ch = 0; ch < channels; ++ch)
        std::fill(b.outPtr[ch], b.outPtr[ch] + n, std::numeric_limits<Sample>::quiet_NaN());
    }
    inPlaceBlocks += inPlace ? 1 : 0;

    Steinberg::Vst::AudioBusBuffers inBus;
    inBus.numChannels = channels;
    inBus.silenceFlags = inputSilence;
    Steinberg::Vst::AudioBusBuffers outBus;
    outBus.numChannels = channels;
    outBus.silenceFlags = rng_.next();  // the plug-in sets it
    if constexpr (sizeof(Sample) == 8) {
      inBus.channelBuffers64 = b.inPtr;
      outBus.channelBuffers64 = outputs;
    } else {
      inBus.channelBuffers32 = b.inPtr;
      outBus.channelBuffers32 = outputs;
    }
    Steinberg::Vst::ProcessData data;
    data.processMode = setup_.mode;
    data.symbolicSampleSize = setup_.sampleSize;
    data.numSamples = n;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = (changes_.queues.empty() && rng_.chance(0.3)) ? nullptr : &changes_;
    data.outputParameterChanges = &meters_;
    const Steinberg::tresult r = audio_->process(data);
    if (r != Steinberg::kResultOk) {
      fault("process returned " + std::to_string(r) + " for " + std::to_string(n) + " frames");
      return;
    }
    checkOutput(outputs, n, outBus.silenceFlags, sizeof(Sample) == 8);
    checkMeters(n);
  }

  template <typename Sample>
  void checkOutput(Sample* const* out, Steinberg::int32 n, Steinberg::uint64 flags, bool exactFlags) {
    const Steinberg::int32 channels = setup_.channels;
    const double quietBound = allowedMagnitude<Sample>(0.98);
    for (Steinberg::int32 ch = 0; ch < channels; ++ch) {
      bool allZero = true;
      for (Steinberg::int32 i = 0; i < n; ++i) {
        const double v = static_cast<double>(out[ch][i]);
        const double dry = std::fabs(dry_[ch][i]);
        allZero = allZero && v == 0.0;
        if (!setup_.outputActive) {
          if (v != 0.0) return fault(sampleText("output bus off but sample", ch, i, v));
          continue;
        }
        if (!std::isfinite(v)) return fault(sampleText("non-finite output", ch, i, v));
        const double a = std::fabs(v);
        const double allowed = dry > 0.98 ? allowedMagnitude<Sample>(dry) : quietBound;
        if (a > allowed) {
          return fault(sampleText("output beyond bound", ch, i, v) + ", conditioned input " +
                       std::to_string(dry_[ch][i]));
        }
        largestOutput = std::max(largestOutput, a);
        largestInput = std::max(largestInput, dry);
        if (dry <= 0.98) largestWithQuietInput = std::max(largestWithQuietInput, a);
      }
      const bool flagged = ((flags >> ch) & 1u) != 0;
      if (flagged && !allZero) fault("channel " + std::to_string(ch) + " flagged silent but not silent");
      // A 32-bit sample can round to 0 from a value that was not 0, so only
      // a 64-bit block's flag must be set for every silent channel.
      if (!flagged && allZero && exactFlags) fault("silent channel " + std::to_string(ch) + " not flagged");
    }
    if ((flags >> channels) != 0) fault("silence flags " + std::to_string(flags) + " name missing channels");
  }

  void checkMeters(Steinberg::int32 n) {
    if (meters_.queues.size() != 2) {
      return fault(std::to_string(meters_.queues.size()) + " output queues instead of the two meters");
    }
    for (Steinberg::Vst::ParamID id : {Steinberg::Vst::ParamID(kParamDamage), Steinberg::Vst::ParamID(kParamStrain)}) {
      const ParamQueue* q = meters_.find(id);
      if (!q || q->points.size() != 1) return fault("meter " + std::to_string(id) + " without exactly one point");
      const Point p = q->points[0];
      if (p.offset != n - 1) fault("meter " + std::to_string(id) + " at offset " + std::to_string(p.offset));
      if (!(p.value >= 0.0 && p.value <= 1.0)) fault("meter " + std::to_string(id) + " at " + std::to_string(p.value));
      double(&range)[2] = meterRange[id - kParamDamage];
      range[0] = std::min(range[0], p.value);
      range[1] = std::max(range[1], p.value);
    }
  }

  static std::string sampleText(const char* what, Steinberg::int32 ch, Steinberg::int32 i, double v) {
    char text[160];
    std::snprintf(text, sizeof text, "%s: channel %d frame %d value %.17g", what, ch, i, v);
    return text;
  }

  Steinberg::Vst::IAudioProcessor* audio_;
  SoakRng rng_;
  HostAutomation automation_;
  SignalSource signal_;
  SoakFaults& faults_;
  SoakSetup setup_;
  ParamChanges changes_;
  ParamChanges meters_;
  SoakBuffers<float> buffers32_;
  SoakBuffers<double> buffers64_;
  std::vector<double> dry_[2];
};

}  // namespace plomir::test

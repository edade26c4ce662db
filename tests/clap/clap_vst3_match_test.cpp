/*
 * Runs one pseudo-random history of automation and noise through the CLAP and the VST 3 build and
 * requires the same output bits, meters and saved state. makeHistory draws the blocks, and runBoth
 * sends each block's changes as CLAP events and, through toQueues, as VST 3 point queues, then
 * processes and compares block by block. Both instances carry their state from block to block, so
 * an early difference can show up later. Each case starts with a fresh pair.
 */
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "params/param_table.h"
#include "tests/clap/clap_host.h"
#include "tests/clap/vst3_side.h"

namespace plomir::test {
namespace {

using Steinberg::Vst::IParamValueQueue;

// One change as a CLAP host sends it: the frame, the id, the CLAP value.
struct Change {
  uint32_t frame;
  uint32_t id;
  double value;
};

struct Block {
  uint32_t frames;
  std::vector<Change> changes;  // in frame order
};

int32_t stepsOf(uint32_t id) { return kParamTable[id].stepCount; }

// CLAP sends a stepped parameter as its step number, VST 3 as a fraction of the step count: with 7
// steps, 2 becomes 2/7. A continuous value is the same in both, and the zero test also avoids
// dividing by zero.
double normalizedOf(const Change& c) {
  const int32_t steps = stepsOf(c.id);
  return steps == 0 ? c.value : c.value / static_cast<double>(steps);
}

// The same history in both formats: a VST 3 host expresses a value that holds
// from its frame on with a point just before it at the old value, since its
// continuous parameters ramp between points; switches jump at their points.
void toQueues(const Block& b, const double* before, ParamChanges& changes) {
  // The value each parameter holds so far in this block. It is read back only for continuous
  // parameters, to place the point before a jump.
  double last[kEditableParamCount];
  for (uint32_t id = 0; id < kEditableParamCount; ++id) last[id] = before[id];
  std::vector<std::vector<Point>> points(kEditableParamCount);
  for (const Change& c : b.changes) {
    const double n = normalizedOf(c);
    // A change from 0.2 to 0.7 at frame 10 becomes the points (9, 0.2) and (10, 0.7), which leaves
    // no ramp before frame 9. At frame 0 there is no earlier frame to hold the old value.
    if (stepsOf(c.id) == 0 && c.frame > 0) points[c.id].push_back({static_cast<int32_t>(c.frame) - 1, last[c.id]});
    points[c.id].push_back({static_cast<int32_t>(c.frame), n});
    last[c.id] = n;
  }
  for (uint32_t id = 0; id < kEditableParamCount; ++id)
    if (!points[id].empty()) changes.add(id, points[id]);
}

// A linear congruential step modulo 2^64. The low bits of such a generator repeat quickly, so only
// the top 31 are returned. The same seed gives the same history on each run.
uint64_t nextRandom(uint64_t& s) {
  s = s * 6364136223846793005ull + 1442695040888963407ull;
  return s >> 33;
}

// Blocks of uneven sizes; continuous changes at random frames, switches and
// material picks (the same material again among them) in blocks of their own,
// so that no pick moves a value a continuous change ramps from.
std::vector<Block> makeHistory(uint64_t seed, uint32_t maxBlock) {
  std::vector<Block> blocks;
  uint64_t s = seed;
  const uint32_t sizes[] = {1, 31, 64, 100, maxBlock, 7, 333, maxBlock};
  const uint32_t continuous[] = {kParamBend, kParamForce, kParamFracture, kParamBodyTune, kParamMix,
                                 kParamOutput, kParamStereoWidth, kParamTexture, kParamAudioReactivity};
  for (int k = 0; k < 48; ++k) {
    Block b{sizes[k % 8], {}};
    const int kind = k % 6;
    if (kind == 2) {
      // Braces evaluate their items from left to right, so the frame is drawn before the material
      // with any compiler. Function arguments would not promise that order.
      b.changes.push_back({static_cast<uint32_t>(nextRandom(s) % b.frames), kParamMaterialPreset, double(nextRandom(s) % 3)});
      // Bypass goes on at the last frame of block 2 and off at the last frame of block 8, then
      // again every 12 blocks, so whole blocks in between run bypassed.
      b.changes.push_back({b.frames - 1, kParamBypass, double(k % 12 == 2 ? 1 : 0)});
    } else if (kind == 4) {
      b.changes.push_back({0, kParamHoldShape, double((k / 6) % 2)});
      // The integer division gives 1, 0, 0, 1 for blocks 4, 10, 16 and 22, so the same value is
      // also sent twice in a row.
      b.changes.push_back({b.frames / 2, kParamRepairNow, double((k / 4) % 2)});
    } else {
      const int n = static_cast<int>(nextRandom(s) % 5);
      for (int e = 0; e < n; ++e) {
        const uint32_t id = continuous[nextRandom(s) % 9];
        b.changes.push_back({static_cast<uint32_t>(nextRandom(s) % b.frames), id, double(nextRandom(s) % 1001) / 1000.0});
      }
      // The sort has to be stable: changes at the same frame keep the order they were drawn in,
      // which keeps the history the same everywhere.
      std::stable_sort(b.changes.begin(), b.changes.end(),
                       [](const Change& a, const Change& c) { return a.frame < c.frame; });
      // One change per parameter and frame: a host sends no more.
      b.changes.erase(std::unique(b.changes.begin(), b.changes.end(),
                                  [](const Change& a, const Change& c) { return a.frame == c.frame && a.id == c.id; }),
                      b.changes.end());
    }
    blocks.push_back(b);
  }
  return blocks;
}

template <typename Sample>
void fillSignal(std::vector<Sample>& x, uint64_t& s, int channel) {
  for (Sample& v : x) {
    // The remainder becomes signed before 10000 is subtracted, since an unsigned one would wrap
    // below zero. The noise runs from -1 to 1, and the two channels get different levels.
    const double noise = double(int64_t(nextRandom(s) % 20001) - 10000) / 10000.0;
    v = static_cast<Sample>((channel == 0 ? 0.8 : 0.5) * noise);
  }
}

struct Totals {
  size_t samples = 0;
  size_t meterPoints = 0;
};

template <typename Sample>
void runBoth(const clap::Plugin* plugin, Vst3Side& vst, uint32_t channels, bool inPlace, uint64_t seed,
             Totals& totals) {
  const uint32_t maxBlock = 512;
  const std::vector<Block> history = makeHistory(seed, maxBlock);
  // The noise has its own generator state, started elsewhere than makeHistory's, so it does not
  // repeat the numbers that chose the automation.
  uint64_t signal = seed ^ 0x9E3779B97F4A7C15ull;
  for (size_t k = 0; k < history.size(); ++k) {
    const Block& b = history[k];
    SCOPED_TRACE("block " + std::to_string(k));
    ClapBlock<Sample> c(b.frames, channels);
    for (uint32_t ch = 0; ch < channels; ++ch) fillSignal(c.in[ch], signal, static_cast<int>(ch));
    // Copied before processing, because an in-place CLAP block overwrites its input and the VST 3
    // side needs the untouched signal.
    std::vector<Sample> vin[2] = {c.in[0], c.in[1]};
    if (inPlace) {
      // In place, input and output pointers name the same buffer, which must therefore hold the
      // input first.
      for (uint32_t ch = 0; ch < 2; ++ch) c.out[ch] = c.in[ch];
      c.outPtr[0] = c.out[0].data();
      c.outPtr[1] = c.out[1].data();
      c.inPtr[0] = c.out[0].data();
      c.inPtr[1] = c.out[1].data();
    }
    for (const Change& ch : b.changes) c.events.events.push_back(valueEvent(ch.frame, ch.id, ch.value));

    // The VST 3's values before the block, as its state says them.
    const std::vector<uint8_t> before = vst.saved();
    // A 16-byte header, 30 doubles and 4 bytes at the end. The values are read anew for each block
    // because a material pick changes many parameters that the history does not list.
    ASSERT_EQ(before.size(), 260u);
    double beforeValues[kEditableParamCount];
    for (uint32_t id = 0; id < kEditableParamCount; ++id) std::memcpy(&beforeValues[id], &before[16 + 8 * id], 8);
    ParamChanges in;
    ParamChanges out;
    toQueues(b, beforeValues, in);
    // The noise never reaches -7, so a frame left unwritten stands out.
    std::vector<Sample> vout[2] = {std::vector<Sample>(b.frames, Sample(-7)), std::vector<Sample>(b.frames, Sample(-7))};
    Sample* vinPtr[2] = {vin[0].data(), vin[1].data()};
    Sample* voutPtr[2] = {vout[0].data(), vout[1].data()};
    Steinberg::Vst::AudioBusBuffers inBus{};
    Steinberg::Vst::AudioBusBuffers outBus{};
    inBus.numChannels = static_cast<int32_t>(channels);
    outBus.numChannels = static_cast<int32_t>(channels);
    Steinberg::Vst::ProcessData data{};
    // The branch must be chosen at compile time: vinPtr has one sample type and would not convert
    // to the other buffer's pointer type.
    if constexpr (sizeof(Sample) == 8) {
      inBus.channelBuffers64 = vinPtr;
      outBus.channelBuffers64 = voutPtr;
      data.symbolicSampleSize = Steinberg::Vst::kSample64;
    } else {
      inBus.channelBuffers32 = vinPtr;
      outBus.channelBuffers32 = voutPtr;
      data.symbolicSampleSize = Steinberg::Vst::kSample32;
    }
    data.numSamples = static_cast<int32_t>(b.frames);
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = &in;
    data.outputParameterChanges = &out;

    ASSERT_EQ(plugin->process(plugin, &c.process), clap::kProcessContinue);
    ASSERT_EQ(vst.audio->process(data), Steinberg::kResultOk);
    for (uint32_t ch = 0; ch < channels; ++ch) {
      for (uint32_t i = 0; i < b.frames; ++i) {
        // Widening float to double is exact, and comparing bits tells -0.0 from 0.0, which ==
        // would not. A mismatch leaves runBoth only; the caller goes on to its state check.
        ASSERT_EQ(std::bit_cast<uint64_t>(double(c.out[ch][i])), std::bit_cast<uint64_t>(double(vout[ch][i])))
            << "channel " << ch << " frame " << i;
      }
    }
    totals.samples += b.frames * channels;
    EXPECT_EQ(c.outBuffer.constantMask, outBus.silenceFlags);
    // The meters: CLAP output values at the block's last frame, as the VST 3's
    // output points; they come last, after any values a material pick brought.
    const size_t n = c.outEvents.events.size();
    ASSERT_GE(n, 2u);
    for (size_t m = 0; m < 2; ++m) {
      // With 5 output events these are numbers 3 and 4: Damage, then the id after it.
      const clap::EventParamValue& ev = c.outEvents.value(n - 2 + m);
      EXPECT_EQ(ev.header.type, clap::kEventParamValue);
      EXPECT_EQ(ev.header.time, b.frames - 1);
      EXPECT_EQ(ev.paramId, kParamDamage + m);
      const ParamQueue* q = out.find(kParamDamage + static_cast<uint32_t>(m));
      ASSERT_NE(q, nullptr);
      ASSERT_EQ(q->points.size(), 1u);
      EXPECT_EQ(q->points[0].offset, static_cast<int32_t>(b.frames) - 1);
      EXPECT_EQ(std::bit_cast<uint64_t>(ev.value), std::bit_cast<uint64_t>(q->points[0].value));
      totals.meterPoints += 1;
    }
  }
}

class ClapMatchesVst3 : public ClapInstance {};

TEST_F(ClapMatchesVst3, SameSignalAndAutomationSameBitsMetersAndState) {
  struct Case {
    bool doubles;
    uint32_t channels;
    bool inPlace;
    double rate;
    uint64_t seed;
  };
  const Case cases[] = {
      {false, 2, false, 48000.0, 1}, {true, 2, false, 44100.0, 2}, {false, 1, false, 96000.0, 3},
      {false, 2, true, 8000.0, 4},   {true, 1, true, 192000.0, 5},
  };
  Totals totals;
  for (const Case& c : cases) {
    SCOPED_TRACE("case seed " + std::to_string(c.seed));
    Vst3Side vst;
    ASSERT_TRUE(vst.ready());
    ASSERT_TRUE(vst.start(c.rate, 512, c.doubles, static_cast<int32_t>(c.channels)));
    const auto* configs = pluginExtension<clap::PluginAudioPortsConfig>(plugin, clap::kExtAudioPortsConfig);
    // Configuration 1 is mono and 0 stereo. CLAP allows the choice only while the plug-in is
    // deactivated, so it comes before activate.
    ASSERT_TRUE(configs->select(plugin, c.channels == 1 ? 1 : 0));
    ASSERT_TRUE(plugin->activate(plugin, c.rate, 1, 512));
    ASSERT_TRUE(plugin->startProcessing(plugin));
    if (c.doubles) {
      runBoth<double>(plugin, vst, c.channels, c.inPlace, c.seed, totals);
    } else {
      runBoth<float>(plugin, vst, c.channels, c.inPlace, c.seed, totals);
    }
    EXPECT_EQ(saved(), vst.saved()) << "the same history, the same state bytes";
    plugin->stopProcessing(plugin);
    plugin->deactivate(plugin);
    // The next case starts both from the same state again.
    plugin->destroy(plugin);
    plugin = factory->createPlugin(factory, &host.host, "com.plomir-audio.plomir");
    ASSERT_TRUE(plugin->init(plugin));
    // The old extension pointers came from the destroyed instance, so they are fetched again from
    // the new one.
    params = pluginExtension<clap::PluginParams>(plugin, clap::kExtParams);
    state = pluginExtension<clap::PluginState>(plugin, clap::kExtState);
  }
  std::printf("[ compared ] %zu samples and %zu meter values bit for bit\n", totals.samples, totals.meterPoints);
}

}  // namespace
}  // namespace plomir::test

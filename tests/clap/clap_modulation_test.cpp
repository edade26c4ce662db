#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "params/param_table.h"
#include "params/state_chunk.h"
#include "tests/clap/clap_host.h"

namespace plomir::test {
namespace {

StoredEvent modEvent(uint32_t time, uint32_t id, double amount) {
  StoredEvent s = valueEvent(time, id, amount, clap::kEventParamMod);
  return s;
}

StateValues decoded(const std::vector<uint8_t>& bytes) {
  StateValues v{};
  EXPECT_TRUE(decodeStateChunk(bytes.data(), bytes.size(), v));
  return v;
}

// Instance `plugin` gets host modulation; `plain` gets, as plain values, what
// the engine must see, and both must sound the same to the bit.
class ClapModulation : public ClapInstance {
 protected:
  void SetUp() override {
    ClapInstance::SetUp();
    activate();
    plain = factory->createPlugin(factory, &host.host, "com.plomir-audio.plomir");
    ASSERT_TRUE(plain->init(plain));
    ASSERT_TRUE(plain->activate(plain, 48000.0, 1, 512));
    ASSERT_TRUE(plain->startProcessing(plain));
    plainState = pluginExtension<clap::PluginState>(plain, clap::kExtState);
  }
  void TearDown() override {
    if (plain) {
      plain->deactivate(plain);
      plain->destroy(plain);
    }
    ClapInstance::TearDown();
  }

  void both(uint32_t frames, std::vector<StoredEvent> modulated, std::vector<StoredEvent> equivalent) {
    ClapBlock<float> a(frames);
    ClapBlock<float> b(frames);
    for (uint32_t i = 0; i < frames; ++i) {
      const float x = static_cast<float>(((i + offset) * 37 % 101) / 50.5 - 1.0);
      a.in[0][i] = b.in[0][i] = x;
      a.in[1][i] = b.in[1][i] = -0.5f * x;
    }
    offset += frames;
    a.events.events = std::move(modulated);
    b.events.events = std::move(equivalent);
    ASSERT_EQ(plugin->process(plugin, &a.process), clap::kProcessContinue);
    ASSERT_EQ(plain->process(plain, &b.process), clap::kProcessContinue);
    for (int ch = 0; ch < 2; ++ch)
      for (uint32_t i = 0; i < frames; ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(a.out[ch][i]), std::bit_cast<uint32_t>(b.out[ch][i])) << ch << " " << i;
  }

  std::vector<uint8_t> plainSaved() {
    OutStream out;
    EXPECT_TRUE(plainState->save(plain, &out.stream));
    return out.bytes;
  }

  const clap::Plugin* plain = nullptr;
  const clap::PluginState* plainState = nullptr;
  uint32_t offset = 0;
};

TEST_F(ClapModulation, EngineHearsValuePlusAmountHostKeepsTheValue) {
  both(256, {valueEvent(0, kParamMix, 0.4), modEvent(50, kParamMix, 0.3), modEvent(50, kParamForce, -0.25)},
       {valueEvent(0, kParamMix, 0.4), valueEvent(50, kParamMix, 0.4 + 0.3),
        valueEvent(50, kParamForce, kMaterialPresets[0].values[kParamForce] - 0.25)});
  EXPECT_EQ(value(kParamMix), 0.4);
  EXPECT_EQ(value(kParamForce), kMaterialPresets[0].values[kParamForce]);
  StateValues s = decoded(saved());
  EXPECT_EQ(s.values[kParamMix], 0.4);
  EXPECT_EQ(s.values[kParamForce], kMaterialPresets[0].values[kParamForce]);

  // A value set under modulation moves what the modulation is added to.
  both(256, {valueEvent(10, kParamMix, 0.2)}, {valueEvent(10, kParamMix, 0.2 + 0.3)});
  EXPECT_EQ(value(kParamMix), 0.2);
  // Clamped where value and amount leave the range.
  both(128, {valueEvent(5, kParamMix, 0.9)}, {valueEvent(5, kParamMix, 1.0)});
  // Stepped parameters take no modulation; an amount that is no number moves nothing.
  both(128, {modEvent(0, kParamBypass, 1.0), modEvent(3, kParamMix, std::nan(""))}, {});

  // The host ends it: the engine, the values and the state are the plain ones.
  both(256, {modEvent(20, kParamMix, 0.0), modEvent(30, kParamForce, 0.0)},
       {valueEvent(20, kParamMix, 0.9), valueEvent(30, kParamForce, kMaterialPresets[0].values[kParamForce])});
  EXPECT_EQ(value(kParamMix), 0.9);
  both(64, {}, {});
  StateValues modulated = decoded(saved());
  StateValues reference = decoded(plainSaved());
  for (int k = 0; k < kStateValueCount; ++k) EXPECT_EQ(modulated.values[k], reference.values[k]) << k;
}

TEST_F(ClapModulation, StateLoadAndPickKeepTheModulation) {
  both(128, {modEvent(0, kParamHardness, 0.125)},
       {valueEvent(0, kParamHardness, kMaterialPresets[0].values[kParamHardness] + 0.125)});
  // A loaded state's value is the new value the modulation is added to.
  StateValues loaded{};
  for (uint32_t id = 0; id < 20; ++id) loaded.values[id] = kMaterialPresets[2].values[id];
  uint8_t chunk[kStateChunkSize];
  encodeStateChunk(loaded, chunk);
  InStream a(std::vector<uint8_t>(chunk, chunk + kStateChunkSize));
  InStream b(std::vector<uint8_t>(chunk, chunk + kStateChunkSize));
  ASSERT_TRUE(state->load(plugin, &a.stream));
  ASSERT_TRUE(plainState->load(plain, &b.stream));
  EXPECT_EQ(value(kParamHardness), kMaterialPresets[2].values[kParamHardness]);
  both(128, {}, {valueEvent(0, kParamHardness, kMaterialPresets[2].values[kParamHardness] + 0.125)});
  EXPECT_EQ(value(kParamHardness), kMaterialPresets[2].values[kParamHardness]);

  // A material pick brings its value; the modulation is heard again from the
  // next block on.
  both(128, {valueEvent(0, kParamMaterialPreset, 5.0)}, {valueEvent(0, kParamMaterialPreset, 5.0)});
  EXPECT_EQ(value(kParamHardness), kMaterialPresets[5].values[kParamHardness]);
  both(128, {}, {valueEvent(0, kParamHardness, kMaterialPresets[5].values[kParamHardness] + 0.125)});
  EXPECT_EQ(decoded(saved()).values[kParamHardness], kMaterialPresets[5].values[kParamHardness]);
}

}  // namespace
}  // namespace plomir::test

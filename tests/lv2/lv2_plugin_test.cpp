// The LV2 binary as a host sees it: its one export, the descriptors, which
// instantiations succeed, run over any block length and port values, and the
// state extension against well- and ill-behaved stores.

#include <cmath>

#include "params/param_table.h"
#include "params/state_chunk.h"
#include "tests/lv2/lv2_host.h"
#include "tests/support/elf_symbols.h"

namespace plomir::test {
namespace {

class Lv2PluginTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(lib.entry(), nullptr) << dlerror(); }
  const LV2_Descriptor* stereo() const { return lib.find(kLv2StereoUri); }
  const LV2_Descriptor* mono() const { return lib.find(kLv2MonoUri); }

  Lv2Library lib;
  UridMap map;
};

bool sameBits(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b) {
  if (a.size() != b.size()) return false;
  for (size_t ch = 0; ch < a.size(); ++ch)
    if (a[ch].size() != b[ch].size() || std::memcmp(a[ch].data(), b[ch].data(), a[ch].size() * sizeof(float)) != 0)
      return false;
  return true;
}

TEST(Lv2Binary, ExportsOnlyTheDescriptorAndImportsNoMaths) {
  EXPECT_EQ(definedDynamicSymbols(kLv2BinaryPath), std::set<std::string>{"lv2_descriptor"});
  const std::set<std::string> imports = dynamicSymbols(kLv2BinaryPath, false);
  for (const char* maths : {"sin", "cos", "tan", "exp", "exp2", "log", "log2", "log10", "pow", "tanh", "sinf", "cosf",
                            "expf", "logf", "powf", "fmod", "atan2", "sqrt"}) {
    EXPECT_EQ(imports.count(maths), 0u) << maths;
  }
}

TEST_F(Lv2PluginTest, TwoDescriptorsThenNone) {
  ASSERT_NE(lib.entry()(0), nullptr);
  ASSERT_NE(lib.entry()(1), nullptr);
  EXPECT_STREQ(lib.entry()(0)->URI, kLv2StereoUri);
  EXPECT_STREQ(lib.entry()(1)->URI, kLv2MonoUri);
  EXPECT_EQ(lib.entry()(2), nullptr);
  EXPECT_EQ(lib.entry()(0xFFFFFFFFu), nullptr);
  for (uint32_t i = 0; i < 2; ++i) {
    const LV2_Descriptor* d = lib.entry()(i);
    EXPECT_NE(d->extension_data(LV2_STATE__interface), nullptr);
    EXPECT_EQ(d->extension_data("http://lv2plug.in/ns/ext/worker#interface"), nullptr);
    EXPECT_EQ(d->extension_data(nullptr), nullptr);
  }
}

TEST_F(Lv2PluginTest, InstantiatesOnlyInTheRateRangeAndWithAWorkingMap) {
  struct Case {
    double rate;
    int features;  // 0: map, 1: none at all, 2: a list without the map, 3: a map out of room
    bool made;
  };
  const Case cases[] = {
      {8000.0, 0, true},    {192000.0, 0, true},  {44100.0, 0, true},      {7999.999, 0, false},
      {192000.01, 0, false}, {0.0, 0, false},     {-48000.0, 0, false},    {NAN, 0, false},
      {INFINITY, 0, false}, {48000.0, 1, false},  {48000.0, 2, false},     {48000.0, 3, false},
  };
  for (const LV2_Descriptor* d : {stereo(), mono()}) {
    for (const Case& c : cases) {
      UridMap m;
      if (c.features == 3) m.zeroFrom = 0;
      LV2_Feature other{"http://lv2plug.in/ns/ext/log#log", nullptr};
      const LV2_Feature* withMap[] = {&other, &m.feature, nullptr};
      const LV2_Feature* withoutMap[] = {&other, nullptr};
      const LV2_Feature* const* features = c.features == 1 ? nullptr : c.features == 2 ? withoutMap : withMap;
      LV2_Handle h = d->instantiate(d, c.rate, "/tmp/", features);
      EXPECT_EQ(h != nullptr, c.made) << d->URI << " at " << c.rate << " Hz, features " << c.features;
      if (h) d->cleanup(h);
    }
  }
}

// Blocks of any length, with empty runs between them, give the one long run's
// bits: the engine's control period runs on its own count, not the host's.
TEST_F(Lv2PluginTest, OutputDoesNotDependOnTheBlockLengths) {
  for (int32_t channels : {2, 1}) {
    const auto in = testSignal(channels, 20000);
    std::vector<std::vector<float>> reference;
    {
      Lv2Instance whole(channels == 2 ? stereo() : mono(), map, channels);
      ASSERT_NE(whole.handle(), nullptr);
      whole.activate();
      whole.process(in, reference, 20000);
    }
    for (uint32_t block : {1u, 31u, 32u, 33u, 500u, 4096u}) {
      Lv2Instance split(channels == 2 ? stereo() : mono(), map, channels);
      split.activate();
      std::vector<std::vector<float>> out;
      split.process(in, out, block, true);
      EXPECT_TRUE(sameBits(out, reference)) << channels << " channels in blocks of " << block;
    }
  }
}

// What a port holds that no parameter value means: NaN or infinity leaves the
// parameter where it was, a finite value outside the range acts as the bound.
TEST_F(Lv2PluginTest, PortValuesOutsideTheRange) {
  struct Case {
    uint32_t param;
    float value;
    float sameAs;  // the port value it must sound like
  };
  const Case cases[] = {
      {kParamMix, NAN, 62.0f},        {kParamMix, INFINITY, 62.0f},   {kParamMix, 250.0f, 100.0f},
      {kParamMix, -3.0f, 0.0f},       {kParamOutput, -1e30f, -18.0f}, {kParamBodyTune, 1e9f, 1800.0f},
      {kParamBodyTune, -5.0f, 40.0f}, {kParamHoldShape, 7.0f, 1.0f},  {kParamBend, -1000.0f, -100.0f},
  };
  const auto in = testSignal(2, 6000);
  for (const Case& c : cases) {
    std::vector<std::vector<float>> outs[2];
    for (int k = 0; k < 2; ++k) {
      Lv2Instance p(stereo(), map, 2);
      p.activate();
      p.control(c.param) = k == 0 ? c.value : c.sameAs;
      p.process(in, outs[k], 512);
    }
    EXPECT_TRUE(sameBits(outs[0], outs[1])) << "parameter " << c.param << " at " << c.value;
  }
}

// The host's bypass (the Enabled port) is the crossfaded bypass: after the
// fade the output is the input, bit for bit, and it fades back in.
TEST_F(Lv2PluginTest, EnabledOffPassesTheInputThrough) {
  const auto in = testSignal(2, 48000);
  Lv2Instance p(stereo(), map, 2);
  p.activate();
  p.control(kParamBypass) = 0.0f;
  std::vector<std::vector<float>> out;
  p.process(in, out, 256);
  for (int ch = 0; ch < 2; ++ch) {
    EXPECT_NE(out[ch][0], in[ch][0]);
    for (size_t i = 24000; i < 48000; ++i) ASSERT_EQ(out[ch][i], in[ch][i]) << "frame " << i;
  }
  p.control(kParamBypass) = 1.0f;
  p.process(in, out, 256);
  EXPECT_NE(out[0][40000], in[0][40000]);
}

// The outputs: Damage and Strain in percent as the VST 3 shows them, Material
// Preset as the index of the material picked last.
TEST_F(Lv2PluginTest, MeterPortsFollowTheMaterial) {
  Lv2Instance p(stereo(), map, 2);
  p.activate();
  std::vector<std::vector<float>> out;
  p.process(testSignal(2, 1), out, 1);
  EXPECT_EQ(p.control(kParamMaterialPreset), 0.0f);
  EXPECT_EQ(p.control(kParamDamage), 0.0f);
  const auto in = testSignal(2, 96000);
  p.control(kParamFracture) = 100.0f;
  p.process(in, out, 512);
  EXPECT_GT(p.control(kParamDamage), 1.0f);
  EXPECT_LE(p.control(kParamDamage), 100.0f);
  EXPECT_GE(p.control(kParamStrain), 0.0f);
  EXPECT_LE(p.control(kParamStrain), 100.0f);
  const float damage = p.control(kParamDamage), strain = p.control(kParamStrain);
  p.runEmpty();
  EXPECT_EQ(p.control(kParamDamage), damage) << "an empty run moves no meter";
  EXPECT_EQ(p.control(kParamStrain), strain);

  StateStore pick;
  const int32_t material = 5;
  pick.properties[map(kLv2MaterialUri)] = {{uint8_t(material), 0, 0, 0}, map(LV2_ATOM__Int), 0};
  const float before = p.control(kParamDamage);
  ASSERT_EQ(p.restore(pick), LV2_STATE_SUCCESS);
  p.process(std::vector<std::vector<float>>(2, std::vector<float>(32, 0.0f)), out, 32);
  EXPECT_EQ(p.control(kParamMaterialPreset), 5.0f);
  EXPECT_LT(p.control(kParamDamage), before / 100.0f) << "a pick starts the material flat";
}

TEST_F(Lv2PluginTest, SaveStoresTheWholeChunkOnce) {
  Lv2Instance p(stereo(), map, 2);
  p.activate();
  std::vector<std::vector<float>> out;
  p.process(testSignal(2, 4800), out, 480);
  StateStore store;
  ASSERT_EQ(p.save(store), LV2_STATE_SUCCESS);
  ASSERT_EQ(store.properties.size(), 1u);
  const auto& chunk = store.properties.at(map(kLv2ChunkUri));
  EXPECT_EQ(chunk.type, map(LV2_ATOM__Chunk));
  EXPECT_EQ(chunk.flags, uint32_t(LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE));
  ASSERT_EQ(chunk.bytes.size(), kStateChunkSize);
  StateValues saved;
  ASSERT_TRUE(decodeStateChunk(chunk.bytes.data(), chunk.bytes.size(), saved));
  EXPECT_EQ(saved.values[kParamMix], 0.62);
  EXPECT_EQ(saved.values[kParamHoldShape], 0.0);
  EXPECT_NE(saved.values[20 + 8], 0.0) << "the bend position moved";

  StateStore failing;
  failing.storeResult = LV2_STATE_ERR_NO_SPACE;
  EXPECT_EQ(p.save(failing), LV2_STATE_ERR_NO_SPACE);
}

// A state the store hands back wrong is refused whole: the instance goes on
// exactly as a twin that never saw the call, and saves what it saved before.
TEST_F(Lv2PluginTest, BadStateIsRefusedWhole) {
  StateStore good;
  StateValues v{};
  for (int k = 0; k < 20; ++k) v.values[k] = kMaterialPresets[3].values[k];
  v.values[kParamMix] = 1.0;
  v.values[20] = 0.5;
  uint8_t bytes[kStateChunkSize];
  encodeStateChunk(v, bytes);
  const LV2_URID chunkKey = map(kLv2ChunkUri), materialKey = map(kLv2MaterialUri);
  const LV2_URID chunkType = map(LV2_ATOM__Chunk), intType = map(LV2_ATOM__Int);
  const std::vector<uint8_t> chunk(bytes, bytes + kStateChunkSize);
  auto flipped = chunk;
  flipped[100] ^= 1;
  auto shorter = chunk;
  shorter.pop_back();
  auto longer = chunk;
  longer.push_back(0);
  using P = StateStore::Property;
  struct Case {
    const char* what;
    std::map<uint32_t, P> properties;
    LV2_State_Status result;
  };
  const Case cases[] = {
      {"nothing", {}, LV2_STATE_ERR_NO_PROPERTY},
      {"a foreign key only", {{map("urn:other:key"), P{chunk, chunkType, 0}}}, LV2_STATE_ERR_NO_PROPERTY},
      {"chunk of another type", {{chunkKey, P{chunk, intType, 0}}}, LV2_STATE_ERR_BAD_TYPE},
      {"chunk one byte short", {{chunkKey, P{shorter, chunkType, 0}}}, LV2_STATE_ERR_UNKNOWN},
      {"chunk one byte long", {{chunkKey, P{longer, chunkType, 0}}}, LV2_STATE_ERR_UNKNOWN},
      {"chunk with a flipped bit", {{chunkKey, P{flipped, chunkType, 0}}}, LV2_STATE_ERR_UNKNOWN},
      {"empty chunk", {{chunkKey, P{{}, chunkType, 0}}}, LV2_STATE_ERR_UNKNOWN},
      {"material 8", {{materialKey, P{{8, 0, 0, 0}, intType, 0}}}, LV2_STATE_ERR_UNKNOWN},
      {"material -1", {{materialKey, P{{255, 255, 255, 255}, intType, 0}}}, LV2_STATE_ERR_UNKNOWN},
      {"material as a chunk", {{materialKey, P{{1, 0, 0, 0}, chunkType, 0}}}, LV2_STATE_ERR_BAD_TYPE},
      {"material in two bytes", {{materialKey, P{{1, 0}, intType, 0}}}, LV2_STATE_ERR_BAD_TYPE},
      {"good chunk, bad material",
       {{chunkKey, P{chunk, chunkType, 0}}, {materialKey, P{{9, 0, 0, 0}, intType, 0}}},
       LV2_STATE_ERR_UNKNOWN},
      {"bad chunk, good material",
       {{chunkKey, P{flipped, chunkType, 0}}, {materialKey, P{{2, 0, 0, 0}, intType, 0}}},
       LV2_STATE_ERR_UNKNOWN},
  };
  const auto in = testSignal(2, 9600);
  for (const Case& c : cases) {
    Lv2Instance p(stereo(), map, 2), twin(stereo(), map, 2);
    p.activate();
    twin.activate();
    std::vector<std::vector<float>> out, twinOut;
    p.process(in, out, 480);
    twin.process(in, twinOut, 480);
    StateStore before, after, bad;
    ASSERT_EQ(p.save(before), LV2_STATE_SUCCESS);
    bad.properties = c.properties;
    EXPECT_EQ(p.restore(bad), c.result) << c.what;
    ASSERT_EQ(p.save(after), LV2_STATE_SUCCESS);
    EXPECT_EQ(after.properties.at(chunkKey).bytes, before.properties.at(chunkKey).bytes) << c.what;
    p.process(in, out, 480);
    twin.process(in, twinOut, 480);
    EXPECT_TRUE(sameBits(out, twinOut)) << c.what;
  }
}

// A session saved, closed and opened again sounds as the one that went on:
// the material's shape, cracked and then held over the reactivation, comes
// back with the state.
TEST_F(Lv2PluginTest, ReopenedSessionSoundsAsTheUninterruptedOne) {
  for (int32_t channels : {2, 1}) {
    const LV2_Descriptor* d = channels == 2 ? stereo() : mono();
    const auto first = testSignal(channels, 96000);
    const auto second = testSignal(channels, 20000);
    Lv2Instance session(d, map, channels);
    session.control(kParamFracture) = 100.0f;
    session.activate();
    std::vector<std::vector<float>> out, went, reopenedOut;
    session.process(first, out, 512);
    session.control(kParamHoldShape) = 1.0f;
    session.process(second, out, 512);
    StateStore saved;
    ASSERT_EQ(session.save(saved), LV2_STATE_SUCCESS);
    session.deactivate();
    session.activate();
    session.process(second, went, 512);

    UridMap otherMap;
    otherMap("urn:shifts:every:urid");
    Lv2Instance reopened(d, otherMap, channels);
    reopened.control(kParamHoldShape) = 1.0f;
    reopened.control(kParamFracture) = 100.0f;
    StateStore carried;
    for (const auto& [key, property] : saved.properties) {
      StateStore::Property p = property;
      p.type = otherMap(map.uris[p.type - 1].c_str());
      carried.properties[otherMap(map.uris[key - 1].c_str())] = p;
    }
    ASSERT_EQ(reopened.restore(carried), LV2_STATE_SUCCESS);
    reopened.activate();
    reopened.process(second, reopenedOut, 512);
    EXPECT_TRUE(sameBits(reopenedOut, went)) << channels << " channels";
    EXPECT_EQ(reopened.control(kParamDamage), session.control(kParamDamage));
    EXPECT_GT(session.control(kParamDamage), 0.0f);
  }
}

// After a restore the ports win over the values the state brought: from the
// next block on the engine's targets are the ports' values (a value the state
// brought glides to the port's, as after any change).
TEST_F(Lv2PluginTest, PortsWinOverARestoredChunk) {
  Lv2Instance source(stereo(), map, 2);
  source.activate();
  std::vector<std::vector<float>> out;
  source.process(testSignal(2, 4800), out, 480);
  StateStore saved;
  ASSERT_EQ(source.save(saved), LV2_STATE_SUCCESS);
  auto& bytes = saved.properties.at(map(kLv2ChunkUri)).bytes;
  StateValues v;
  ASSERT_TRUE(decodeStateChunk(bytes.data(), bytes.size(), v));
  v.values[kParamMix] = 0.1;
  v.values[kParamBend] = 0.9;
  uint8_t encoded[kStateChunkSize];
  encodeStateChunk(v, encoded);
  bytes.assign(encoded, encoded + kStateChunkSize);

  Lv2Instance restored(stereo(), map, 2);
  restored.activate();
  restored.process(testSignal(2, 480), out, 480);
  ASSERT_EQ(restored.restore(saved), LV2_STATE_SUCCESS);
  restored.process(testSignal(2, 480), out, 480);
  StateStore resaved;
  ASSERT_EQ(restored.save(resaved), LV2_STATE_SUCCESS);
  const auto& after = resaved.properties.at(map(kLv2ChunkUri)).bytes;
  ASSERT_TRUE(decodeStateChunk(after.data(), after.size(), v));
  EXPECT_EQ(v.values[kParamMix], 0.62);
  EXPECT_EQ(v.values[kParamBend], 0.58);
}

}  // namespace
}  // namespace plomir::test

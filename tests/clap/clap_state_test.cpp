/*
 * Checks the CLAP state extension against the 260-byte state chunk and against what the VST 3
 * build saves. Chunks built by encodeStateChunk go into load through test streams that can move a
 * few bytes at a time or fail at a chosen offset, and come back through save, so a check can
 * compare whole byte vectors.
 */
#include <cstring>
#include <string>
#include <vector>

#include "params/param_table.h"
#include "params/state_chunk.h"
#include "tests/clap/clap_host.h"
#include "tests/clap/vst3_side.h"

namespace plomir::test {
namespace {

class ClapState : public ClapInstance {};

std::vector<uint8_t> chunkOf(const StateValues& v) {
  uint8_t bytes[kStateChunkSize];
  encodeStateChunk(v, bytes);
  return std::vector<uint8_t>(bytes, bytes + kStateChunkSize);
}

// Fills slots 0 to 19 from material 3, 20 to 27 with 0, 0.125 and so on up to 0.875, then -0.5 and
// 2.0. Mix is set after the first loop, which would otherwise overwrite it.
StateValues someState() {
  StateValues s{};
  for (int k = 0; k < 20; ++k) s.values[k] = kMaterialPresets[3].values[k];
  s.values[kParamMix] = 0.3;
  for (int k = 20; k < 28; ++k) s.values[k] = 0.125 * (k - 20);
  s.values[28] = -0.5;
  s.values[29] = 2.0;
  return s;
}

TEST_F(ClapState, SavesTheVst3sBytes) {
  Vst3Side vst;
  ASSERT_TRUE(vst.ready());
  EXPECT_EQ(saved(), vst.saved()) << "a new instance";
  const std::vector<uint8_t> chunk = chunkOf(someState());
  InStream in(chunk);
  ASSERT_TRUE(state->load(plugin, &in.stream));
  MemoryStream vin;
  vin.bytes.assign(chunk.begin(), chunk.end());
  ASSERT_EQ(vst.component->setState(&vin), Steinberg::kResultOk);
  EXPECT_EQ(saved(), vst.saved());
  EXPECT_EQ(saved(), chunk);
  EXPECT_EQ(value(kParamMaterialPreset), 3.0);
  EXPECT_EQ(value(kParamMix), 0.3);
}

TEST_F(ClapState, StreamsThatMoveLittleAtATime) {
  const std::vector<uint8_t> chunk = chunkOf(someState());
  // At 259 one byte of the 260 is left for a second call, and at 1 the chunk moves byte by byte,
  // so load and save both have to loop until everything has moved.
  for (uint64_t chunkSize : {1u, 7u, 16u, 259u}) {
    InStream in(chunk);
    in.chunk = chunkSize;
    ASSERT_TRUE(state->load(plugin, &in.stream)) << chunkSize;
    OutStream out;
    out.chunk = chunkSize;
    ASSERT_TRUE(state->save(plugin, &out.stream)) << chunkSize;
    EXPECT_EQ(out.bytes, chunk) << chunkSize;
  }
}

TEST_F(ClapState, RefusedWholeNothingChanged) {
  const std::vector<uint8_t> before = saved();
  const std::vector<uint8_t> chunk = chunkOf(someState());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int64_t failAt;
  };
  std::vector<uint8_t> badMagic = chunk;
  badMagic[0] ^= 1;
  std::vector<uint8_t> badSum = chunk;
  // Byte 259 is the last of the chunk, behind the values, so the values themselves stay as they
  // were.
  badSum[259] ^= 0x80;
  std::vector<uint8_t> badValue = chunk;
  const double two = 2.0;
  std::memcpy(&badValue[16 + 8 * kParamBend], &two, 8);
  const Case cases[] = {
      {"empty", {}, -1},
      {"ends one byte short", std::vector<uint8_t>(chunk.begin(), chunk.end() - 1), -1},
      {"ends after the header", std::vector<uint8_t>(chunk.begin(), chunk.begin() + 16), -1},
      {"error at the start", chunk, 0},
      {"error in the values", chunk, 100},
      {"error at the last byte", chunk, 259},
      {"magic", badMagic, -1},
      {"checksum", badSum, -1},
      {"value out of range", badValue, -1},
  };
  for (const Case& c : cases) {
    InStream in(c.bytes);
    // Pieces of 50 bytes put the error at 100 after two good reads, when a load that applied
    // values as they arrived would already have changed some.
    in.chunk = 50;
    in.failAt = c.failAt;
    EXPECT_FALSE(state->load(plugin, &in.stream)) << c.what;
    EXPECT_EQ(saved(), before) << c.what;
  }
  EXPECT_FALSE(state->load(plugin, nullptr));
  // The stream itself exists but its read function is null, so load has to check both before it
  // calls.
  clap::InputStream noRead{nullptr, nullptr};
  EXPECT_FALSE(state->load(plugin, &noRead));
  // Bytes after the chunk are not the chunk's: read as the VST 3 reads them.
  std::vector<uint8_t> longer = chunk;
  longer.push_back(0xAB);
  InStream in(longer);
  EXPECT_TRUE(state->load(plugin, &in.stream));
  EXPECT_EQ(saved(), chunk);
}

TEST_F(ClapState, SaveFailsOnWriteErrors) {
  // With writes of 16 bytes these offsets hit the first write, the second one and the chunk's last
  // byte.
  for (int64_t failAt : {0, 16, 259}) {
    OutStream out;
    out.chunk = 16;
    out.failAt = failAt;
    EXPECT_FALSE(state->save(plugin, &out.stream)) << failAt;
  }
  OutStream liar;
  liar.claimMore = true;
  EXPECT_FALSE(state->save(plugin, &liar.stream));
  EXPECT_FALSE(state->save(plugin, nullptr));
}

// The load falls between activate and a processed block, so the values are read after the engine
// has run once and could have put its own in their place.
TEST_F(ClapState, LoadWhileProcessingReachesTheEngine) {
  activate();
  const std::vector<uint8_t> chunk = chunkOf(someState());
  InStream in(chunk);
  ASSERT_TRUE(state->load(plugin, &in.stream));
  ClapBlock<float> block(64);
  ASSERT_EQ(plugin->process(plugin, &block.process), clap::kProcessContinue);
  EXPECT_EQ(value(kParamMaterialPreset), 3.0);
  EXPECT_EQ(value(kParamMix), 0.3);
  // The material's memory survives the load: the shape came with the chunk.
  EXPECT_NE(value(kParamDamage), 0.0);
}

}  // namespace
}  // namespace plomir::test

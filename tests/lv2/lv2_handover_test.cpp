// The LV2 instance's hand-over between threads: the host's audio thread runs
// blocks and moves ports while its main thread saves states and restores
// saved chunks and material picks, as hosts do with sessions and presets.
// Stage 30 runs it under ThreadSanitizer, where any race fails it; in every
// build each state saved meanwhile is a whole valid chunk, and once the
// threads are done a restored chunk sounds as it does in a fresh instance.

#include <atomic>
#include <thread>

#include "params/param_table.h"
#include "params/state_chunk.h"
#include "tests/lv2/lv2_host.h"

namespace plomir::test {
namespace {

TEST(Lv2HandoverConcurrencyTest, StateCallsWhileBlocksRun) {
  Lv2Library lib;
  UridMap map;
  const LV2_Descriptor* d = lib.find(kLv2StereoUri);
  ASSERT_NE(d, nullptr);
  // Every URID the state calls use is mapped before the threads start: the
  // test's map is not made for two threads.
  const LV2_URID chunkKey = map(kLv2ChunkUri), materialKey = map(kLv2MaterialUri);
  const LV2_URID chunkType = map(LV2_ATOM__Chunk), intType = map(LV2_ATOM__Int);
  Lv2Instance p(d, map, 2);
  ASSERT_NE(p.handle(), nullptr);
  p.activate();
  const auto in = testSignal(2, 256);
  std::vector<std::vector<float>> out;
  p.process(in, out, 256);
  StateStore first;
  ASSERT_EQ(p.save(first), LV2_STATE_SUCCESS);

  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    std::vector<std::vector<float>> blockOut;
    for (int k = 0; !stop.load(); ++k, blocks.fetch_add(1)) {
      p.control(kParamBend) = static_cast<float>(k % 200 - 100);
      p.control(kParamHoldShape) = static_cast<float>(k / 7 % 2);
      p.process(in, blockOut, 64);
      if (k % 5 == 0) p.runEmpty();
    }
  });
  int invalid = 0;
  // Until both sides have done their share, however the threads are scheduled.
  for (int k = 0; k < 400 || blocks.load() < 400; ++k) {
    StateStore saved;
    ASSERT_EQ(p.save(saved), LV2_STATE_SUCCESS);
    StateValues v;
    const auto& bytes = saved.properties.at(chunkKey).bytes;
    if (!decodeStateChunk(bytes.data(), bytes.size(), v)) ++invalid;
    StateStore restore;
    if (k % 3 == 0) {
      restore.properties[materialKey] = {{uint8_t(k % 8), 0, 0, 0}, intType, 0};
    } else {
      restore.properties[chunkKey] = {k % 2 ? first.properties.at(chunkKey).bytes : bytes, chunkType, 0};
    }
    ASSERT_EQ(p.restore(restore), LV2_STATE_SUCCESS);
  }
  stop.store(true);
  audio.join();
  EXPECT_EQ(invalid, 0);

  Lv2Instance fresh(d, map, 2);
  fresh.activate();
  for (Lv2Instance* q : {&p, &fresh}) {
    q->control(kParamBend) = 16.0f;
    q->control(kParamHoldShape) = 1.0f;
    q->process(in, out, 64);
  }
  ASSERT_EQ(p.restore(first), LV2_STATE_SUCCESS);
  ASSERT_EQ(fresh.restore(first), LV2_STATE_SUCCESS);
  p.deactivate();
  p.activate();
  fresh.deactivate();
  fresh.activate();
  std::vector<std::vector<float>> a, b;
  p.process(in, a, 64);
  fresh.process(in, b, 64);
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace plomir::test

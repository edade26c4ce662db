// Nothing run does allocates: this binary interposes the C allocator and
// counts every call made while the loaded LV2 binary runs blocks with changed
// ports, empty blocks and a material picked between them.

#include "params/param_table.h"
#include "tests/lv2/lv2_host.h"
#include "tests/support/allocation_counter.h"

namespace plomir::test {
namespace {

TEST(Lv2Allocation, RunAllocatesNothing) {
  if (!PLOMIR_COUNTS_ALLOCATIONS) GTEST_SKIP() << "the sanitizer owns the allocator";
  Lv2Library lib;
  UridMap map;
  for (int32_t channels : {2, 1}) {
    const LV2_Descriptor* d = lib.find(channels == 2 ? kLv2StereoUri : kLv2MonoUri);
    Lv2Instance p(d, map, channels);
    ASSERT_NE(p.handle(), nullptr);
    p.activate();
    std::vector<float> in(512, 0.25f), out(512);
    for (int32_t ch = 0; ch < channels; ++ch) {
      d->connect_port(p.handle(), static_cast<uint32_t>(ch), in.data());
      d->connect_port(p.handle(), static_cast<uint32_t>(channels + ch), out.data());
    }
    // Not counted: the first block may touch pages of the engine for the first time.
    d->run(p.handle(), 512);
    StateStore pick;
    pick.properties[map(kLv2MaterialUri)] = {{3, 0, 0, 0}, map(LV2_ATOM__Int), 0};
    allocatorCalls.store(0);
    counting.store(true);
    for (int k = 0; k < 8; ++k) {
      for (uint32_t id : {kParamBend, kParamBodyTune, kParamMotionRate, kParamMix, kParamRepairNow, kParamBypass})
        p.control(id) = static_cast<float>(lv2NormalizedToPort(id, (k % 2) ? 0.3 : 0.7));
      d->run(p.handle(), 512);
      d->run(p.handle(), 0);
      counting.store(false);
      ASSERT_EQ(p.restore(pick), LV2_STATE_SUCCESS);
      counting.store(true);
      d->run(p.handle(), 37);
    }
    counting.store(false);
    EXPECT_EQ(allocatorCalls.load(), 0) << channels << " channels";
  }
}

}  // namespace
}  // namespace plomir::test

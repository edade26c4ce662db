// Nothing on the CLAP audio path allocates: this binary interposes the C
// allocator and counts every call made while process and flush run in the
// loaded PLOMIR.clap, with value, modulation, gesture and material events and
// the editor's queued edits.

#include "params/param_table.h"
#include "tests/clap/clap_host.h"
#include "tests/support/allocation_counter.h"

namespace plomir::test {
namespace {

class ClapAllocationTest : public ClapInstance {};

template <typename Sample>
long allocationsWhileProcessing(const clap::Plugin* plugin) {
  ClapBlock<Sample> block(512);
  for (uint32_t i = 0; i < 512; ++i) block.in[0][i] = block.in[1][i] = Sample(i % 50 == 0 ? 0.5 : 0.0);
  for (uint32_t id = 0; id < 20; ++id) {
    const bool stepped = kParamTable[id].stepCount > 0;
    block.events.events.push_back(valueEvent(id * 10, id, stepped ? 1.0 : 0.3));
    if (!stepped) block.events.events.push_back(valueEvent(id * 10 + 5, id, 0.2, clap::kEventParamMod));
  }
  block.events.events.push_back(gestureEvent(300, kParamBend, true));
  block.events.events.push_back(valueEvent(300, kParamMaterialPreset, 3.0));
  block.events.events.push_back(gestureEvent(400, kParamBend, false));
  block.outEvents.events.reserve(4096);
  // Not counted: the first block may touch pages of the engine for the first time.
  if (plugin->process(plugin, &block.process) != clap::kProcessContinue) return -1;
  allocatorCalls.store(0);
  counting.store(true);
  for (int k = 0; k < 8; ++k) {
    plugin->process(plugin, &block.process);
    block.outEvents.events.clear();
  }
  counting.store(false);
  return allocatorCalls.load();
}

TEST_F(ClapAllocationTest, ProcessAllocatesNothing) {
  if (!PLOMIR_COUNTS_ALLOCATIONS) GTEST_SKIP() << "the sanitizer owns the allocator";
  activate();
  EXPECT_EQ(allocationsWhileProcessing<float>(plugin), 0);
  EXPECT_EQ(allocationsWhileProcessing<double>(plugin), 0);
  // A flush while active and not processing is audio-thread work as well; the
  // pick in it calls the host back, which here records nothing.
  plugin->stopProcessing(plugin);
  static std::atomic<int> callbacks{0};
  host.host.requestCallback = [](const clap::Host*) { callbacks.fetch_add(1); };
  InputList in;
  in.events.push_back(valueEvent(0, kParamMaterialPreset, 6.0));
  in.events.push_back(valueEvent(0, kParamMix, 0.5));
  OutputList out;
  out.events.reserve(256);
  allocatorCalls.store(0);
  counting.store(true);
  params->flush(plugin, &in.list, &out.list);
  counting.store(false);
  EXPECT_EQ(allocatorCalls.load(), 0);
  EXPECT_EQ(callbacks.load(), 1);
}

}  // namespace
}  // namespace plomir::test

// Nothing on the audio path allocates: this binary interposes the C
// allocator (which operator new also ends in) and counts every call made
// while process runs in the loaded bundle.

#include "tests/processor/processor_host.h"
#include "tests/support/allocation_counter.h"

namespace plomir::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

using ProcessAllocationTest = ProcessorHost;

// Automation on all twenty parameters, ramps and switches, plus the meters.
void fillAutomation(ParamChanges& changes, int32 frames) {
  for (ParamID id = 0; id < 20; ++id) {
    if (id >= kParamHoldShape && id <= kParamMaterialPreset) {
      changes.add(id, {{frames / 2, 0.0}});
    } else {
      changes.add(id, {{frames / 3, 0.2}, {frames - 1, 0.6}});
    }
  }
}

// With silent set, digital silence, every other block behind silence flags:
// a processor that has played nothing yet is at rest, and its frames rest.
template <typename Sample>
long allocationsWhileProcessing(IAudioProcessor* audio, int32 frames, bool silent = false) {
  AudioBlock<Sample> block(frames);
  for (int32 i = 0; i < frames; ++i) {
    block.in[0][i] = block.in[1][i] = Sample(!silent && i % 50 == 0 ? 0.5 : 0.0);
  }
  ParamChanges changes;
  fillAutomation(changes, frames);
  ParamChanges meters;
  block.data.inputParameterChanges = &changes;
  block.data.outputParameterChanges = &meters;
  // Not counted: the first block may touch pages of the engine for the first time.
  if (audio->process(block.data) != kResultOk) return -1;
  meters.clear();

  allocatorCalls.store(0);
  counting.store(true);
  for (int k = 0; k < 8; ++k) {
    if (silent) block.inBus.silenceFlags = (k % 2 == 0) ? 3u : 0u;
    audio->process(block.data);
    block.data.numSamples = 0;
    audio->process(block.data);  // a flush
    block.data.numSamples = frames;
    meters.clear();
  }
  counting.store(false);
  return allocatorCalls.load();
}

TEST_F(ProcessAllocationTest, ProcessAllocatesNothing32) {
  if (!PLOMIR_COUNTS_ALLOCATIONS) GTEST_SKIP() << "the sanitizer owns the allocator";
  start(kSample32, SpeakerArr::kStereo, 512);
  EXPECT_EQ(allocationsWhileProcessing<float>(audio, 512), 0);
}

TEST_F(ProcessAllocationTest, ProcessAllocatesNothing64Mono) {
  if (!PLOMIR_COUNTS_ALLOCATIONS) GTEST_SKIP() << "the sanitizer owns the allocator";
  start(kSample64, SpeakerArr::kMono, 512);
  EXPECT_EQ(allocationsWhileProcessing<double>(audio, 512), 0);
}

TEST_F(ProcessAllocationTest, RestingProcessAllocatesNothing) {
  if (!PLOMIR_COUNTS_ALLOCATIONS) GTEST_SKIP() << "the sanitizer owns the allocator";
  start(kSample32, SpeakerArr::kStereo, 512);
  EXPECT_EQ(allocationsWhileProcessing<float>(audio, 512, true), 0);
}

TEST_F(ProcessAllocationTest, RestingProcessAllocatesNothing64Mono) {
  if (!PLOMIR_COUNTS_ALLOCATIONS) GTEST_SKIP() << "the sanitizer owns the allocator";
  start(kSample64, SpeakerArr::kMono, 512);
  EXPECT_EQ(allocationsWhileProcessing<double>(audio, 512, true), 0);
}

// The counter itself works: a setup call that creates the engine is seen.
TEST_F(ProcessAllocationTest, CounterSeesTheEngineAllocation) {
  if (!PLOMIR_COUNTS_ALLOCATIONS) GTEST_SKIP() << "the sanitizer owns the allocator";
  ASSERT_EQ(component->initialize(&context), kResultOk);
  allocatorCalls.store(0);
  counting.store(true);
  const tresult result = component->setActive(true);
  counting.store(false);
  ASSERT_EQ(result, kResultOk);
  EXPECT_GE(allocatorCalls.load(), 1);
}

}  // namespace
}  // namespace plomir::test

/*
 * Checks the process call at its edges: events must act on their exact frame, unusable buffers
 * must be refused whole, and faulty event lists must not stop a block. Exactness is tested by
 * running the same audio through two instances, once in one block and once cut at the event
 * frames, and comparing the bits. For refusals the tests rely on ClapBlock filling its output with
 * -7.0 beforehand, so an untouched output can be told from a processed one.
 */
#include <bit>
#include <cstdint>
#include <vector>

#include "params/param_table.h"
#include "tests/clap/clap_host.h"

namespace plomir::test {
namespace {

// Stays null unless a test creates a second instance. That instance uses the same factory and host
// as the first, so TearDown releases it before the base class cleans up, also when an assertion
// ended the test early.
class ClapProcess : public ClapInstance {
 protected:
  const clap::Plugin* second = nullptr;
  void TearDown() override {
    if (second) {
      second->deactivate(second);
      second->destroy(second);
    }
    ClapInstance::TearDown();
  }
};

// Writes a repeating ramp that depends only on i + offset, so a block starting at frame 40 gets
// the same samples as frames 40 onward of one long block. Position 0 gives -1.0 and position 96
// about 0.98, then it wraps. The channels differ in level and sign, so swapped channels would be
// noticed.
template <typename Sample>
void fillRamp(ClapBlock<Sample>& b, uint32_t offset) {
  for (size_t i = 0; i < b.in[0].size(); ++i) {
    const double x = double((i + offset) % 97) / 48.5 - 1.0;
    b.in[0][i] = static_cast<Sample>(0.7 * x);
    b.in[1][i] = static_cast<Sample>(-0.4 * x);
  }
}

TEST_F(ClapProcess, EventsTakeEffectAtTheirFrames) {
  // One block with changes at frames 40 and 77 against the same audio cut into
  // blocks at those frames, each change at its block's first frame: the output
  // is the same to the bit, and gesture events change nothing.
  activate();
  second = factory->createPlugin(factory, &host.host, "com.plomir-audio.plomir");
  ASSERT_TRUE(second->init(second));
  ASSERT_TRUE(second->activate(second, 48000.0, 1, 512));
  ASSERT_TRUE(second->startProcessing(second));

  ClapBlock<float> whole(120);
  fillRamp(whole, 0);
  // The gestures appear only in this run. If they had any effect on the sound, the comparison with
  // the pieces would fail.
  whole.events.events.push_back(gestureEvent(40, kParamBend, true));
  whole.events.events.push_back(valueEvent(40, kParamBend, 0.9));
  whole.events.events.push_back(valueEvent(40, kParamBypass, 1.0));
  whole.events.events.push_back(valueEvent(77, kParamOutput, 0.2));
  whole.events.events.push_back(gestureEvent(77, kParamBend, false));
  ASSERT_EQ(plugin->process(plugin, &whole.process), clap::kProcessContinue);

  std::vector<float> pieces[2];
  // Neighbouring entries bound a piece, giving lengths of 40, 37 and 43 frames, 120 in total.
  const uint32_t cuts[] = {0, 40, 77, 120};
  for (int k = 0; k < 3; ++k) {
    ClapBlock<float> b(cuts[k + 1] - cuts[k]);
    fillRamp(b, cuts[k]);
    if (k == 1) {
      b.events.events.push_back(valueEvent(0, kParamBend, 0.9));
      b.events.events.push_back(valueEvent(0, kParamBypass, 1.0));
    }
    if (k == 2) b.events.events.push_back(valueEvent(0, kParamOutput, 0.2));
    ASSERT_EQ(second->process(second, &b.process), clap::kProcessContinue);
    for (int ch = 0; ch < 2; ++ch) pieces[ch].insert(pieces[ch].end(), b.out[ch].begin(), b.out[ch].end());
  }
  for (int ch = 0; ch < 2; ++ch)
    for (uint32_t i = 0; i < 120; ++i)
      ASSERT_EQ(std::bit_cast<uint32_t>(whole.out[ch][i]), std::bit_cast<uint32_t>(pieces[ch][i])) << ch << " " << i;
  EXPECT_EQ(value(kParamOutput), 0.2);
  // Only the meters come out, both on the last frame of the block, which is 119 for 120 frames.
  ASSERT_EQ(whole.outEvents.events.size(), 2u);
  EXPECT_EQ(whole.outEvents.value(0).header.time, 119u);
  EXPECT_EQ(whole.outEvents.value(1).header.time, 119u);
}

TEST_F(ClapProcess, BuffersAHostMustNotHandOver) {
  // The limit equals the block size used below, so each block would be accepted if it were not
  // spoiled.
  activate(48000.0, 256);
  struct Case {
    const char* what;
    void (*spoil)(ClapBlock<float>&);
  };
  const Case cases[] = {
      {"more frames than activated", [](ClapBlock<float>& b) { b.process.framesCount = 257; }},
      {"three channels", [](ClapBlock<float>& b) { b.outBuffer.channelCount = 3; }},
      {"two input ports", [](ClapBlock<float>& b) { b.process.audioInputsCount = 2; }},
      {"outputs counted, none given", [](ClapBlock<float>& b) { b.process.audioOutputs = nullptr; }},
      {"input 64-bit, output 32-bit", [](ClapBlock<float>& b) {
         // The pointer still refers to floats, so the mismatch has to be found before a sample is
         // read through it.
         b.inBuffer.data64 = reinterpret_cast<double**>(b.inBuffer.data32);
         b.inBuffer.data32 = nullptr;
       }},
  };
  for (const Case& c : cases) {
    // A new block for each case keeps the faults apart.
    ClapBlock<float> b(256);
    c.spoil(b);
    EXPECT_EQ(plugin->process(plugin, &b.process), clap::kProcessError) << c.what;
    // A refused block leaves the output at its fill value and reports no meters.
    EXPECT_EQ(b.out[0][0], -7.0f) << c.what;
    EXPECT_TRUE(b.outEvents.events.empty()) << c.what;
  }
  EXPECT_EQ(plugin->process(plugin, nullptr), clap::kProcessError);
  // No events list at all, and no output list: still a block.
  ClapBlock<float> b(256);
  b.process.inEvents = nullptr;
  b.process.outEvents = nullptr;
  EXPECT_EQ(plugin->process(plugin, &b.process), clap::kProcessContinue);
  EXPECT_NE(b.out[0][0], -7.0f);
}

TEST_F(ClapProcess, EventListsThatLie) {
  activate();
  ClapBlock<float> b(64);
  // A short event, a foreign event space and an unknown type are passed over.
  StoredEvent shortEvent = valueEvent(0, kParamBend, 0.0);
  // Only the size in the header is changed. This event and the next two all carry Bend 0.0, so
  // accepting one of them would move Bend away from the preset.
  reinterpret_cast<clap::EventHeader*>(shortEvent.bytes)->size = 40;
  StoredEvent foreign = valueEvent(0, kParamBend, 0.0);
  reinterpret_cast<clap::EventHeader*>(foreign.bytes)->spaceId = 7;
  StoredEvent unknown = valueEvent(0, kParamBend, 0.0, 99);
  // The last event is valid in form, but its frame lies far beyond the 64 of the block, so Mix
  // must keep its value.
  b.events.events = {shortEvent, foreign, unknown, valueEvent(0xFFFFFFFFu, kParamMix, 0.0)};
  ASSERT_EQ(plugin->process(plugin, &b.process), clap::kProcessContinue);
  EXPECT_EQ(value(kParamBend), kMaterialPresets[0].values[kParamBend]);
  EXPECT_EQ(value(kParamMix), kMaterialPresets[0].values[kParamMix]) << "a frame past the block";
  // A size far beyond what the list holds: every missing event reads as null.
  InputList lying;
  // Copies the table but keeps its link to the empty list, so only the count is wrong. The block
  // still has to finish normally, although the count promises over four billion events.
  clap::InputEvents list = lying.list;
  list.size = [](const clap::InputEvents*) { return 0xFFFFFFFFu; };
  ClapBlock<float> c(64);
  c.process.inEvents = &list;
  EXPECT_EQ(plugin->process(plugin, &c.process), clap::kProcessContinue);
}

}  // namespace
}  // namespace plomir::test

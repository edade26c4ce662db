/*
 * Drives one processor object through the interfaces a host sees and checks its return codes, its
 * reference counts and what it remembers between calls. The tests start from a component that is
 * not yet initialized, with `component` and `audio` as two counted references to the same object.
 * Those that reach audio follow the host's order: initialize, setupProcessing, setActive(true),
 * setProcessing(true), process; others break that order on purpose to see the call refused.
 * Refusals are checked twice where it matters, by the result code and by a value that must have
 * stayed as it was. The contexts and peers count references from 1, so a return to 1 shows that
 * the processor let go.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "tests/processor/initialize_contexts.h"
#include "tests/processor/processor_host.h"

namespace plomir::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

using ComponentTest = ProcessorHost;

// Narrows a UTF-16 name to plain chars for comparison. It stops at the first zero or after 128
// units, so an unterminated name cannot run past the array; only ASCII text survives the cast
// unchanged.
std::string text(const String128 s) {
  std::string out;
  for (int k = 0; k < 128 && s[k]; ++k) out.push_back(static_cast<char>(s[k]));
  return out;
}

TEST_F(ComponentTest, QueryInterfaceAnswersThroughEveryTable) {
  // Starts as a non-null pointer, so the null check below proves that a refused query clears the
  // caller's pointer.
  void* out = &out;
  EXPECT_EQ(component->queryInterface(IEditController_iid, &out), kNoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(component->queryInterface(FUnknown_iid, nullptr), kInvalidArgument);
  // Reaching FUnknown from the second table yields the first one.
  ASSERT_EQ(audio->queryInterface(FUnknown_iid, &out), kResultOk);
  // COM identity: asking any interface for FUnknown has to give the same address, which is how a
  // host tells whether two pointers belong to one object.
  EXPECT_EQ(out, static_cast<void*>(component));
  // Gives back the reference the query added; the two that remain are the fixture's `component`
  // and `audio`. The same count of 2 closes the next query.
  EXPECT_EQ(component->release(), 2u);
  ASSERT_EQ(audio->queryInterface(IProcessContextRequirements_iid, &out), kResultOk);
  auto* requirements = static_cast<IProcessContextRequirements*>(out);
  EXPECT_EQ(requirements->getProcessContextRequirements(), 0u);
  EXPECT_EQ(requirements->release(), 2u);
}

TEST_F(ComponentTest, FixedAnswers) {
  TUID cid;
  EXPECT_EQ(component->getControllerClassId(cid), kResultOk);
  EXPECT_EQ(std::memcmp(cid, kControllerClassId, 16), 0);
  EXPECT_EQ(component->getControllerClassId(nullptr), kInvalidArgument);
  for (int32 mode : {0, 1, 2}) EXPECT_EQ(component->setIoMode(mode), kResultOk);
  // One below and one above the accepted range of 0 to 2.
  for (int32 mode : {-1, 3}) EXPECT_EQ(component->setIoMode(mode), kInvalidArgument);
  EXPECT_EQ(audio->canProcessSampleSize(kSample32), kResultTrue);
  EXPECT_EQ(audio->canProcessSampleSize(kSample64), kResultTrue);
  EXPECT_EQ(audio->canProcessSampleSize(2), kResultFalse);
  EXPECT_EQ(audio->getLatencySamples(), 0u);
  // 15 seconds at 48000 Hz (15 * 48000 = 720000), reported here before any set-up has been made.
  // SetupProcessingValidation sees the same 15 seconds at 44100 Hz.
  EXPECT_EQ(audio->getTailSamples(), 720000u);
}

TEST_F(ComponentTest, BusCountsAndInfo) {
  EXPECT_EQ(component->getBusCount(kAudio, kInput), 1);
  EXPECT_EQ(component->getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(component->getBusCount(kEvent, kInput), 0);
  // Directions are 0 and 1, so 2 is out of range; a count query answers 0 there, while getBusInfo
  // and activateBus return an error.
  EXPECT_EQ(component->getBusCount(kAudio, 2), 0);

  BusInfo info;
  // Fills the structure with a non-zero pattern, so a field the call leaves unwritten shows up as
  // 0xAB bytes and not as a plausible zero.
  std::memset(&info, 0xAB, sizeof info);
  ASSERT_EQ(component->getBusInfo(kAudio, kOutput, 0, info), kResultOk);
  EXPECT_EQ(info.mediaType, kAudio);
  EXPECT_EQ(info.direction, kOutput);
  EXPECT_EQ(info.channelCount, 2);
  EXPECT_EQ(text(info.name), "Output");
  EXPECT_EQ(info.name[6], 0);
  EXPECT_EQ(info.name[127], 0);  // the whole structure was cleared first
  EXPECT_EQ(info.busType, kMain);
  EXPECT_EQ(info.flags, 1u);
  ASSERT_EQ(component->getBusInfo(kAudio, kInput, 0, info), kResultOk);
  EXPECT_EQ(text(info.name), "Input");

  struct Refused {
    MediaType type;
    BusDirection dir;
    int32 index;
  };
  // Each entry has one thing wrong: an event bus, an index past the single bus, a direction above
  // or below the valid pair, or a negative index.
  for (const Refused& r : {Refused{kEvent, kInput, 0}, Refused{kAudio, kInput, 1}, Refused{kAudio, 2, 0},
                           Refused{kAudio, -1, 0}, Refused{kAudio, kOutput, -1}}) {
    std::memset(&info, 0xAB, sizeof info);
    EXPECT_EQ(component->getBusInfo(r.type, r.dir, r.index, info), kInvalidArgument);
    // The fill pattern read back as an int32: a refused query must not have written to the
    // caller's structure. The pattern is renewed on each pass, so one entry cannot hide a write
    // made by another.
    EXPECT_EQ(info.channelCount, static_cast<int32>(0xABABABAB));
    EXPECT_EQ(component->activateBus(r.type, r.dir, r.index, true), kInvalidArgument);
  }
}

TEST_F(ComponentTest, BusArrangements) {
  SpeakerArrangement stereo = SpeakerArr::kStereo;
  SpeakerArrangement mono = SpeakerArr::kMono;
  SpeakerArrangement surround = SpeakerArr::k51;
  // Two valid arrangements, so the cases with a count of 2 are refused for the number of buses and
  // not for reading past an array.
  SpeakerArrangement pair[2] = {SpeakerArr::kStereo, SpeakerArr::kStereo};

  // Mono is set first because the default is stereo: if a refused call below did change something,
  // the later check for mono would notice.
  EXPECT_EQ(audio->setBusArrangements(&mono, 1, &mono, 1), kResultOk);
  SpeakerArrangement arr = 0;
  EXPECT_EQ(audio->getBusArrangement(kInput, 0, arr), kResultOk);
  EXPECT_EQ(arr, SpeakerArr::kMono);
  BusInfo info{};
  ASSERT_EQ(component->getBusInfo(kAudio, kInput, 0, info), kResultOk);
  EXPECT_EQ(info.channelCount, 1);

  struct Refused {
    SpeakerArrangement* in;
    int32 numIns;
    SpeakerArrangement* out;
    int32 numOuts;
  };
  // In order: input and output that differ, two inputs, two outputs, a 5.1 layout, a null input
  // array, a null output array, and no buses at all. The layout is accepted only as one input and
  // one output that are both mono or both stereo.
  for (const Refused& r : {Refused{&stereo, 1, &mono, 1}, Refused{pair, 2, &stereo, 1}, Refused{&stereo, 1, pair, 2},
                           Refused{&surround, 1, &surround, 1}, Refused{nullptr, 1, &stereo, 1},
                           Refused{&stereo, 1, nullptr, 1}, Refused{&stereo, 0, &stereo, 0}}) {
    EXPECT_EQ(audio->setBusArrangements(r.in, r.numIns, r.out, r.numOuts), kResultFalse);
  }
  // Refused calls keep the mono arrangement.
  EXPECT_EQ(audio->getBusArrangement(kOutput, 0, arr), kResultOk);
  EXPECT_EQ(arr, SpeakerArr::kMono);
  EXPECT_EQ(audio->getBusArrangement(kOutput, 1, arr), kInvalidArgument);
  EXPECT_EQ(audio->getBusArrangement(2, 0, arr), kInvalidArgument);

  ASSERT_EQ(component->initialize(&context), kResultOk);
  ASSERT_EQ(component->setActive(true), kResultOk);
  // The same stereo request succeeds two lines later, so the refusal comes from the active state
  // alone. Channel counts may change only while the processor is inactive.
  EXPECT_EQ(audio->setBusArrangements(&stereo, 1, &stereo, 1), kResultFalse);
  ASSERT_EQ(component->setActive(false), kResultOk);
  EXPECT_EQ(audio->setBusArrangements(&stereo, 1, &stereo, 1), kResultOk);
  ASSERT_EQ(component->getBusInfo(kAudio, kOutput, 0, info), kResultOk);
  EXPECT_EQ(info.channelCount, 2);
}

TEST_F(ComponentTest, RoutingInfo) {
  struct Case {
    RoutingInfo in;
    tresult result;
  };
  // Channel -1 stands for all channels of the bus. With the default stereo bus, 0 and 1 are valid
  // and 2 is the first one refused; bus 1 and the event type do not exist here.
  const Case cases[] = {
      {{kAudio, 0, -1}, kResultOk}, {{kAudio, 0, 0}, kResultOk},  {{kAudio, 0, 1}, kResultOk},
      {{kAudio, 0, 2}, kResultFalse}, {{kAudio, 0, -2}, kResultFalse}, {{kAudio, 1, 0}, kResultFalse},
      {{kEvent, 0, 0}, kResultFalse},
  };
  for (const Case& c : cases) {
    RoutingInfo in = c.in;
    // 7 matches no input in the table, so it shows whether the output was filled in or left alone.
    RoutingInfo out{7, 7, 7};
    EXPECT_EQ(component->getRoutingInfo(in, out), c.result) << c.in.busIndex << " " << c.in.channel;
    if (c.result == kResultOk) {
      EXPECT_EQ(out.mediaType, c.in.mediaType);
      EXPECT_EQ(out.busIndex, c.in.busIndex);
      EXPECT_EQ(out.channel, c.in.channel);
    } else {
      EXPECT_EQ(out.channel, 7);
    }
  }
  SpeakerArrangement mono = SpeakerArr::kMono;
  ASSERT_EQ(audio->setBusArrangements(&mono, 1, &mono, 1), kResultOk);
  // Channel 1 was accepted on the stereo bus above; after the switch to mono only channel 0 is
  // left, so the limit follows the current arrangement.
  RoutingInfo in{kAudio, 0, 1};
  RoutingInfo out{};
  EXPECT_EQ(component->getRoutingInfo(in, out), kResultFalse);
}

TEST_F(ComponentTest, InitializeAndTerminate) {
  HostContext other;
  EXPECT_EQ(component->setActive(true), kResultFalse);  // not initialized
  ASSERT_EQ(component->initialize(&context), kResultOk);
  // The test's own reference plus the one initialize took; terminate has to give it back.
  EXPECT_EQ(context.refs, 2);
  // A second initialize is refused without taking a reference to the new context, so the first
  // context stays the one that terminate releases.
  EXPECT_EQ(component->initialize(&other), kResultFalse);
  EXPECT_EQ(other.refs, 1);
  EXPECT_EQ(context.queries, 0);  // kept, never asked anything
  EXPECT_EQ(component->terminate(), kResultOk);
  EXPECT_EQ(context.refs, 1);
  // Repeating terminate is harmless: it reports success and does not release the context a second
  // time. The component can then start a new session with a different context.
  EXPECT_EQ(component->terminate(), kResultOk);
  ASSERT_EQ(component->initialize(&other), kResultOk);
  EXPECT_EQ(component->terminate(), kResultOk);
  EXPECT_EQ(other.refs, 1);
}

// A host may pass no context at all; the processor starts the same and holds
// nothing, and only the first initialize of a session counts.
TEST_F(ComponentTest, InitializeWithAnyContext) {
  checkInitializeContexts<IComponent>(factory, kProcessorClassId, IComponent_iid, [this](IComponent& fresh) {
    // Initialized in full: a set-up, activation and a block go through.
    void* out = nullptr;
    // The query adds a reference to the component under test, so the callback has to release it
    // before returning.
    ASSERT_EQ(fresh.queryInterface(IAudioProcessor_iid, &out), kResultOk);
    auto* processor = static_cast<IAudioProcessor*>(out);
    ProcessSetup setup = makeSetup(48000.0, 64);
    EXPECT_EQ(processor->setupProcessing(setup), kResultOk);
    EXPECT_EQ(fresh.setActive(true), kResultOk);
    AudioBlock<float> block(64);
    EXPECT_EQ(processor->process(block.data), kResultOk);
    EXPECT_EQ(fresh.setActive(false), kResultOk);
    processor->release();
  });
}

// Both buses are active from initialize on, as their kDefaultActive flag
// says, so a host that never calls activateBus hears the plug-in; activateBus
// still turns each off and on again.
TEST_F(ComponentTest, BusesActiveUntilTheHostSaysOtherwise) {
  BusInfo info{};
  ASSERT_EQ(component->getBusInfo(kAudio, kInput, 0, info), kResultOk);
  EXPECT_EQ(info.flags, static_cast<uint32>(BusInfo::kDefaultActive));
  ASSERT_EQ(component->initialize(nullptr), kResultOk);
  ProcessSetup setup = makeSetup(48000.0, 64);
  ASSERT_EQ(audio->setupProcessing(setup), kResultOk);
  ASSERT_EQ(component->setActive(true), kResultOk);
  ASSERT_EQ(audio->setProcessing(true), kResultOk);

  // Each step: the buses to switch before the block, and whether sound comes out.
  struct Step {
    const char* what;
    int32 inputState;  // -1: no activateBus call
    int32 outputState;
    bool sound;
  };
  // The steps build on each other: a switch set in one step stays until a later step changes it.
  // "output off", for example, still has the input on from the step before, so reordering the rows
  // changes what they test.
  const Step steps[] = {
      {"no activateBus call", -1, -1, true},
      {"input off", 0, -1, false},
      {"input on again", 1, -1, true},
      {"output off", -1, 0, false},
      {"output on again", -1, 1, true},
      {"both off", 0, 0, false},
      {"both on", 1, 1, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Only 0 and 1 reach activateBus; -1 leaves the bus in whatever state the previous step gave
    // it.
    if (s.inputState >= 0) {
      ASSERT_EQ(component->activateBus(kAudio, kInput, 0, s.inputState), kResultOk);
    }
    if (s.outputState >= 0) {
      ASSERT_EQ(component->activateBus(kAudio, kOutput, 0, s.outputState), kResultOk);
    }
    // Settle the body first so the block under test starts from silence.
    ASSERT_EQ(audio->setProcessing(false), kResultOk);
    ASSERT_EQ(audio->setProcessing(true), kResultOk);
    AudioBlock<float> block(64);
    for (int ch = 0; ch < 2; ++ch) {
      for (float& v : block.in[ch]) v = 0.5f;
    }
    ASSERT_EQ(audio->process(block.data), kResultOk);
    // One bit per channel: a silent stereo block sets bits 0 and 1, which makes 3, and a block
    // with sound sets neither.
    EXPECT_EQ(block.outBus.silenceFlags, s.sound ? 0u : 3u);
    bool anySound = false;
    for (int ch = 0; ch < 2; ++ch) {
      // Compares with exact zero, so a switched-off bus has to give true silence and not just a
      // very quiet signal.
      for (float v : block.out[ch]) anySound = anySound || v != 0.0f;
    }
    EXPECT_EQ(anySound, s.sound);
  }
  // A new session starts with both buses active again.
  ASSERT_EQ(component->activateBus(kAudio, kOutput, 0, false), kResultOk);
  // The output is switched off just before the session ends, so sound in the next one can only
  // come from initialize restoring the default. setupProcessing is called again because terminate
  // also forgets the set-up.
  ASSERT_EQ(component->setActive(false), kResultOk);
  ASSERT_EQ(component->terminate(), kResultOk);
  ASSERT_EQ(component->initialize(nullptr), kResultOk);
  ASSERT_EQ(audio->setupProcessing(setup), kResultOk);
  ASSERT_EQ(component->setActive(true), kResultOk);
  ASSERT_EQ(audio->setProcessing(true), kResultOk);
  AudioBlock<float> block(64);
  for (float& v : block.in[0]) v = 0.5f;
  ASSERT_EQ(audio->process(block.data), kResultOk);
  EXPECT_EQ(block.outBus.silenceFlags, 0u);
}

TEST_F(ComponentTest, SetupProcessingValidation) {
  ProcessSetup setup = makeSetup();
  EXPECT_EQ(audio->setupProcessing(setup), kInvalidArgument);  // before initialize
  EXPECT_EQ(audio->setProcessing(true), kResultFalse);         // no engine yet
  ASSERT_EQ(component->initialize(&context), kResultOk);
  // initialize alone does not create the engine; a set-up or an activation does.
  EXPECT_EQ(audio->setProcessing(true), kResultFalse);

  struct Case {
    ProcessSetup setup;
    tresult result;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The rate limits are inclusive: 7999 and 192001 are refused, 8000 and 192000 accepted. NaN and
  // infinity are listed because a careless range comparison can let them through. The accepted
  // rows come last, and the final one, at 44100 Hz, decides the tail length checked after the
  // loop.
  const Case cases[] = {
      {makeSetup(7999.0), kInvalidArgument},
      {makeSetup(192001.0), kInvalidArgument},
      {makeSetup(nan), kInvalidArgument},
      {makeSetup(inf), kInvalidArgument},
      {makeSetup(-48000.0), kInvalidArgument},
      {makeSetup(48000.0, 0), kInvalidArgument},
      {makeSetup(48000.0, -5), kInvalidArgument},
      {makeSetup(48000.0, 512, kSample32, 3), kInvalidArgument},
      {makeSetup(48000.0, 512, kSample32, -1), kInvalidArgument},
      {makeSetup(48000.0, 512, 2), kInvalidArgument},
      {makeSetup(8000.0), kResultOk},
      {makeSetup(192000.0, 1, kSample64, kOffline), kResultOk},
      {makeSetup(44100.0, 512, kSample32, kPrefetch), kResultOk},
  };
  for (const Case& c : cases) {
    // setupProcessing takes a non-const reference, so the const table entry needs a copy.
    ProcessSetup s = c.setup;
    EXPECT_EQ(audio->setupProcessing(s), c.result) << c.setup.sampleRate << " " << c.setup.maxSamplesPerBlock;
  }
  // The last accepted setup is in force; refused ones changed nothing.
  EXPECT_EQ(audio->getTailSamples(), 661500u);
  // The refused rows of the table ran before any accepted one, so this call is what shows that a
  // bad rate leaves an existing set-up in place: the tail stays at 15 * 44100 = 661500.
  ProcessSetup bad = makeSetup(7999.0);
  EXPECT_EQ(audio->setupProcessing(bad), kInvalidArgument);
  EXPECT_EQ(audio->getTailSamples(), 661500u);

  ASSERT_EQ(component->setActive(true), kResultOk);
  // This set-up is valid and is accepted once the processor is inactive again, so only the active
  // state stands in its way.
  EXPECT_EQ(audio->setupProcessing(setup), kInvalidArgument);  // while active
  EXPECT_EQ(audio->setProcessing(true), kResultOk);
  EXPECT_EQ(component->setActive(false), kResultOk);
  EXPECT_EQ(audio->setProcessing(false), kResultOk);  // the engine survives deactivation
  EXPECT_EQ(audio->setupProcessing(setup), kResultOk);
}

TEST_F(ComponentTest, ActivationCreatesTheEngineBeforeAnySetup) {
  ASSERT_EQ(component->initialize(&context), kResultOk);
  EXPECT_EQ(audio->setProcessing(true), kResultFalse);
  ASSERT_EQ(component->setActive(true), kResultOk);
  // No setupProcessing call came before this, so the engine must have been made by setActive.
  EXPECT_EQ(audio->setProcessing(true), kResultOk);
  // terminate frees the engine and forgets the setup.
  ASSERT_EQ(component->terminate(), kResultOk);
  EXPECT_EQ(audio->setProcessing(true), kResultFalse);
  AudioBlock<float> block(4);
  EXPECT_EQ(audio->process(block.data), kInvalidArgument);  // not initialized
  ASSERT_EQ(component->initialize(&context), kResultOk);
  // Initializing again does not bring back an engine or a set-up, so process still refuses the
  // block.
  EXPECT_EQ(audio->process(block.data), kInvalidArgument);  // no setup
}

TEST_F(ComponentTest, ConnectionPoint) {
  void* out = nullptr;
  ASSERT_EQ(component->queryInterface(IConnectionPoint_iid, &out), kResultOk);
  // A third reference to the component, next to `component` and `audio`; it has to be released by
  // hand at the end of the test.
  auto* own = static_cast<IConnectionPoint*>(out);
  ConnectionPeer peer;
  ConnectionPeer stranger;
  Message message;

  EXPECT_EQ(own->connect(nullptr), kInvalidArgument);
  // Connecting the processor to itself is refused as a bad argument, unlike a second peer, which
  // gets kResultFalse because the place is taken.
  EXPECT_EQ(own->connect(own), kInvalidArgument);
  EXPECT_EQ(own->disconnect(&peer), kResultFalse);  // no peer yet
  ASSERT_EQ(own->connect(&peer), kResultOk);
  EXPECT_EQ(peer.refs, 2);
  EXPECT_EQ(own->connect(&stranger), kResultFalse);
  EXPECT_EQ(stranger.refs, 1);
  EXPECT_EQ(own->disconnect(nullptr), kInvalidArgument);
  EXPECT_EQ(own->disconnect(&stranger), kResultFalse);
  EXPECT_EQ(own->notify(nullptr), kInvalidArgument);
  EXPECT_EQ(own->notify(&message), kResultFalse);
  // The message was turned down without being queried for any interface.
  EXPECT_EQ(message.queries, 0);
  EXPECT_EQ(own->disconnect(&peer), kResultOk);
  EXPECT_EQ(peer.refs, 1);

  // terminate drops the peer, so disconnecting afterwards finds none.
  ASSERT_EQ(own->connect(&peer), kResultOk);
  ASSERT_EQ(component->initialize(&context), kResultOk);
  ASSERT_EQ(component->terminate(), kResultOk);
  EXPECT_EQ(peer.refs, 1);
  EXPECT_EQ(own->disconnect(&peer), kResultFalse);

  // The last release drops a peer that is still connected.
  ASSERT_EQ(own->connect(&peer), kResultOk);
  // All three references go in turn, and only the last release may return 0. The fixture's
  // pointers are set to null along the way, so nothing reaches the destroyed object through them.
  own->release();
  audio->release();
  audio = nullptr;
  EXPECT_EQ(component->release(), 0u);
  component = nullptr;
  // The peer lives on the test's stack and outlasts the component, so its count can still be read
  // here to show that the destroyed component gave its reference back.
  EXPECT_EQ(peer.refs, 1);
}

}  // namespace
}  // namespace plomir::test

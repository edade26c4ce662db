/*
 * Drives the built module through its exported entry as a host would: entry init, factory lookup,
 * instance creation, activation, processing and teardown. The ClapEntry tests call init and deinit
 * themselves on the one module the whole program shares, so each passing run balances its own
 * inits and leaves nothing counted for the next test. The ClapActivation tests start from an
 * initialized but inactive instance made by ClapInstance, and change the host double's thread
 * answers to see which calls are taken or refused.
 */
#include <cmath>
#include <limits>
#include <string>

#include "module/version.h"
#include "tests/clap/clap_host.h"

namespace plomir::test {
namespace {

TEST(ClapEntry, DescriptorThroughTheFactory) {
  ClapModule& m = ClapModule::get();
  ASSERT_TRUE(m.loaded()) << m.library.error();
  const clap::PluginEntry* entry = m.entry;
  EXPECT_EQ(entry->clapVersion.major, 1u);
  EXPECT_EQ(entry->clapVersion.minor, 2u);
  ASSERT_TRUE(entry->init(PLOMIR_CLAP_PATH));
  // A factory id the module does not offer and a null id must both answer null, so that a host can
  // probe for factories.
  EXPECT_EQ(entry->getFactory("clap.preset-discovery-factory/0"), nullptr);
  EXPECT_EQ(entry->getFactory(nullptr), nullptr);
  const auto* factory = static_cast<const clap::PluginFactory*>(entry->getFactory("clap.plugin-factory"));
  ASSERT_NE(factory, nullptr);
  ASSERT_EQ(factory->getPluginCount(factory), 1u);
  // The count is 1, so index 0 is the only valid one and index 1 is the first past the end.
  EXPECT_EQ(factory->getPluginDescriptor(factory, 1), nullptr);
  const clap::PluginDescriptor* d = factory->getPluginDescriptor(factory, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->clapVersion.major, 1u);
  EXPECT_STREQ(d->id, "com.plomir-audio.plomir");
  EXPECT_STREQ(d->name, "PLOMIR");
  EXPECT_STREQ(d->vendor, "PLOMIR Audio");
  EXPECT_STREQ(d->version, PLOMIR_VERSION_TEXT);
  std::vector<std::string> features;
  // The feature list has no length; a null pointer ends it. Comparing whole vectors makes the
  // order and the number of entries part of the check.
  for (const char* const* f = d->features; *f; ++f) features.push_back(*f);
  EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "distortion", "stereo", "mono"}));
  entry->deinit();
}

TEST(ClapEntry, NestedInitsAndDeinits) {
  const clap::PluginEntry* entry = ClapModule::get().entry;
  ASSERT_NE(entry, nullptr);
  HostDouble host;
  // Two inits need two deinits before the module counts as uninitialized;
  // a deinit too many changes nothing.
  ASSERT_TRUE(entry->init(PLOMIR_CLAP_PATH));
  ASSERT_TRUE(entry->init(PLOMIR_CLAP_PATH));
  // The count goes from 2 to 1 here, so the factory lookup below must still succeed.
  entry->deinit();
  const auto* factory = static_cast<const clap::PluginFactory*>(entry->getFactory(clap::kPluginFactoryId));
  ASSERT_NE(factory, nullptr);
  // A deinit while an instance lives leaves the instance working to its end.
  const clap::Plugin* p = factory->createPlugin(factory, &host.host, "com.plomir-audio.plomir");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(host.calls.empty()) << "no host call from inside create_plugin";
  ASSERT_TRUE(p->init(p));
  // This takes the count from 1 to 0 while p is alive: new factory lookups fail, yet p must still
  // activate, process and be destroyed.
  entry->deinit();
  EXPECT_EQ(entry->getFactory(clap::kPluginFactoryId), nullptr);
  EXPECT_TRUE(p->activate(p, 48000.0, 1, 64));
  ClapBlock<float> block(64);
  EXPECT_TRUE(p->startProcessing(p));
  EXPECT_EQ(p->process(p, &block.process), clap::kProcessContinue);
  p->deactivate(p);
  p->destroy(p);
  // The third deinit for two inits. If it took the count to -1, the init below would only bring it
  // back to 0 and the last factory lookup would fail.
  entry->deinit();
  EXPECT_EQ(entry->getFactory(clap::kPluginFactoryId), nullptr);
  ASSERT_TRUE(entry->init(PLOMIR_CLAP_PATH));
  EXPECT_NE(entry->getFactory(clap::kPluginFactoryId), nullptr);
  entry->deinit();
}

TEST(ClapEntry, CreateRefusesWhatIsNotOurs) {
  const clap::PluginEntry* entry = ClapModule::get().entry;
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(entry->init(PLOMIR_CLAP_PATH));
  const auto* factory = static_cast<const clap::PluginFactory*>(entry->getFactory(clap::kPluginFactoryId));
  HostDouble host;
  // The id is the real one without its last letter, so a comparison that accepts a prefix would
  // fail here.
  EXPECT_EQ(factory->createPlugin(factory, &host.host, "com.plomir-audio.plomi"), nullptr);
  EXPECT_EQ(factory->createPlugin(factory, &host.host, nullptr), nullptr);
  EXPECT_EQ(factory->createPlugin(factory, nullptr, "com.plomir-audio.plomir"), nullptr);
  HostDouble old;
  // CLAP versions before 1.0.0 are not compatible with the stable interface, so a 0.26.0 host has
  // to be turned away at creation.
  old.host.clapVersion = clap::Version{0, 26, 0};
  EXPECT_EQ(factory->createPlugin(factory, &old.host, "com.plomir-audio.plomir"), nullptr);
  entry->deinit();
}

class ClapActivation : public ClapInstance {};

TEST_F(ClapActivation, RatesInsideTheRangeOnly) {
  struct Case {
    double rate;
    uint32_t minFrames, maxFrames;
    bool accepted;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Both ends of the range, 8000 and 192000, are accepted, and values 0.001 outside them are not.
  // NaN compares false with everything, so a test for "too low or too high" alone would let it
  // pass. The last row has a zero maximum, a minimum above the maximum, and 2^31 frames, one more
  // than a signed 32-bit integer holds.
  const Case cases[] = {
      {8000.0, 1, 512, true},       {192000.0, 1, 512, true},    {44100.0, 32, 32, true},
      {7999.999, 1, 512, false},    {192000.001, 1, 512, false}, {0.0, 1, 512, false},
      {-48000.0, 1, 512, false},    {nan, 1, 512, false},        {inf, 1, 512, false},
      {48000.0, 1, 0, false},       {48000.0, 64, 32, false},    {48000.0, 1, 0x80000000u, false},
  };
  for (const Case& c : cases) {
    const bool ok = plugin->activate(plugin, c.rate, c.minFrames, c.maxFrames);
    EXPECT_EQ(ok, c.accepted) << c.rate << " " << c.minFrames << ".." << c.maxFrames;
    // An accepted case must be undone before the next one, or the next activate would be refused
    // for being active already.
    if (ok) plugin->deactivate(plugin);
  }
  ASSERT_TRUE(plugin->activate(plugin, 96000.0, 1, 256));
  EXPECT_FALSE(plugin->activate(plugin, 48000.0, 1, 256)) << "already active";
  const auto* tail = pluginExtension<clap::PluginTail>(plugin, clap::kExtTail);
  const auto* latency = pluginExtension<clap::PluginLatency>(plugin, clap::kExtLatency);
  ASSERT_NE(tail, nullptr);
  ASSERT_NE(latency, nullptr);
  // The tail is counted in samples at the active rate: 15 seconds at 96000 are 1440000. Had the
  // refused second activate changed the rate to 48000, this would be 720000.
  EXPECT_EQ(tail->get(plugin), 96000u * 15u);
  EXPECT_EQ(latency->get(plugin), 0u);
  // The fixture's active flag is set only by its own activate helper, so a test that calls the
  // plug-in directly has to deactivate it before TearDown destroys it.
  plugin->deactivate(plugin);
}

TEST_F(ClapActivation, MainThreadCallsRefusedOffIt) {
  // audioThread is false by default, so the host now denies both threads, and activate and save
  // must refuse.
  host.mainThread = false;
  EXPECT_FALSE(plugin->activate(plugin, 48000.0, 1, 512));
  OutStream out;
  EXPECT_FALSE(state->save(plugin, &out.stream));
  host.mainThread = true;
  EXPECT_TRUE(plugin->activate(plugin, 48000.0, 1, 512));
  plugin->deactivate(plugin);
}

// Qtractor's thread check says "audio thread" to every caller while its
// engine processes, its main thread included.
TEST_F(ClapActivation, MainThreadCallsTakenWhileTheHostSaysItsEngineRuns) {
  host.mainThread = false;
  host.audioThread = true;
  ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 512));
  OutStream out;
  EXPECT_TRUE(state->save(plugin, &out.stream));
  // The size shows that a whole state reached the stream, not just that save answered true.
  EXPECT_EQ(out.bytes.size(), 260u);
  plugin->deactivate(plugin);
}

TEST_F(ClapActivation, PortsStereoOrMono) {
  const auto* ports = pluginExtension<clap::PluginAudioPorts>(plugin, clap::kExtAudioPorts);
  const auto* configs = pluginExtension<clap::PluginAudioPortsConfig>(plugin, clap::kExtAudioPortsConfig);
  ASSERT_NE(ports, nullptr);
  ASSERT_NE(configs, nullptr);
  for (bool input : {true, false}) {
    ASSERT_EQ(ports->count(plugin, input), 1u);
    clap::AudioPortInfo info{};
    EXPECT_FALSE(ports->get(plugin, 1, input, &info));
    ASSERT_TRUE(ports->get(plugin, 0, input, &info));
    EXPECT_EQ(info.id, 0u);
    EXPECT_STREQ(info.name, input ? "Input" : "Output");
    // The flags are compared whole, so an extra flag fails as well as a missing one.
    EXPECT_EQ(info.flags, clap::kAudioPortIsMain | clap::kAudioPortSupports64Bits |
                              clap::kAudioPortRequiresCommonSampleSize);
    EXPECT_EQ(info.channelCount, 2u);
    EXPECT_STREQ(info.portType, "stereo");
    // The pair names port 0 of the other direction, which tells the host it may pass one buffer
    // for both.
    EXPECT_EQ(info.inPlacePair, 0u);
  }
  ASSERT_EQ(configs->count(plugin), 2u);
  clap::AudioPortsConfig c{};
  ASSERT_TRUE(configs->get(plugin, 1, &c));
  EXPECT_EQ(c.id, 1u);
  EXPECT_STREQ(c.name, "Mono");
  EXPECT_EQ(c.mainInputChannelCount, 1u);
  EXPECT_STREQ(c.mainOutputPortType, "mono");
  EXPECT_FALSE(configs->get(plugin, 2, &c));
  EXPECT_FALSE(configs->select(plugin, 2));
  // get takes an index but select takes an id, so the id read from the configuration is used here.
  ASSERT_TRUE(configs->select(plugin, c.id));
  clap::AudioPortInfo info{};
  ASSERT_TRUE(ports->get(plugin, 0, false, &info));
  EXPECT_EQ(info.channelCount, 1u);
  EXPECT_STREQ(info.portType, "mono");
  ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 512));
  // Activation fixes the channel count, so a switch is refused until deactivate; the same call
  // succeeds two lines further on.
  EXPECT_FALSE(configs->select(plugin, 0)) << "the layout holds while active";
  plugin->deactivate(plugin);
  EXPECT_TRUE(configs->select(plugin, 0));
}

TEST_F(ClapActivation, UnknownExtensionsAndCallsWithoutInit) {
  EXPECT_EQ(plugin->getExtension(plugin, "clap.note-ports"), nullptr);
  EXPECT_EQ(plugin->getExtension(plugin, nullptr), nullptr);
  ClapBlock<float> block(16);
  EXPECT_EQ(plugin->process(plugin, &block.process), clap::kProcessError) << "not active";
  EXPECT_FALSE(plugin->startProcessing(plugin));
  // ClapBlock fills its outputs with -7, so finding that value shows that the refused process call
  // left the first sample alone.
  EXPECT_EQ(block.out[0][0], -7.0f);
}

}  // namespace
}  // namespace plomir::test

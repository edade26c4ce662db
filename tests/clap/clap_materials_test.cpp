/*
 * Drives a CLAP plug-in instance through the ways a host can reach its eight materials: a value
 * event in a processed block, a value event in a flush, preset discovery and preset load. What
 * comes back (output events, parameter values, saved state) is compared with kMaterialPresets or
 * with the preset files. The test host logs the plug-in's calls in host.calls, which keeps
 * growing, so a test compares the whole list or clears it before the next action. IndexerDouble
 * and ReceiverDouble play the host's side of discovery and record what the provider tells them.
 */
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "params/param_table.h"
#include "tests/clap/clap_host.h"

namespace plomir::test {
namespace {

class ClapMaterials : public ClapInstance {
 protected:
  // The values the output list reported, by id, in push order; -1 where none.
  std::vector<double> reported(const OutputList& out, uint32_t& time) {
    // Slots are for ids 0 to 19. The value -1.0 can mark an empty slot because parameter values
    // start at 0.0.
    std::vector<double> v(20, -1.0);
    for (size_t k = 0; k < out.events.size(); ++k) {
      const clap::EventParamValue& ev = out.value(k);
      // The meters are dropped here. Their events come at the end of the block, so they would
      // overwrite the time of the pick's events and index past the end of v.
      if (ev.paramId >= 20) continue;
      // When an id is reported twice the last event wins. If no event gets this far, time keeps
      // what the caller put in it.
      v[ev.paramId] = ev.value;
      time = ev.header.time;
    }
    return v;
  }
  // The test host only logs a callback request, so the test has to make the main-thread call
  // itself.
  void serveMainThread() { plugin->onMainThread(plugin); }
};

TEST_F(ClapMaterials, HostPickReportsTheValuesItBrings) {
  activate();
  ClapBlock<float> b(128);
  // Both events sit on frame 10 with the pick first, so the pick's own Bend value must not survive
  // the host's 0.125.
  b.events.events.push_back(valueEvent(10, kParamMaterialPreset, 4.0));
  b.events.events.push_back(valueEvent(10, kParamBend, 0.125));  // the host's own value wins
  ASSERT_EQ(plugin->process(plugin, &b.process), clap::kProcessContinue);
  uint32_t time = 0;
  const std::vector<double> v = reported(b.outEvents, time);
  EXPECT_EQ(time, 10u);
  const MaterialPreset& m = kMaterialPresets[4];
  for (uint32_t id = 0; id < 20; ++id) {
    SCOPED_TRACE(id);
    // A report is due only where material 4 differs from material 0, which a new instance starts
    // with. Mix and Output are not part of a pick, and the host already knows Bend and the
    // material because it sent them.
    const bool changed = id != kParamMix && id != kParamOutput && id != kParamBend && id != kParamMaterialPreset &&
                         m.values[id] != kMaterialPresets[0].values[id];
    // The presets hold normalized values while CLAP counts whole steps, so a stored 1.0 on a
    // parameter with 7 steps is reported as 7.0. Continuous values go out as stored.
    EXPECT_EQ(v[id], changed ? (kParamTable[id].stepCount ? m.values[id] * kParamTable[id].stepCount : m.values[id])
                             : -1.0);
  }
  // Output events in time order: the pick's values, then the meters at the end.
  ASSERT_GE(b.outEvents.events.size(), 2u);
  // Equal times are allowed, since the values of one pick share a frame.
  for (size_t k = 1; k < b.outEvents.events.size(); ++k)
    EXPECT_LE(b.outEvents.value(k - 1).header.time, b.outEvents.value(k).header.time);
  EXPECT_EQ(b.outEvents.value(b.outEvents.events.size() - 1).paramId, uint32_t(kParamStrain));
  EXPECT_EQ(value(kParamBend), 0.125);
  EXPECT_EQ(value(kParamHardness), m.values[kParamHardness]);
  // Processing only asks for a main-thread callback. The rescan itself must wait until
  // onMainThread runs.
  EXPECT_EQ(host.calls, std::vector<std::string>{"request_callback"});
  serveMainThread();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"request_callback", "params.rescan 1"}));
  // The request was used up by the first call, so a second one adds nothing to the log.
  serveMainThread();
  EXPECT_EQ(host.calls.size(), 2u) << "one rescan per pick";

  // The material already selected is no new pick: nothing is reported.
  ClapBlock<float> again(128);
  again.events.events.push_back(valueEvent(0, kParamMaterialPreset, 4.0));
  // Fractions of a step are cut off, so 4.9 is material 4 again and does not count as a change.
  again.events.events.push_back(valueEvent(64, kParamMaterialPreset, 4.9));
  ASSERT_EQ(plugin->process(plugin, &again.process), clap::kProcessContinue);
  EXPECT_EQ(again.outEvents.events.size(), 2u) << "the meters only";
  EXPECT_EQ(value(kParamBend), 0.125);
  EXPECT_EQ(host.calls.size(), 2u);
}

// The instance is not activated here, so the flush alone has to apply the pick, report its values
// and ask for the callback.
TEST_F(ClapMaterials, PickThroughAFlush) {
  InputList in;
  OutputList out;
  in.events.push_back(valueEvent(0, kParamMaterialPreset, 1.0));
  params->flush(plugin, &in.list, &out.list);
  // The start value 99 shows whether anything was reported: it turns to 0 only if reported() kept
  // an event.
  uint32_t time = 99;
  const std::vector<double> v = reported(out, time);
  EXPECT_EQ(time, 0u);
  EXPECT_EQ(v[kParamHardness], kMaterialPresets[1].values[kParamHardness]);
  EXPECT_EQ(v[kParamMix], -1.0);
  EXPECT_EQ(value(kParamMaterialPreset), 1.0);
  EXPECT_EQ(host.calls, std::vector<std::string>{"request_callback"});
}

// Records the locations a provider declares and accepts everything else. The callbacks are plain
// function pointers and cannot capture, so they find the object through indexerData. That pointer
// is set to this in the constructor, so the object must not be copied or moved.
struct IndexerDouble {
  clap::PresetIndexer indexer{};
  std::vector<clap::PresetLocation> locations;
  IndexerDouble() {
    indexer.clapVersion = clap::kVersion;
    indexer.name = "test indexer";
    indexer.indexerData = this;
    indexer.declareFiletype = [](const clap::PresetIndexer*, const clap::PresetFiletype*) { return true; };
    indexer.declareLocation = [](const clap::PresetIndexer* i, const clap::PresetLocation* l) {
      // Copies the struct but not what its pointers refer to. Strings in it remain the provider's.
      static_cast<IndexerDouble*>(i->indexerData)->locations.push_back(*l);
      return true;
    };
    indexer.declareSoundpack = [](const clap::PresetIndexer*, const clap::PresetSoundpack*) { return true; };
    indexer.getExtension = [](const clap::PresetIndexer*, const char*) -> const void* { return nullptr; };
  }
};

// Turns the metadata callbacks into lines of text in call order, so one comparison covers calls,
// arguments and sequence. Soundpack, description, timestamps, features and extra info are accepted
// without a line, which leaves the provider free to send them or not. As with the indexer,
// receiverData points back at this object, so it has to stay where it was built.
struct ReceiverDouble {
  clap::PresetMetadataReceiver receiver{};
  std::vector<std::string> log;
  ReceiverDouble() {
    receiver.receiverData = this;
    // Errors go into the same log, so an unexpected one makes the comparison with the expected
    // lines fail.
    receiver.onError = [](const clap::PresetMetadataReceiver* r, int32_t, const char* m) { self(r)->log.push_back(std::string("error ") + m); };
    receiver.beginPreset = [](const clap::PresetMetadataReceiver* r, const char* name, const char* key) {
      self(r)->log.push_back(std::string("preset ") + name + " key " + key);
      return true;
    };
    receiver.addPluginId = [](const clap::PresetMetadataReceiver* r, const clap::UniversalPluginId* id) {
      self(r)->log.push_back(std::string("plugin ") + id->abi + " " + id->id);
    };
    receiver.setSoundpackId = [](const clap::PresetMetadataReceiver*, const char*) {};
    receiver.setFlags = [](const clap::PresetMetadataReceiver* r, uint32_t f) { self(r)->log.push_back("flags " + std::to_string(f)); };
    receiver.addCreator = [](const clap::PresetMetadataReceiver* r, const char* c) { self(r)->log.push_back(std::string("creator ") + c); };
    receiver.setDescription = [](const clap::PresetMetadataReceiver*, const char*) {};
    receiver.setTimestamps = [](const clap::PresetMetadataReceiver*, clap::Timestamp, clap::Timestamp) {};
    receiver.addFeature = [](const clap::PresetMetadataReceiver*, const char*) {};
    receiver.addExtraInfo = [](const clap::PresetMetadataReceiver*, const char*, const char*) {};
  }
  static ReceiverDouble* self(const clap::PresetMetadataReceiver* r) { return static_cast<ReceiverDouble*>(r->receiverData); }
};

TEST_F(ClapMaterials, DiscoveryListsTheEightMaterials) {
  // Hosts may ask for the factory under the final id or the draft one, and both must lead to a
  // working provider.
  for (const char* id : {"clap.preset-discovery-factory/2", "clap.preset-discovery-factory/draft-2"}) {
    const auto* f = static_cast<const clap::PresetDiscoveryFactory*>(entry->getFactory(id));
    ASSERT_NE(f, nullptr) << id;
    ASSERT_EQ(f->count(f), 1u);
    // The only valid index is 0; an index equal to the count gives null.
    EXPECT_EQ(f->getDescriptor(f, 1), nullptr);
    const clap::PresetProviderDescriptor* d = f->getDescriptor(f, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->id, "com.plomir-audio.plomir.materials");
    IndexerDouble indexer;
    // This is the plug-in's id, not the provider's, so no provider may be created for it.
    EXPECT_EQ(f->create(f, &indexer.indexer, "com.plomir-audio.plomir"), nullptr);
    const clap::PresetProvider* p = f->create(f, &indexer.indexer, d->id);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(indexer.locations.empty()) << "nothing declared before init";
    ASSERT_TRUE(p->init(p));
    ASSERT_EQ(indexer.locations.size(), 1u);
    EXPECT_EQ(indexer.locations[0].kind, uint32_t(clap::kPresetLocationPlugin));
    EXPECT_EQ(indexer.locations[0].location, nullptr);
    EXPECT_EQ(indexer.locations[0].flags, uint32_t(clap::kPresetIsFactoryContent));
    ReceiverDouble r;
    // The refused kind must leave the log empty too: the same receiver is used for the next call
    // and its log is compared as a whole.
    EXPECT_FALSE(p->getMetadata(p, clap::kPresetLocationFile, "/tmp", &r.receiver));
    ASSERT_TRUE(p->getMetadata(p, clap::kPresetLocationPlugin, nullptr, &r.receiver));
    std::vector<std::string> expected;
    for (int k = 0; k < 8; ++k) {
      // The key is the material's index in decimal, the same key that preset load takes.
      expected.push_back(std::string("preset ") + kMaterialPresets[k].name + " key " + std::to_string(k));
      expected.push_back("plugin clap com.plomir-audio.plomir");
      expected.push_back("flags 1");
      expected.push_back("creator PLOMIR Audio");
    }
    EXPECT_EQ(r.log, expected);
    // Destroyed while the indexer it was created with is still in scope.
    p->destroy(p);
  }
}

// The state chunk a factory preset file holds, found by its magic.
std::vector<uint8_t> chunkInPresetFile(const std::string& name) {
  std::ifstream f(std::string(PLOMIR_PRESET_FILES) + "/" + name + ".vstpreset", std::ios::binary);
  // The extra parentheses around the first iterator keep this line from being read as a function
  // declaration. A file that does not open yields no bytes.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const std::string magic = "PLOMIR01";
  auto at = std::search(bytes.begin(), bytes.end(), magic.begin(), magic.end());
  // Covers two cases: without the magic, at equals end and the distance is 0; in a file cut short,
  // fewer than 260 bytes follow. Either way the result is empty.
  if (bytes.end() - at < 260) return {};
  // The magic is the start of the chunk, so it is included in the 260 bytes.
  return std::vector<uint8_t>(at, at + 260);
}

TEST_F(ClapMaterials, PresetLoadGivesTheFactoryPresetsState) {
  const auto* load = pluginExtension<clap::PluginPresetLoad>(plugin, clap::kExtPresetLoad);
  ASSERT_NE(load, nullptr);
  // The older id must return the very same table.
  EXPECT_EQ(pluginExtension<clap::PluginPresetLoad>(plugin, clap::kExtPresetLoadCompat), load);
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(kMaterialPresets[k].name);
    const std::vector<uint8_t> chunk = chunkInPresetFile(kMaterialPresets[k].name);
#ifdef _WIN32
    // A Windows build writes no preset files; the native build's test compares them.
    if (chunk.empty()) GTEST_SKIP() << "no preset files in this build";
#endif
    ASSERT_EQ(chunk.size(), 260u);
    host.calls.clear();
    ASSERT_TRUE(load->fromLocation(plugin, clap::kPresetLocationPlugin, nullptr, std::to_string(k).c_str()));
    // All materials are loaded into one instance, so anything left over from the previous load
    // would show up as a differing byte.
    EXPECT_EQ(saved(), chunk);
    // Unlike a pick in a block, a load calls the host directly and needs no callback request
    // first.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"params.rescan 1", "preset_load.loaded 1 " + std::to_string(k)}));
  }
  // Taken after material 7 was loaded. Each refused load below must leave these bytes as they are.
  const std::vector<uint8_t> before = saved();
  struct Bad {
    uint32_t kind;
    const char* location;
    const char* key;
  };
  // Key "8" is one past the last material. "01" would be 1 if read as a number, but a key must be
  // spelled exactly as discovery gave it.
  const Bad bad[] = {{clap::kPresetLocationPlugin, nullptr, "8"}, {clap::kPresetLocationPlugin, nullptr, nullptr},
                     {clap::kPresetLocationFile, "/tmp/x", "1"}, {clap::kPresetLocationPlugin, nullptr, "01"}};
  for (const Bad& b : bad) {
    host.calls.clear();
    EXPECT_FALSE(load->fromLocation(plugin, b.kind, b.location, b.key));
    ASSERT_EQ(host.calls.size(), 1u);
    // rfind with position 0 tests for a prefix, so the rest of the message is left open.
    EXPECT_EQ(host.calls[0].rfind("preset_load.on_error", 0), 0u);
    EXPECT_EQ(saved(), before);
  }
}

}  // namespace
}  // namespace plomir::test

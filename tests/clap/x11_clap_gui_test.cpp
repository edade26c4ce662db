#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/draw/editor_frame.h"
#include "editor/draw/knob.h"
#include "params/param_table.h"
#include "params/state_chunk.h"
#include "tests/clap/clap_host.h"
#include "tests/editor/platform/x11_test_display.h"

namespace plomir::test {
namespace {

// The editor in a real X11 window of a test host, served as a CLAP host
// serves it: the host's timer and the window's descriptor, nothing of its own.
class X11ClapGuiTest : public ClapInstance {
 protected:
  void SetUp() override {
    if (!display.open()) GTEST_SKIP() << "needs PLOMIR_X11_TESTS=1 and a virtual X display with XTest";
    ClapInstance::SetUp();
    gui = pluginExtension<clap::PluginGui>(plugin, clap::kExtGui);
    timers = pluginExtension<clap::PluginTimerSupport>(plugin, clap::kExtTimerSupport);
    fds = pluginExtension<clap::PluginPosixFdSupport>(plugin, clap::kExtPosixFdSupport);
    ASSERT_TRUE(gui && timers && fds);
    parent = display.createParent(0, 0, 1200, 800);
  }
  void TearDown() override {
    if (gui && plugin) gui->destroy(plugin);
    ClapInstance::TearDown();
    if (display.display) {
      if (parent) XDestroyWindow(display.display, parent);
      display.close();
    }
  }

  // The host's loop for a while: the descriptor when it is readable, the
  // timer at its period.
  void serve(int rounds) {
    for (int k = 0; k < rounds; ++k) {
      for (int fd : host.liveFds) fds->onFd(plugin, fd, clap::kPosixFdRead);
      for (const auto& t : host.liveTimers) timers->onTimer(plugin, t.first);
      usleep(10000);
    }
  }

  // The editor embedded in the parent and shown; its window, or None.
  Window embed() {
    if (!gui->create(plugin, "x11", false)) return None;
    clap::Window window{"x11", {}};
    window.x11 = parent;
    if (!gui->setParent(plugin, &window) || !gui->show(plugin)) return None;
    return display.onlyChild(parent);
  }

  void click(Window w, int x, int y) {
    display.movePointer(w, x, y);
    serve(3);
    display.button(1, true);
    serve(3);
    display.button(1, false);
    serve(10);
  }

  // Hardness's knob dragged up by pixels through the pointer.
  void dragHardnessUp(Window w, int pixels) {
    const KnobSpec& hardness = kKnobLayout[0];
    ASSERT_EQ(hardness.paramId, static_cast<uint32_t>(kParamHardness));
    display.movePointer(w, hardness.centerX, hardness.centerY);
    serve(3);
    display.button(1, true);
    serve(3);
    display.movePointer(w, hardness.centerX, hardness.centerY - pixels);
    serve(3);
    display.button(1, false);
    serve(10);
  }

  // The window shows exactly the frame the renderer draws of values, with the
  // pointer last at (mouseX, mouseY).
  void expectShows(Window w, const double* values, int mouseX, int mouseY) {
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(gui->getSize(plugin, &width, &height));
    ASSERT_EQ(width, 1024u);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    Canvas canvas{pixels.data(), static_cast<int32_t>(width), static_cast<int32_t>(height)};
    renderEditor(canvas, EditorViewState{values, false, -1, mouseX, mouseY});
    EXPECT_EQ(display.countMismatches(w, pixels.data(), canvas.width, canvas.height), 0);
  }

  TestDisplay display;
  Window parent = None;
  const clap::PluginGui* gui = nullptr;
  const clap::PluginTimerSupport* timers = nullptr;
  const clap::PluginPosixFdSupport* fds = nullptr;
};

TEST_F(X11ClapGuiTest, EmbedsTicksAndSendsEditsAsGestures) {
  ASSERT_TRUE(gui->create(plugin, "x11", false));
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(gui->getSize(plugin, &w, &h));
  clap::Window window{"x11", {}};
  window.x11 = parent;
  ASSERT_TRUE(gui->setParent(plugin, &window));
  ASSERT_TRUE(gui->show(plugin));
  ASSERT_EQ(host.liveTimers.size(), 1u);
  EXPECT_EQ(host.liveTimers[0].second, 33u);
  ASSERT_EQ(host.liveFds.size(), 1u);
  const Window child = display.onlyChild(parent);
  ASSERT_NE(child, None);
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(display.display, child, &attributes));
  EXPECT_EQ(static_cast<uint32_t>(attributes.width), w);
  EXPECT_EQ(static_cast<uint32_t>(attributes.height), h);
  serve(5);

  // Hardness dragged 50 pixels up: the host is asked for a flush, and the
  // flush brings the gesture.
  const double start = value(kParamHardness);
  host.calls.clear();
  dragHardnessUp(child, 50);
  EXPECT_EQ(host.calls, std::vector<std::string>{"params.request_flush"});
  InputList in;
  OutputList out;
  params->flush(plugin, &in.list, &out.list);
  const double end = start + 50.0 * 0.004;
  ASSERT_GE(out.events.size(), 3u);
  EXPECT_EQ(out.events.front().header()->type, clap::kEventParamGestureBegin);
  EXPECT_EQ(out.events.back().header()->type, clap::kEventParamGestureEnd);
  const clap::EventParamValue& last = out.value(out.events.size() - 2);
  EXPECT_EQ(last.header.type, clap::kEventParamValue);
  EXPECT_EQ(last.paramId, static_cast<uint32_t>(kParamHardness));
  EXPECT_EQ(last.value, end);
  for (const StoredEvent& e : out.events) EXPECT_EQ(e.header()->time, 0u);
  EXPECT_EQ(value(kParamHardness), end);

  // Destroying the gui gives back the timer and the descriptor, and the window.
  host.calls.clear();
  gui->destroy(plugin);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"timer.unregister", "fd.unregister"}));
  EXPECT_TRUE(host.liveTimers.empty());
  EXPECT_TRUE(host.liveFds.empty());
  XSync(display.display, False);
  EXPECT_EQ(display.onlyChild(parent), None);
  EXPECT_EQ(display.errors(), 0);
}

// Qtractor (Debian 12) runs the editor's timer and answers its descriptor, but
// while its transport stands still it calls no process, and it leaves a
// requested flush undone, since to it the plug-in is still processing. The
// editor's edits then wait in the queue for the next block. A material picked
// there must show at once and reach the host whole when it rolls again, also
// when the host had taken every edit before, so that the pick starts on an
// empty queue.
TEST_F(X11ClapGuiTest, MaterialPickedWhileTheHostStandsStillShowsAtOnceAndReachesItsNextBlock) {
  const Window child = embed();
  ASSERT_NE(child, None);
  activate();
  {
    ClapBlock<float> rolled(256);
    ASSERT_EQ(plugin->process(plugin, &rolled.process), clap::kProcessContinue);
  }
  ASSERT_EQ(value(kParamMaterialPreset), 0.0);
  serve(5);

  struct Pick {
    int x;
    int32_t material;
  };
  // The next arrow twice, then the previous arrow once.
  const Pick picks[] = {{783, 1}, {783, 2}, {399, 1}};
  for (const Pick& pick : picks) {
    SCOPED_TRACE(pick.material);
    host.calls.clear();
    click(child, pick.x, 64);
    EXPECT_EQ(host.calls, std::vector<std::string>{"params.request_flush"});

    double shown[kParamCount];
    for (uint32_t id = 0; id < kEditableParamCount; ++id)
      shown[id] = snapParamValue(id, kMaterialPresets[pick.material].values[id]);
    shown[kParamRepairNow] = 0.0;
    shown[kParamDamage] = value(kParamDamage);
    shown[kParamStrain] = value(kParamStrain);
    expectShows(child, shown, pick.x, 64);

    // Rolling again, the host hears the pick and then the material's values.
    ClapBlock<float> next(256);
    ASSERT_EQ(plugin->process(plugin, &next.process), clap::kProcessContinue);
    std::vector<double> heard(kEditableParamCount, -1.0);
    for (size_t k = 0; k < next.outEvents.events.size(); ++k) {
      const clap::EventParamValue& e = next.outEvents.value(k);
      if (e.header.type == clap::kEventParamValue && e.paramId < kEditableParamCount) heard[e.paramId] = e.value;
    }
    EXPECT_EQ(heard[kParamMaterialPreset], static_cast<double>(pick.material));
    EXPECT_EQ(heard[kParamHardness], shown[kParamHardness]);
    EXPECT_EQ(value(kParamMaterialPreset), static_cast<double>(pick.material));
    EXPECT_EQ(value(kParamHardness), shown[kParamHardness]);
  }
  EXPECT_EQ(display.errors(), 0);
}

// Qtractor (Debian 12) again, standing still: it neither processes nor
// flushes. On a save (SIGUSR1) it reads every parameter's value, which it
// writes beside the state, and then the state; reopening the session it
// creates the plug-in, activates it and loads that state, and sends none of
// the parameter values it saved. When its transport rolls it flushes with no
// events of its own, then starts processing. A material picked and a knob
// dragged in the editor while it stands still must be in both things it
// saves, come back in the reopened instance, and reach the host once, as
// gestures, when it rolls.
TEST_F(X11ClapGuiTest, EditsMadeWhileTheHostStandsStillAreSavedReopenedAndHeardOnce) {
  const Window child = embed();
  ASSERT_NE(child, None);
  ASSERT_TRUE(plugin->activate(plugin, 48000.0, 512, 1024));
  active = true;
  serve(5);
  host.calls.clear();

  // The next arrow twice: RUBBER BASS, whose Hardness has room to move up.
  click(child, 783, 64);
  click(child, 783, 64);
  dragHardnessUp(child, 50);
  // Asked once for the whole batch; the host leaves it undone.
  EXPECT_EQ(host.calls, std::vector<std::string>{"params.request_flush"});

  // What the editor shows: RUBBER BASS with Hardness 50 pixels higher, a
  // material that starts flat.
  StateValues want{};
  for (uint32_t id = 0; id < kEditableParamCount; ++id)
    want.values[id] = snapParamValue(id, kMaterialPresets[2].values[id]);
  want.values[kParamRepairNow] = 0.0;
  want.values[kParamHardness] = kMaterialPresets[2].values[kParamHardness] + 50.0 * 0.004;

  double hostValues[kEditableParamCount];
  for (uint32_t id = 0; id < kEditableParamCount; ++id) hostValues[id] = value(id);
  const std::vector<uint8_t> chunk = saved();
  StateValues got{};
  ASSERT_TRUE(decodeStateChunk(chunk.data(), chunk.size(), got));
  for (int k = 0; k < kStateValueCount; ++k) EXPECT_EQ(got.values[k], want.values[k]) << "state value " << k;
  EXPECT_EQ(hostValues[kParamMaterialPreset], 2.0);
  EXPECT_EQ(hostValues[kParamHardness], want.values[kParamHardness]);
  EXPECT_EQ(hostValues[kParamMix], want.values[kParamMix]);

  {
    HostDouble reopenedHost;
    const clap::Plugin* reopened = factory->createPlugin(factory, &reopenedHost.host, "com.plomir-audio.plomir");
    ASSERT_NE(reopened, nullptr);
    ASSERT_TRUE(reopened->init(reopened));
    ASSERT_TRUE(reopened->activate(reopened, 48000.0, 512, 1024));
    InStream in(chunk);
    EXPECT_TRUE(pluginExtension<clap::PluginState>(reopened, clap::kExtState)->load(reopened, &in.stream));
    const auto* reopenedParams = pluginExtension<clap::PluginParams>(reopened, clap::kExtParams);
    for (uint32_t id = 0; id < kEditableParamCount; ++id) {
      double v = -1.0;
      EXPECT_TRUE(reopenedParams->getValue(reopened, id, &v));
      EXPECT_EQ(v, hostValues[id]) << "parameter " << id;
    }
    OutStream again;
    EXPECT_TRUE(pluginExtension<clap::PluginState>(reopened, clap::kExtState)->save(reopened, &again.stream));
    EXPECT_EQ(again.bytes, chunk);
    reopened->deactivate(reopened);
    reopened->destroy(reopened);
  }

  // The transport rolls: the flush brings every edit, in the order made, each
  // gesture closed, and the values the save held.
  InputList none;
  OutputList heard;
  params->flush(plugin, &none.list, &heard.list);
  std::vector<int> open(kEditableParamCount, 0);
  std::vector<double> last(kEditableParamCount, -1.0);
  std::vector<int> values(kEditableParamCount, 0);
  ASSERT_FALSE(heard.events.empty());
  EXPECT_EQ(heard.events.front().header()->type, clap::kEventParamGestureBegin);
  for (size_t k = 0; k < heard.events.size(); ++k) {
    const clap::EventHeader* h = heard.events[k].header();
    EXPECT_EQ(h->time, 0u);
    const uint32_t id = heard.value(k).paramId;
    ASSERT_LT(id, kEditableParamCount);
    if (h->type == clap::kEventParamGestureBegin) ++open[id];
    if (h->type == clap::kEventParamGestureEnd) {
      EXPECT_GE(--open[id], 0) << "parameter " << id;
    }
    if (h->type == clap::kEventParamValue) {
      EXPECT_GT(open[id], 0) << "a value outside its gesture, parameter " << id;
      last[id] = heard.value(k).value;
      ++values[id];
    }
  }
  for (uint32_t id = 0; id < kEditableParamCount; ++id) {
    SCOPED_TRACE(id);
    EXPECT_EQ(open[id], 0);
    EXPECT_EQ(last[id], hostValues[id]);
  }
  // Each pick sets each value once and presses Repair Now; the drag moved
  // Hardness once more per pointer step.
  EXPECT_EQ(values[kParamMix], 2);
  EXPECT_EQ(values[kParamRepairNow], 6);
  EXPECT_GE(values[kParamHardness], 2);

  ASSERT_TRUE(plugin->startProcessing(plugin));
  ClapBlock<float> block(256);
  ASSERT_EQ(plugin->process(plugin, &block.process), clap::kProcessContinue);
  for (size_t k = 0; k < block.outEvents.events.size(); ++k) {
    EXPECT_EQ(block.outEvents.events[k].header()->type, clap::kEventParamValue);
    EXPECT_GE(block.outEvents.value(k).paramId, kEditableParamCount) << "an edit heard twice";
  }
  for (uint32_t id = 0; id < kEditableParamCount; ++id) EXPECT_EQ(value(id), hostValues[id]) << "parameter " << id;
  const std::vector<uint8_t> rolled = saved();
  ASSERT_EQ(rolled.size(), chunk.size());
  const auto params = chunk.begin() + kStateChunkHeaderSize;
  EXPECT_TRUE(std::equal(params, params + 8 * kEditableParamCount, rolled.begin() + kStateChunkHeaderSize))
      << "the parameters after the roll differ from the saved ones";
  EXPECT_EQ(display.errors(), 0);
}

// A host may load a state or a preset while edits made in the editor still
// wait for its next block, as they do in Qtractor standing still. The load is
// the newer: it replaces what they set in what the host reads and saves, in
// the editor and, once the host rolls, in the core; the host hears their
// gestures, closed, and none of their values. A chunk that is refused changes
// nothing, the edits included.
TEST_F(X11ClapGuiTest, AStateLoadedWhileEditsWaitReplacesThem) {
  const Window child = embed();
  ASSERT_NE(child, None);
  ASSERT_TRUE(plugin->activate(plugin, 48000.0, 512, 1024));
  active = true;
  serve(5);
  const std::vector<uint8_t> defaults = saved();
  const auto* presetLoad = pluginExtension<clap::PluginPresetLoad>(plugin, clap::kExtPresetLoad);
  ASSERT_NE(presetLoad, nullptr);

  const char* const loaders[] = {"state.load", "preset_load.from_location of material 0"};
  for (const char* loader : loaders) {
    SCOPED_TRACE(loader);
    click(child, 783, 64);
    ASSERT_EQ(value(kParamMaterialPreset), 1.0);
    InStream truncated(std::vector<uint8_t>(defaults.begin(), defaults.end() - 1));
    EXPECT_FALSE(state->load(plugin, &truncated.stream));
    EXPECT_EQ(value(kParamMaterialPreset), 1.0) << "a refused chunk dropped the edits";

    InStream in(defaults);
    ASSERT_TRUE(loader == loaders[0] ? state->load(plugin, &in.stream)
                                     : presetLoad->fromLocation(plugin, clap::kPresetLocationPlugin, nullptr, "0"));
    EXPECT_EQ(saved(), defaults);
    double shown[kParamCount];
    for (uint32_t id = 0; id < kParamCount; ++id) shown[id] = value(id);
    for (uint32_t id = 0; id < kEditableParamCount; ++id)
      EXPECT_EQ(shown[id], id == kParamMaterialPreset ? 0.0 : snapParamValue(id, kMaterialPresets[0].values[id]))
          << "parameter " << id;
    serve(10);
    double drawn[kParamCount];
    for (uint32_t id = 0; id < kParamCount; ++id)
      drawn[id] = id < kEditableParamCount ? snapParamValue(id, kMaterialPresets[0].values[id]) : shown[id];
    expectShows(child, drawn, 783, 64);

    InputList none;
    OutputList heard;
    params->flush(plugin, &none.list, &heard.list);
    std::vector<int> open(kEditableParamCount, 0);
    for (size_t k = 0; k < heard.events.size(); ++k) {
      const uint16_t type = heard.events[k].header()->type;
      const uint32_t id = heard.value(k).paramId;
      ASSERT_LT(id, kEditableParamCount);
      EXPECT_NE(type, clap::kEventParamValue) << "a replaced value of parameter " << id;
      if (type == clap::kEventParamGestureBegin) ++open[id];
      if (type == clap::kEventParamGestureEnd) --open[id];
    }
    EXPECT_FALSE(heard.events.empty());
    for (uint32_t id = 0; id < kEditableParamCount; ++id) EXPECT_EQ(open[id], 0) << "parameter " << id;
    EXPECT_EQ(saved(), defaults);
    for (uint32_t id = 0; id < kEditableParamCount; ++id) EXPECT_EQ(value(id), shown[id]) << "parameter " << id;
  }
  EXPECT_EQ(display.errors(), 0);
}

}  // namespace
}  // namespace plomir::test

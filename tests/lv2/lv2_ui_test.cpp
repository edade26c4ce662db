// The LV2 editor as a host sees it: its binary's one export, the descriptor,
// which instantiations are refused, and, on an X server (under Xvfb in the
// X11 stage), the window embedded in the host's parent, the sizes asked of
// the host, port events shown, a drag written to the port between touch
// calls, the Repair Now button, and host-driven resizes, all served by idle
// calls alone.

#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "editor/draw/knob.h"
#include "params/param_table.h"
#include "tests/lv2/lv2_host.h"
#include "tests/support/elf_symbols.h"
// Last: Xlib's macros (None among them) would break the test framework's headers.
#include "tests/editor/platform/x11_test_display.h"

namespace plomir::test {
namespace {

inline constexpr const char* kUiBinaryPath = PLOMIR_LV2_UI_BINARY;
inline constexpr const char* kUiUri = "urn:plomir-audio:plomir#ui";

// What the UI did to the host, in order.
struct UiHost {
  struct Call {
    char kind;  // 'w' write, 't' touch, 'r' resize
    uint32_t port;
    float value;  // written value, 1/0 for grabbed, width for a resize
    int32_t height;
    bool operator==(const Call&) const = default;
    friend void PrintTo(const Call& c, std::ostream* os) {
      *os << c.kind << "(" << c.port << ", " << c.value << ", " << c.height << ")";
    }
  };
  std::vector<Call> calls;
  int resizeResult = 0;
  UridMap map;
  float scale = 0.0f;
  LV2UI_Resize resize{this, &UiHost::onResize};
  LV2UI_Touch touch{this, &UiHost::onTouch};
  LV2_Options_Option options[2] = {};
  LV2_Feature parentFeature{LV2_UI__parent, nullptr};
  LV2_Feature resizeFeature{LV2_UI__resize, &resize};
  LV2_Feature touchFeature{LV2_UI__touch, &touch};
  LV2_Feature optionsFeature{LV2_OPTIONS__options, options};

  static void onWrite(LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    auto* self = static_cast<UiHost*>(c);
    EXPECT_EQ(size, sizeof(float));
    EXPECT_EQ(format, 0u);
    float v;
    std::memcpy(&v, buffer, sizeof(v));
    self->calls.push_back({'w', port, v, 0});
  }
  static void onTouch(LV2UI_Feature_Handle h, uint32_t port, bool grabbed) {
    static_cast<UiHost*>(h)->calls.push_back({'t', port, grabbed ? 1.0f : 0.0f, 0});
  }
  static int onResize(LV2UI_Feature_Handle h, int width, int height) {
    auto* self = static_cast<UiHost*>(h);
    self->calls.push_back({'r', 0, static_cast<float>(width), height});
    return self->resizeResult;
  }
  // The features a full host gives; parent 0 leaves ui:parent out.
  std::vector<const LV2_Feature*> features(unsigned long parent) {
    std::vector<const LV2_Feature*> list = {&map.feature, &resizeFeature, &touchFeature};
    if (scale > 0.0f) {
      options[0] = {LV2_OPTIONS_INSTANCE, 0, map(LV2_UI__scaleFactor), sizeof(float), map(LV2_ATOM__Float), &scale};
      options[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
      list.push_back(&optionsFeature);
    }
    if (parent) {
      parentFeature.data = reinterpret_cast<void*>(parent);
      list.push_back(&parentFeature);
    }
    list.push_back(nullptr);
    return list;
  }
};

class Lv2UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handle_ = dlopen(kUiBinaryPath, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(handle_, "lv2ui_descriptor"));
    ASSERT_NE(entry, nullptr);
    d = entry(0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(entry(1), nullptr);
  }
  void TearDown() override {
    if (ui) d->cleanup(ui);
    if (handle_) dlclose(handle_);
  }
  LV2UI_Handle instantiate(const char* plugin, unsigned long parent, LV2UI_Write_Function write = &UiHost::onWrite) {
    const auto features = host.features(parent);
    return d->instantiate(d, plugin, "/nonexistent/", write, &host, &widget, features.data());
  }
  int idle() {
    auto* i = static_cast<const LV2UI_Idle_Interface*>(d->extension_data(LV2_UI__idleInterface));
    return i->idle(ui);
  }
  // Idle calls for a while, as a host's timer makes them.
  void idleFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      ASSERT_EQ(idle(), 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  void portEvent(uint32_t port, float v) { d->port_event(ui, port, sizeof(float), 0, &v); }

  const LV2UI_Descriptor* d = nullptr;
  UiHost host;
  LV2UI_Handle ui = nullptr;
  LV2UI_Widget widget = nullptr;

 private:
  void* handle_ = nullptr;
};

TEST(Lv2UiBinary, ExportsOnlyTheUiDescriptor) {
  EXPECT_EQ(definedDynamicSymbols(kUiBinaryPath), std::set<std::string>{"lv2ui_descriptor"});
}

TEST_F(Lv2UiTest, DescriptorAndItsInterfaces) {
  EXPECT_STREQ(d->URI, kUiUri);
  EXPECT_NE(d->extension_data(LV2_UI__idleInterface), nullptr);
  EXPECT_NE(d->extension_data(LV2_UI__resize), nullptr);
  EXPECT_NE(d->extension_data(LV2_OPTIONS__interface), nullptr);
  EXPECT_EQ(d->extension_data(LV2_UI__showInterface), nullptr);
  EXPECT_EQ(d->extension_data(nullptr), nullptr);
}

// Hosts and checkers that give no parent window get no UI, and nothing else
// happens: no window, no call back into the host.
TEST_F(Lv2UiTest, RefusedWithoutAParentOrForAnotherPlugin) {
  EXPECT_EQ(instantiate(kLv2StereoUri, 0), nullptr);
  EXPECT_EQ(instantiate(kLv2MonoUri, 0), nullptr);
  EXPECT_EQ(d->instantiate(d, kLv2StereoUri, "/", &UiHost::onWrite, &host, &widget, nullptr), nullptr);
  EXPECT_EQ(instantiate("urn:other:plugin", 0x1234), nullptr);
  EXPECT_EQ(instantiate(nullptr, 0x1234), nullptr);
  EXPECT_EQ(instantiate(kLv2StereoUri, 0x1234, nullptr), nullptr);
  EXPECT_TRUE(host.calls.empty());
}

class Lv2UiX11Test : public Lv2UiTest {
 protected:
  void SetUp() override {
    Lv2UiTest::SetUp();
    if (!x.open()) GTEST_SKIP() << "needs PLOMIR_X11_TESTS and an X server with XTest";
    parent = x.createParent(0, 0, 1100, 760);
  }
  void TearDown() override {
    Lv2UiTest::TearDown();
    ui = nullptr;
    if (x.display) {
      EXPECT_EQ(x.errors(), 0);
      XDestroyWindow(x.display, parent);
      x.close();
    }
  }
  void open(const char* plugin = kLv2StereoUri) {
    ui = instantiate(plugin, parent);
    ASSERT_NE(ui, nullptr);
    idleFor(100);
  }
  TestDisplay x;
  Window parent = None;
};

TEST_F(Lv2UiX11Test, EmbedsItsWindowAndAsksForItsSize) {
  struct Case {
    float scale;
    int32_t width, height;
  };
  for (const Case& c : {Case{0.0f, 1024, 680}, Case{2.0f, 2048, 1360}, Case{1.5f, 1536, 1020}, Case{9.0f, 1024, 680}}) {
    host.calls.clear();
    host.scale = c.scale;
    open();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(x.onlyChild(parent), reinterpret_cast<uintptr_t>(widget)) << "scale " << c.scale;
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.front(), (UiHost::Call{'r', 0, float(c.width), c.height})) << "scale " << c.scale;
    d->cleanup(ui);
    ui = nullptr;
    XSync(x.display, False);
    EXPECT_EQ(x.onlyChild(parent), None) << "the window goes with the UI";
  }
}

// A drag on a knob: touch, the port's plain value from the value the host's
// port event last gave plus the drag, touch released; the mono plug-in's
// ports lie two lower.
TEST_F(Lv2UiX11Test, DragWritesThePortBetweenTouches) {
  for (int32_t channels : {2, 1}) {
    open(channels == 2 ? kLv2StereoUri : kLv2MonoUri);
    const KnobSpec& hardness = kKnobLayout[0];
    const uint32_t port = lv2FirstControlPort(channels) + kParamHardness;
    portEvent(port, 30.0f);
    idleFor(50);
    host.calls.clear();
    x.movePointer(parent, hardness.centerX, hardness.centerY);
    x.button(1, true);
    idleFor(30);
    x.movePointer(parent, hardness.centerX, hardness.centerY - 50);
    idleFor(30);
    x.button(1, false);
    idleFor(50);
    const double end = 0.3 + 50.0 * 0.004;
    const float plain = static_cast<float>(lv2NormalizedToPort(kParamHardness, end));
    EXPECT_EQ(host.calls, (std::vector<UiHost::Call>{{'t', port, 1.0f, 0}, {'w', port, plain, 0}, {'t', port, 0.0f, 0}}))
        << channels << " channels";
    d->cleanup(ui);
    ui = nullptr;
  }
}

// Each press of Repair Now flips the port once, whatever it showed.
TEST_F(Lv2UiX11Test, RepairNowFlipsThePortOncePerPress) {
  open();
  const uint32_t port = lv2FirstControlPort(2) + kParamRepairNow;
  host.calls.clear();
  for (float expected : {1.0f, 0.0f, 1.0f}) {
    x.movePointer(parent, 220, 630);
    x.button(1, true);
    idleFor(30);
    x.button(1, false);
    idleFor(30);
    std::vector<UiHost::Call> writes;
    for (const UiHost::Call& c : host.calls)
      if (c.kind == 'w') writes.push_back(c);
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back(), (UiHost::Call{'w', port, expected, 0}));
    EXPECT_EQ(writes.size(), 1u);
    host.calls.clear();
  }
}

// The editor's next-material arrow: the material's values written to every
// port (Material Preset has none), each between its touch calls, and one flip
// of Repair Now for the repair that comes with a recalled material.
TEST_F(Lv2UiX11Test, EditorPickWritesTheMaterialToThePorts) {
  open();
  host.calls.clear();
  x.movePointer(parent, 783, 64);
  x.button(1, true);
  idleFor(30);
  x.button(1, false);
  idleFor(50);
  const uint32_t first = lv2FirstControlPort(2);
  std::vector<UiHost::Call> writes, expected;
  int grabbed = 0;
  for (const UiHost::Call& c : host.calls) {
    if (c.kind == 'w') writes.push_back(c);
    if (c.kind == 't') grabbed += c.value == 1.0f ? 1 : -1;
    EXPECT_GE(grabbed, 0);
  }
  EXPECT_EQ(grabbed, 0) << "every touch released";
  for (uint32_t id = 0; id < kEditableParamCount; ++id) {
    if (id == kParamMaterialPreset) continue;
    const uint32_t port = first + (id < kParamMaterialPreset ? id : id - 1);
    const float v = id == kParamRepairNow
                        ? 1.0f
                        : static_cast<float>(lv2NormalizedToPort(id, kMaterialPresets[1].values[id]));
    expected.push_back({'w', port, v, 0});
  }
  EXPECT_EQ(writes, expected);
}

// The host's resize: an editor size is taken, any other refused, after which
// the UI asks the host once for the nearest editor size.
TEST_F(Lv2UiX11Test, HostResizesTakeEditorSizesOnly) {
  open();
  auto* resize = static_cast<const LV2UI_Resize*>(d->extension_data(LV2_UI__resize));
  host.calls.clear();
  EXPECT_EQ(resize->ui_resize(ui, 2048, 1360), 0);
  idleFor(50);
  EXPECT_TRUE(host.calls.empty());
  EXPECT_NE(resize->ui_resize(ui, 1100, 700), 0);
  idleFor(50);
  // The editor size nearest to 1100 x 700.
  EXPECT_EQ(host.calls, (std::vector<UiHost::Call>{{'r', 0, 1086.0f, 721}}));
}

// A scale factor the host sets later: the editor asks for the size at that
// scale; one outside 1 to 4, or an option it does not know, changes nothing.
TEST_F(Lv2UiX11Test, LaterScaleFactorAsksForItsSize) {
  open();
  auto* options = static_cast<const LV2_Options_Interface*>(d->extension_data(LV2_OPTIONS__interface));
  struct Case {
    float scale;
    uint32_t result;
    bool asks;
  };
  for (const Case& c : {Case{2.0f, LV2_OPTIONS_SUCCESS, true}, Case{0.5f, LV2_OPTIONS_ERR_BAD_VALUE, false},
                        Case{9.0f, LV2_OPTIONS_ERR_BAD_VALUE, false}}) {
    host.calls.clear();
    float v = c.scale;
    const LV2_Options_Option list[2] = {
        {LV2_OPTIONS_INSTANCE, 0, host.map(LV2_UI__scaleFactor), sizeof(float), host.map(LV2_ATOM__Float), &v},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    EXPECT_EQ(options->set(ui, list), c.result) << c.scale;
    idleFor(30);
    if (c.asks) {
      ASSERT_FALSE(host.calls.empty());
      EXPECT_EQ(host.calls.front(), (UiHost::Call{'r', 0, 2048.0f, 1360}));
    } else {
      EXPECT_TRUE(host.calls.empty()) << c.scale;
    }
  }
  int32_t other = 3;
  const LV2_Options_Option unknown[2] = {
      {LV2_OPTIONS_INSTANCE, 0, host.map("urn:other:option"), sizeof(other), host.map(LV2_ATOM__Int), &other},
      {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
  EXPECT_EQ(options->set(ui, unknown), uint32_t(LV2_OPTIONS_ERR_BAD_KEY));
}

// Port events for ports the editor does not have, or in another format, are
// ignored; the meters' outputs arrive as port events too.
TEST_F(Lv2UiX11Test, StrayPortEventsChangeNothing) {
  open();
  host.calls.clear();
  float v = 5.0f;
  d->port_event(ui, 0, sizeof(float), 0, &v);
  d->port_event(ui, 999, sizeof(float), 0, &v);
  d->port_event(ui, 5, 2, 0, &v);
  d->port_event(ui, 5, sizeof(float), 77, &v);
  d->port_event(ui, 5, sizeof(float), 0, nullptr);
  portEvent(lv2FirstControlPort(2) + kLv2ControlInCount + 1, 40.0f);
  portEvent(lv2FirstControlPort(2) + kParamMix, NAN);
  idleFor(50);
  EXPECT_TRUE(host.calls.empty());
}

}  // namespace
}  // namespace plomir::test

/*
 * Takes the plug-in's gui extension through the stages a host does, checking its answers before
 * create, after create, after scaling and sizing, and after destroy. Sizes are physical pixels:
 * the editor opens at its base size times the host's scale, and later requests are held to the
 * sizes nearestEditorSize gives. The host double keeps the registered timers and descriptors,
 * which lets a test see whether the editor left any behind. Windows builds also embed the editor
 * in a real window, while other builds try a host that offers no timer.
 */
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include "editor/draw/editor_size.h"
#include "params/param_table.h"
#include "tests/clap/clap_host.h"

namespace plomir::test {
namespace {

#ifdef _WIN32
constexpr const char* ownApi = "win32";
#else
constexpr const char* ownApi = "x11";
#endif

// The gui extension as a host drives it before any window exists: sizes,
// scale, hints. The window itself is the X11 test's.
class ClapGuiTest : public ClapInstance {
 protected:
  void SetUp() override {
    ClapInstance::SetUp();
    gui = pluginExtension<clap::PluginGui>(plugin, clap::kExtGui);
    ASSERT_NE(gui, nullptr);
  }
  void TearDown() override {
    // The gui goes before the base class destroys the instance it belongs to. This also runs after
    // tests that created no gui or already destroyed it, so destroy has to accept both.
    if (gui && plugin) gui->destroy(plugin);
    ClapInstance::TearDown();
  }
  std::pair<uint32_t, uint32_t> size() {
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(gui->getSize(plugin, &w, &h));
    return {w, h};
  }
  const clap::PluginGui* gui = nullptr;
};

TEST_F(ClapGuiTest, EmbeddedOnlyInTheWindowSystemsOwnApi) {
#ifdef _WIN32
  const char* own = "win32";
  const char* other = "x11";
#else
  const char* own = "x11";
  const char* other = "win32";
#endif
  EXPECT_TRUE(gui->isApiSupported(plugin, own, false));
  EXPECT_FALSE(gui->isApiSupported(plugin, own, true)) << "no floating window";
  EXPECT_FALSE(gui->isApiSupported(plugin, other, false));
  EXPECT_FALSE(gui->isApiSupported(plugin, "cocoa", false));
  EXPECT_FALSE(gui->isApiSupported(plugin, nullptr, false));
  // Both variables start at the opposite of the expected answer, so a call that returns true
  // without writing them fails the checks below.
  const char* api = nullptr;
  bool floating = true;
  ASSERT_TRUE(gui->getPreferredApi(plugin, &api, &floating));
  EXPECT_STREQ(api, own);
  EXPECT_FALSE(floating);
  uint32_t w = 0, h = 0;
  EXPECT_FALSE(gui->getSize(plugin, &w, &h)) << "before create";
  EXPECT_FALSE(gui->create(plugin, own, true));
  ASSERT_TRUE(gui->create(plugin, own, false));
  EXPECT_FALSE(gui->create(plugin, own, false)) << "one gui at a time";
  // In CLAP a transient owner applies to floating windows only, and this gui is embedded.
  EXPECT_FALSE(gui->setTransient(plugin, nullptr));
}

#ifndef _WIN32
TEST_F(ClapGuiTest, NoEditorWithoutTheHostsTimer) {
  host.offerTimers = false;
  // The host's extensions are looked up in init: a fresh instance.
  plugin->destroy(plugin);
  // Storing the new instance in the fixture's own member lets TearDown destroy it; the first one
  // is already gone.
  plugin = factory->createPlugin(factory, &host.host, "com.plomir-audio.plomir");
  ASSERT_TRUE(plugin->init(plugin));
  gui = pluginExtension<clap::PluginGui>(plugin, clap::kExtGui);
  // Qtractor asks such an instance whether there is an editor at all, then
  // opens it on one made with its real host: the answer must still be yes.
  EXPECT_TRUE(gui->isApiSupported(plugin, "x11", false));
  EXPECT_FALSE(gui->create(plugin, "x11", false));
}
#endif

TEST_F(ClapGuiTest, SizesArePhysicalPixelsOfTheEditorsSizes) {
  ASSERT_TRUE(gui->create(plugin, ownApi, false));
  // No scale has been set yet, so this is the base size at scale 1.
  EXPECT_EQ(size(), (std::pair<uint32_t, uint32_t>{1024, 680}));
  EXPECT_TRUE(gui->canResize(plugin));
  clap::GuiResizeHints hints{};
  ASSERT_TRUE(gui->getResizeHints(plugin, &hints));
  EXPECT_TRUE(hints.canResizeHorizontally && hints.canResizeVertically && hints.preserveAspectRatio);
  EXPECT_EQ(hints.aspectRatioWidth, 1024u);
  EXPECT_EQ(hints.aspectRatioHeight, 680u);

  // The scale changes what get_size answers; outside [1, 4] it is refused.
  ASSERT_TRUE(gui->setScale(plugin, 2.0));
  // Twice the base: 1024 * 2 = 2048 and 680 * 2 = 1360. The two refused scales below must leave
  // this size standing.
  EXPECT_EQ(size(), (std::pair<uint32_t, uint32_t>{2048, 1360}));
  EXPECT_FALSE(gui->setScale(plugin, 0.5));
  EXPECT_FALSE(gui->setScale(plugin, 4.5));
  EXPECT_EQ(size(), (std::pair<uint32_t, uint32_t>{2048, 1360}));
  ASSERT_TRUE(gui->setScale(plugin, 1.5));
  EXPECT_EQ(size(), (std::pair<uint32_t, uint32_t>{1536, 1020}));

  struct Case {
    uint32_t w, h;
  };
  // adjustSize overwrites its arguments, so each case is copied first and the original request
  // goes to nearestEditorSize. The expected size is used as it comes, without multiplying by the
  // current scale of 1.5.
  for (const Case c : {Case{1300, 700}, Case{100, 100}, Case{9000, 9000}, Case{2048, 1360}}) {
    uint32_t w = c.w, h = c.h;
    ASSERT_TRUE(gui->adjustSize(plugin, &w, &h));
    const EditorSize nearest = nearestEditorSize(c.w, c.h);
    EXPECT_EQ(w, static_cast<uint32_t>(nearest.width)) << c.w << "x" << c.h;
    EXPECT_EQ(h, static_cast<uint32_t>(nearest.height)) << c.w << "x" << c.h;
    EXPECT_EQ(size(), (std::pair<uint32_t, uint32_t>{1536, 1020})) << "adjust_size changes nothing";
  }
  // 2048x1360 is accepted although the scale is still 1.5, so the size set by the host stands
  // apart from the scale.
  EXPECT_TRUE(gui->setSize(plugin, 2048, 1360));
  EXPECT_EQ(size(), (std::pair<uint32_t, uint32_t>{2048, 1360}));
  EXPECT_FALSE(gui->setSize(plugin, 1300, 700)) << "not an editor size";
  EXPECT_EQ(size(), (std::pair<uint32_t, uint32_t>{2048, 1360}));

  // The scale outlives the gui: the next one starts at it.
  gui->destroy(plugin);
  ASSERT_TRUE(gui->create(plugin, ownApi, false));
  // 1024 * 1.5 = 1536 and 680 * 1.5 = 1020: the scale was kept, but the 2048x1360 chosen through
  // setSize went with the old gui.
  EXPECT_EQ(size(), (std::pair<uint32_t, uint32_t>{1536, 1020}));
  EXPECT_TRUE(host.liveTimers.empty());
}

TEST_F(ClapGuiTest, ParentThatCannotBeUsed) {
#ifdef _WIN32
  const char* own = "win32";
#else
  const char* own = "x11";
#endif
  ASSERT_TRUE(gui->create(plugin, own, false));
  EXPECT_FALSE(gui->setParent(plugin, nullptr));
  clap::Window wrong{"cocoa", {}};
  EXPECT_FALSE(gui->setParent(plugin, &wrong));
  // A refused parent must leave no timer or descriptor registered with the host.
  EXPECT_TRUE(host.liveTimers.empty());
  EXPECT_TRUE(host.liveFds.empty());
}

#ifdef _WIN32
// The editor as a child of a real Win32 window, the window's own timer
// ticking it, and nothing of it left once the gui is destroyed.
TEST_F(ClapGuiTest, EmbedsInAWin32WindowAndLeavesNothing) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"PlomirClapTestHost";
  RegisterClassExW(&wc);
  HWND frame = CreateWindowExW(0, wc.lpszClassName, L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1200, 800,
                               nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(gui->create(plugin, ownApi, false));
  clap::Window window{"win32", {}};
  window.win32 = frame;
  ASSERT_TRUE(gui->setParent(plugin, &window));
  EXPECT_FALSE(gui->setParent(plugin, &window)) << "one window at a time";
  ASSERT_TRUE(gui->show(plugin));
  // The frame has no children of its own, so the first child found is the editor's window.
  HWND child = GetWindow(frame, GW_CHILD);
  ASSERT_NE(child, nullptr);
  RECT r{};
  GetClientRect(child, &r);
  // A client rectangle starts at 0,0, so its right and bottom are the width and height.
  EXPECT_EQ(size(), (std::pair<uint32_t, uint32_t>{static_cast<uint32_t>(r.right), static_cast<uint32_t>(r.bottom)}));
  MSG msg;
  // The window's timer messages arrive only through this thread's message queue, so it has to be
  // pumped. Twenty rounds of 5 ms give the editor about 100 ms to tick.
  for (int k = 0; k < 20; ++k) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(5);
  }
  EXPECT_TRUE(host.liveTimers.empty()) << "the window ticks itself on Windows";
  // The gui is destroyed while the frame still stands. Destroying the frame first would take its
  // children with it and hide a window the plug-in forgot.
  gui->destroy(plugin);
  EXPECT_EQ(GetWindow(frame, GW_CHILD), nullptr);
  DestroyWindow(frame);
}
#endif

}  // namespace
}  // namespace plomir::test

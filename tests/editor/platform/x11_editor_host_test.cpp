#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor/draw/knob.h"
#include "tests/editor/platform/x11_editor_host.h"

namespace plomir::test {
namespace {

// A 1024 x 680 PNG as 0x00RRGGBB words, empty when it cannot be read.
std::vector<uint32_t> readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    const bool ok = image.width == static_cast<png_uint_32>(kWidth) &&
                    image.height == static_cast<png_uint_32>(kHeight) &&
                    png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr);
    png_image_free(&image);
    if (!ok) return {};
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint32_t>(rgb[3 * i]) << 16 | static_cast<uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    }
    return pixels;
}

// The top-left corner of the screen as an RGB PNG.
bool saveScreen(const char* path, unsigned width, unsigned height) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XImage* shot = XGetImage(display, DefaultRootWindow(display), 0, 0, width, height, AllPlanes, ZPixmap);
    XCloseDisplay(display);
    if (!shot) return false;
    std::vector<png_byte> rgb(static_cast<size_t>(width) * height * 3);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(shot, static_cast<int>(x), static_cast<int>(y));
            png_byte* out = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            out[0] = static_cast<png_byte>(pixel >> 16);
            out[1] = static_cast<png_byte>(pixel >> 8);
            out[2] = static_cast<png_byte>(pixel);
        }
    }
    XDestroyImage(shot);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr) != 0;
}

TEST_F(X11EditorHostTest, OffersTheX11ParentTypeOnly) {
    EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported("HWND"), kResultFalse);
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(parent), "HWND"), kResultFalse);
    EXPECT_EQ(child(), None);
}

TEST_F(X11EditorHostTest, AttachedEditorIsAnEmbeddedChildDrivenByTheRunLoop) {
    attach();
    const Window w = child();
    ASSERT_NE(w, None);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(test.display, w, &attributes));
    EXPECT_EQ(attributes.width, kWidth);
    EXPECT_EQ(attributes.height, kHeight);
    EXPECT_EQ(attributes.map_state, IsViewable);
    const Atom xembedInfo = XInternAtom(test.display, "_XEMBED_INFO", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(test.display, w, xembedInfo, 0, 2, False, xembedInfo, &type, &format, &count,
                                 &remaining, &data),
              Success);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(reinterpret_cast<const long*>(data)[0], 0);
    EXPECT_EQ(reinterpret_cast<const long*>(data)[1], 1);
    XFree(data);

    // One repaint timer and one watch on the window's own connection, both the view's.
    ASSERT_EQ(host.timers.size(), 1u);
    EXPECT_EQ(host.timers[0].interval, 33u);
    ASSERT_EQ(host.watches.size(), 1u);
    EXPECT_GE(host.watches[0].fd, 0);
    EXPECT_NE(host.watches[0].fd, ConnectionNumber(test.display));
    void* face = nullptr;
    ASSERT_EQ(host.timers[0].handler->queryInterface(iid::kIPlugView, &face), kResultOk);
    EXPECT_EQ(face, static_cast<void*>(view));
    view->release();

    EXPECT_TRUE(host.runUntil([&] { return host.timerCalls >= 3; }));
    EXPECT_EQ(windowMismatches(expectedFrame()), 0);
}

TEST_F(X11EditorHostTest, PointerGesturesReachTheHostAsEdits) {
    attach();
    host.runFor(50);

    // Knob drag: Hardness, 50 pixels up.
    const KnobSpec& hardness = kKnobLayout[0];
    ASSERT_EQ(hardness.paramId, static_cast<uint32_t>(kParamHardness));
    const double hardStart = value(kParamHardness);
    moveTo(hardness.centerX, hardness.centerY);
    click(1, true);
    moveTo(hardness.centerX, hardness.centerY - 50);
    click(1, false);
    const double hardEnd = hardStart + 50.0 * 0.004;
    EXPECT_EQ(takeEdits(3), (std::vector<Edit>{beginEdit(kParamHardness), performEdit(kParamHardness, hardEnd),
                                                endEdit(kParamHardness)}));
    EXPECT_EQ(value(kParamHardness), hardEnd);

    // Gesture field: press in the middle, drag past its top-left corner (the
    // pointer stays with the editor while the button is held), then back in.
    moveTo(339, 295);
    click(1, true);
    moveTo(-20, 150);
    moveTo(486, 226);
    click(1, false);
    const double bend = (486.0 - 45.0) / 588.0;
    const double force = (226.0 - 180.0) / -230.0 + 1.0;
    EXPECT_EQ(takeEdits(10), (std::vector<Edit>{beginEdit(kParamBend), beginEdit(kParamForce),
                                                 performEdit(kParamBend, 0.5), performEdit(kParamForce, 0.5),
                                                 performEdit(kParamBend, 0.0), performEdit(kParamForce, 1.0),
                                                 performEdit(kParamBend, bend), performEdit(kParamForce, force),
                                                 endEdit(kParamBend), endEdit(kParamForce)}));

    // Double click on Hardness: an ordinary press and release, then the reset
    // to its default in one edit.
    moveTo(hardness.centerX, hardness.centerY);
    click(1, true);
    click(1, false);
    click(1, true);
    click(1, false);
    const double hardDefault = kMaterialPresets[0].values[kParamHardness];
    EXPECT_EQ(takeEdits(5), (std::vector<Edit>{beginEdit(kParamHardness), endEdit(kParamHardness),
                                                beginEdit(kParamHardness),
                                                performEdit(kParamHardness, hardDefault),
                                                endEdit(kParamHardness)}));

    // One wheel notch up over Viscosity.
    const KnobSpec& viscosity = kKnobLayout[1];
    const double viscStart = value(viscosity.paramId);
    moveTo(viscosity.centerX, viscosity.centerY);
    click(4, true);
    click(4, false);
    const double viscEnd = viscStart + 1.0 * 0.025;
    EXPECT_EQ(takeEdits(3), (std::vector<Edit>{beginEdit(viscosity.paramId), performEdit(viscosity.paramId, viscEnd),
                                                endEdit(viscosity.paramId)}));

    EXPECT_EQ(windowMismatches(expectedFrame()), 0);
    EXPECT_GT(host.eventCalls, 0);

    // The README's picture of the editor in an X11 window comes from here.
    if (const char* path = std::getenv("PLOMIR_X11_SCREENSHOT")) {
        EXPECT_TRUE(saveScreen(path, 1180, 840));
    }
}

TEST_F(X11EditorHostTest, RemovedAndAttachedAgain) {
    attach();
    host.runFor(50);
    ASSERT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(child(), None);
    EXPECT_TRUE(host.timers.empty());
    EXPECT_TRUE(host.watches.empty());
    // Input where the editor was reaches nobody.
    test.movePointer(parent, 339, 295);
    test.button(1, true);
    test.button(1, false);
    host.runFor(100);
    EXPECT_TRUE(handler.edits.empty());

    ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"), kResultOk);
    ASSERT_NE(child(), None);
    EXPECT_EQ(host.timers.size(), 1u);
    EXPECT_EQ(host.watches.size(), 1u);
    const KnobSpec& texture = kKnobLayout[8];
    const double start = value(texture.paramId);
    moveTo(texture.centerX, texture.centerY);
    click(5, true);
    click(5, false);
    const double end = start + -1.0 * 0.025;
    EXPECT_EQ(takeEdits(3), (std::vector<Edit>{beginEdit(texture.paramId), performEdit(texture.paramId, end),
                                                endEdit(texture.paramId)}));
    EXPECT_EQ(windowMismatches(expectedFrame()), 0);
}

// Where the run loop comes from, or whether there is one: the editor opens and
// shows its frame in every case.
TEST_F(X11EditorHostTest, RunLoopFromFrameOrHostContextOrNone) {
    struct Case {
        const char* name;
        bool frameOffers;
        bool contextOffers;
    };
    const Case cases[] = {{"host context", false, true}, {"none", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.offerRunLoop = c.frameOffers;
        hostContext.offerRunLoop = c.contextOffers;
        attach();
        ASSERT_NE(child(), None);
        HostRunLoop& loop = c.contextOffers ? hostContext : host;
        EXPECT_EQ(loop.timers.size(), c.contextOffers ? 1u : 0u);
        EXPECT_EQ(loop.watches.size(), c.contextOffers ? 1u : 0u);
        // attached paints at once, with or without ticks, and the frame
        // survives being covered and uncovered.
        XSync(test.display, False);
        EXPECT_EQ(test.countMismatches(child(), expectedFrame().data(), kWidth, kHeight), 0);
        const Window cover = test.createParent(200, 200, 400, 300);
        XDestroyWindow(test.display, cover);
        XSync(test.display, False);
        loop.runFor(100);
        EXPECT_EQ(test.countMismatches(child(), expectedFrame().data(), kWidth, kHeight), 0);
        ASSERT_EQ(view->removed(), kResultOk);
        EXPECT_TRUE(hostContext.timers.empty());
        EXPECT_TRUE(hostContext.watches.empty());
    }
    host.offerRunLoop = true;
}

// A frame handed over while attached moves the registrations to its run loop;
// taking the frame away ends them.
TEST_F(X11EditorHostTest, FrameChangedWhileAttached) {
    host.offerRunLoop = false;
    attach();
    EXPECT_TRUE(host.timers.empty());
    HostRunLoop& other = hostContext;  // any second frame will do
    other.offerRunLoop = true;
    ASSERT_EQ(view->setFrame(&other), kResultOk);
    EXPECT_EQ(other.timers.size(), 1u);
    EXPECT_EQ(other.watches.size(), 1u);
    moveTo(kKnobLayout[1].centerX, kKnobLayout[1].centerY);
    test.button(4, true);
    test.button(4, false);
    other.runUntil([&] { return handler.edits.size() >= 3; });
    EXPECT_EQ(handler.edits.size(), 3u);
    other.offerRunLoop = false;  // it is the host context as well
    ASSERT_EQ(view->setFrame(nullptr), kResultOk);
    EXPECT_TRUE(other.timers.empty());
    EXPECT_TRUE(other.watches.empty());
    host.offerRunLoop = true;
}

// However the host closes: the last release while attached, or its own window
// destroyed before removed.
TEST_F(X11EditorHostTest, ClosingWithoutRemovedOrAfterTheHostWindowIsGone) {
    attach();
    moveTo(339, 295);
    click(1, true);  // a gesture in progress is ended for the host
    EXPECT_EQ(takeEdits(4).size(), 4u);
    EXPECT_EQ(view->release(), 0u);
    view = nullptr;
    EXPECT_EQ(child(), None);
    EXPECT_TRUE(host.timers.empty());
    EXPECT_TRUE(host.watches.empty());
    EXPECT_EQ(handler.edits, (std::vector<Edit>{endEdit(kParamBend), endEdit(kParamForce)}));
    handler.edits.clear();
    click(1, false);
    EXPECT_TRUE(handler.edits.empty());

    view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    attach();
    host.runFor(50);
    XDestroyWindow(test.display, parent);
    XSync(test.display, False);
    host.runFor(100);
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(host.timers.empty());
    EXPECT_TRUE(host.watches.empty());
    parent = None;
}

#ifdef PLOMIR_TOOL_PATH
// The host tool's snapshot of the default state and the freshly opened
// editor are the same picture.
TEST_F(X11EditorHostTest, WindowMatchesTheHostToolSnapshot) {
    char path[] = "/tmp/plomir-snapshot-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    const std::string command = std::string("\"") + PLOMIR_TOOL_PATH + "\" snapshot -o " + path + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<uint32_t> snapshot = readPng(path);
    std::remove(path);
    ASSERT_EQ(snapshot.size(), static_cast<size_t>(kWidth) * kHeight);
    attach();
    EXPECT_EQ(windowMismatches(snapshot), 0);
}
#endif

}  // namespace
}  // namespace plomir::test

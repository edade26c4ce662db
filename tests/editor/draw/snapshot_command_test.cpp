/*
 * Runs the host tool's snapshot command as a separate process and compares the PNG it writes,
 * pixel for pixel, with a frame drawn in this process by renderEditor or renderEditorScaled. A
 * test works out the parameter values its options should produce, calls runTool, then decodes the
 * file with readPng. Both sides hold 0x00RRGGBB, so comparing two vectors settles it. The fixture
 * gives each test its own temporary directory; the refusal tests check the exit status and that no
 * picture appeared.
 */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "editor/draw/canvas.h"
#include "editor/draw/editor_frame.h"
#include "editor/draw/scaled_frame.h"
#include "params/param_table.h"

namespace plomir {
namespace {

// Runs the host tool and returns its exit status; its error output goes to
// errors when given.
int runTool(const std::string& arguments, const std::string& errors = "/dev/null") {
  // The line is parsed by a shell. Only the tool's path and the error file are quoted here, so a
  // caller must quote any argument that contains a space itself.
  const std::string command =
      std::string("\"") + PLOMIR_TOOL_PATH + "\" snapshot " + arguments + " >/dev/null 2>\"" + errors + "\"";
  const int status = std::system(command.c_str());
  // std::system returns a wait status, not an exit code. A command that did not exit normally
  // gives -1, which equals none of the codes the tests expect.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The PNG's pixels as 0x00RRGGBB, empty unless it is 8-bit RGB of the given size.
std::vector<uint32_t> readPng(const std::string& path, int32_t width = kEditorWidth, int32_t height = kEditorHeight) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  if (image.width != static_cast<png_uint_32>(width) || image.height != static_cast<png_uint_32>(height) ||
      image.format != PNG_FORMAT_RGB) {
    // After a successful begin, libpng holds state that png_image_finish_read would release;
    // leaving before that call means freeing it here.
    png_image_free(&image);
    return {};
  }
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  std::vector<uint32_t> pixels(rgb.size() / 3);
  for (size_t i = 0; i < pixels.size(); ++i) {
    // Bytes 0x12, 0x34, 0x56 become 0x00123456. The top byte stays zero, so a drawn frame must
    // leave it zero too in order to match.
    pixels[i] = (uint32_t{rgb[3 * i]} << 16) | (uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
  }
  return pixels;
}

class SnapshotCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char dir[] = "/tmp/plomir-snapshot-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    directory = dir;
    path = directory + "/frame.png";
  }
  void TearDown() override {
    std::remove(path.c_str());
    // rmdir removes only an empty directory, so a test that writes any file besides path must
    // delete it first.
    rmdir(directory.c_str());
  }

  std::vector<uint32_t> rendered(const double* values, bool listOpen, int32_t dragTarget, int32_t x, int32_t y) {
    std::vector<uint32_t> pixels(static_cast<size_t>(kEditorWidth) * kEditorHeight);
    Canvas canvas{pixels.data(), kEditorWidth, kEditorHeight};
    renderEditor(canvas, EditorViewState{values, listOpen, dragTarget, x, y});
    return pixels;
  }

  // The frame renderEditorScaled draws at that size.
  std::vector<uint32_t> renderedAt(const double* values, int32_t width, int32_t height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    // Whole scales need no scratch at all; the extra element keeps the vector from being empty, so
    // data() points at real storage.
    std::vector<uint32_t> scratch(static_cast<size_t>(scaledFrameScratchPixels(width, height)) + 1);
    Canvas canvas{pixels.data(), width, height};
    renderEditorScaled(canvas, scratch.data(), EditorViewState{values, false, -1, -1, -1});
    return pixels;
  }

  std::string directory;
  std::string path;
};

TEST_F(SnapshotCommandTest, DefaultStateIsTheDefaultFrame) {
  ASSERT_EQ(runTool("-o " + path), 0);
  double values[kParamCount] = {};
  for (uint32_t i = 0; i < kEditableParamCount; ++i) values[i] = kMaterialPresets[0].values[i];
  EXPECT_EQ(readPng(path), rendered(values, false, -1, -1, -1));
}

TEST_F(SnapshotCommandTest, PresetTypedValuesListPointerAndButton) {
  ASSERT_EQ(runTool("-o " + path +
                    " --preset \"glass teeth\" --param \"Output=-6 dB\" \"Hold=ON\" --list --pointer 885,87 --press repair"),
            0);
  double values[kParamCount] = {};
  for (uint32_t i = 0; i < kEditableParamCount; ++i) values[i] = kMaterialPresets[1].values[i];
  // Typed values are applied on top of the preset. They arrive normalized: -6 dB is 0.5 and ON is
  // 1.0.
  values[kParamOutput] = 0.5;
  values[kParamHoldShape] = 1.0;
  EXPECT_EQ(readPng(path), rendered(values, true, -3, 885, 87));
}

TEST_F(SnapshotCommandTest, ScaleAndSizeDrawTheScaledFrame) {
  double values[kParamCount] = {};
  for (uint32_t i = 0; i < kEditableParamCount; ++i) values[i] = kMaterialPresets[0].values[i];
  struct Case {
    const char* option;
    int32_t width, height;
  };
  // 1.5 times 1024 x 680 is 1536 x 1020, so the second and third options must give the same
  // picture. 1025x680 is one pixel wider than the layout and takes the path that draws larger and
  // reduces.
  const Case cases[] = {
      {"--scale 2", 2048, 1360}, {"--scale 1.5", 1536, 1020}, {"--size 1536x1020", 1536, 1020},
      {"--size 1025x680", 1025, 680},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(runTool("-o " + path + " " + c.option), 0) << c.option;
    EXPECT_EQ(readPng(path, c.width, c.height), renderedAt(values, c.width, c.height)) << c.option;
  }
}

TEST_F(SnapshotCommandTest, RefusesScalesAndSizesOutsideTheEditorSizes) {
  const std::string errors = directory + "/errors.txt";
  // Covers values that are not finite, scales just outside 1 to 4, trailing text after a number, a
  // width below 1024, a height one row off the proportions, and a missing side.
  const char* refused[] = {"--scale nan",       "--scale 0.99",      "--scale 4.01", "--scale 2x", "--scale inf",
                           "--size 1000x680",   "--size 2048x1361",  "--size 2048",  "--size x680"};
  for (const char* option : refused) {
    EXPECT_EQ(runTool("-o " + path + " " + option, errors), 2) << option;
    EXPECT_NE(access(path.c_str(), F_OK), 0) << option;
  }
  // The message names the value and the nearest size a window can take.
  EXPECT_EQ(runTool("-o " + path + " --size 2050x1300", errors), 2);
  std::stringstream message;
  // The shell truncates the error file on each run, so it holds only the last command's message.
  message << std::ifstream(errors).rdbuf();
  EXPECT_NE(message.str().find("2050x1300"), std::string::npos) << message.str();
  // The closest point to 2050 x 1300 on the 1024:680 line is at a scale of about 1.974, which
  // rounds to 2022 x 1343. Both sides move; neither typed number is kept.
  EXPECT_NE(message.str().find("nearest is 2022x1343"), std::string::npos) << message.str();
  std::remove(errors.c_str());
}

// Status 2 means the arguments were rejected, 1 that the output file could not be written. Values
// out of range, such as 500 %, are refused and not clamped.
TEST_F(SnapshotCommandTest, RefusesBadArgumentsAndUnwritablePaths) {
  EXPECT_EQ(runTool("-o " + path + " --param Nothing=1"), 2);
  EXPECT_EQ(runTool("-o " + path + " --param Output=loud"), 2);
  EXPECT_EQ(runTool("-o " + path + " --param \"Bend=500 %\""), 2);
  EXPECT_EQ(runTool("-o " + path + " --param \"Output=-18.1 dB\""), 2);
  EXPECT_EQ(runTool("-o " + path + " --preset \"WET PAPER\""), 2);
  EXPECT_EQ(runTool("-o " + path + " --pointer 10"), 2);
  EXPECT_EQ(runTool("-o " + path + " --press bypass"), 2);
  EXPECT_EQ(runTool("-o " + directory + "/missing/frame.png"), 1);
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace plomir

// plomir preset and the --preset-file option of render and snapshot, run as
// the built tool on the bundle of this build, with good and broken files.

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "params/param_table.h"
#include "params/state_chunk.h"
#include "params/state_stream.h"
#include "tests/processor/host_doubles.h"
#include "tools/vst_preset_file.h"

namespace {

using plomir::tool::buildPresetFile;
using plomir::tool::parsePresetFile;
using plomir::tool::PresetFile;
using plomir::tool::readWholeFile;

// Runs the built tool through the shell and judges it by its exit status, its printed text and the
// files it leaves. Good input comes from the factory presets; variants are made by taking such a
// file apart, changing its state or its bytes and writing it out again. Renders are compared
// sample for sample with one another, not with stored sound. Files made here share one folder and
// a common prefix, so each case needs file names of its own.
std::string path(const std::string& name) {
  return std::string(PLOMIR_TEST_DIR) + "/preset-" + name;
}

std::string factoryPreset(const std::string& name) {
  return std::string(PLOMIR_PRESET_DIR) + "/" + name + ".vstpreset";
}

// A status of -1 means that the command did not exit normally.
struct ToolRun {
  int status = -1;
  std::string output;  // stdout and stderr together
};

// CTest runs the cases of this file side by side, so every run logs to a file
// of its own.
ToolRun tool(const std::string& arguments) {
  // The process ID separates cases running at the same time, and the counter separates runs within
  // one process: the second run of process 4711 logs to preset-run-4711-2.log.
  static int runs = 0;
  const std::string log = path("run-" + std::to_string(getpid()) + "-" + std::to_string(++runs) + ".log");
  // The order of the redirections matters: stderr is pointed at stdout after stdout already leads
  // to the log, so both end up there.
  const std::string command = std::string(PLOMIR_TOOL) + " " + arguments + " > \"" + log + "\" 2>&1";
  const int status = std::system(command.c_str());
  ToolRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  run.output = text.str();
  std::remove(log.c_str());
  return run;
}

// Needed for preset names with a space, such as STEEL CHAMBER, which the shell would otherwise
// split into two arguments. Nothing inside the text is escaped.
std::string quoted(const std::string& s) {
  return "\"" + s + "\"";
}

bool exists(const std::string& file) {
  struct stat info{};
  return stat(file.c_str(), &info) == 0;
}

void writeBytes(const std::string& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Uses EXPECT because the ASSERT macros only work in functions returning void. After a failure the
// caller still gets a PresetFile, though not a usable one.
PresetFile readFactoryPreset(const std::string& name) {
  std::vector<uint8_t> bytes;
  std::string reason;
  PresetFile file;
  EXPECT_TRUE(readWholeFile(factoryPreset(name), bytes, reason)) << reason;
  EXPECT_TRUE(parsePresetFile(bytes, file, reason)) << reason;
  return file;
}

void writeInput(const std::string& file) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  std::vector<double> samples(2000);
  // Twenty samples at 0.5 open every 200, which gives ten pulses over the 2000 samples.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = (i % 200 < 20) ? 0.5 : 0.0;
  sf_writef_double(f, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(f);
}

// A file that cannot be opened gives an empty vector. Two unreadable files would therefore compare
// equal, which is why callers check for 2000 samples before they compare.
std::vector<double> readSamples(const std::string& file) {
  SF_INFO info{};
  SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
  if (!f) return {};
  std::vector<double> samples(static_cast<size_t>(info.frames * info.channels));
  sf_readf_double(f, samples.data(), info.frames);
  sf_close(f);
  return samples;
}

// The leading space lets this be appended straight to other arguments.
const std::string kBundle = std::string(" --bundle ") + PLOMIR_BUNDLE_DIR;

TEST(PresetCommandTest, ExportWritesTheFilesTheBuildWrote) {
  const std::string folder = path("export");
  ASSERT_EQ(tool("preset export " + quoted(folder) + kBundle).status, 0);
  for (const char* name : {"LIQUID METAL", "GLASS TEETH", "RUBBER BASS", "SPLINTER VOICE", "CRYSTAL BLOOM",
                           "BROKEN CIRCUIT", "STEEL CHAMBER", "SOFT CHROME"}) {
    std::vector<uint8_t> built, exported;
    std::string reason;
    ASSERT_TRUE(readWholeFile(factoryPreset(name), built, reason)) << name;
    ASSERT_TRUE(readWholeFile(folder + "/" + name + ".vstpreset", exported, reason)) << name;
    EXPECT_EQ(exported, built) << name;
  }
}

TEST(PresetCommandTest, ShowListsClassChunksAndValues) {
  const ToolRun ours = tool("preset show " + quoted(factoryPreset("STEEL CHAMBER")) + kBundle);
  ASSERT_EQ(ours.status, 0) << ours.output;
  EXPECT_NE(ours.output.find("class     7F78864BD92E4C189B41C26FAFAA6B72 (PLOMIR)"), std::string::npos) << ours.output;
  // The chunks lie back to back after the 48-byte header: 48 + 260 = 308, where Cont begins.
  EXPECT_NE(ours.output.find("Comp    offset 48       size 260"), std::string::npos) << ours.output;
  EXPECT_NE(ours.output.find("Cont    offset 308      size 260"), std::string::npos) << ours.output;
  EXPECT_NE(ours.output.find("name      STEEL CHAMBER"), std::string::npos) << ours.output;
  EXPECT_NE(ours.output.find("Body Tune          0.35"), std::string::npos) << ours.output;
  // The eight materials are spread evenly from 0 to 1, so STEEL CHAMBER at index 6 is 6 / 7 =
  // 0.8571428571.
  EXPECT_NE(ours.output.find("Material Preset    0.8571428571 STEEL CHAMBER"), std::string::npos) << ours.output;

  // As a host may save it: the processor's state alone.
  const PresetFile factory = readFactoryPreset("SOFT CHROME");
  const std::string bare = path("bare.vstpreset");
  // Only the Comp bytes are carried over, so show must count one chunk and print no name line, yet
  // still list the values.
  writeBytes(bare, buildPresetFile(factory.classId, factory.chunkBytes("Comp"), {}, ""));
  const ToolRun host = tool("preset show " + quoted(bare) + kBundle);
  ASSERT_EQ(host.status, 0) << host.output;
  EXPECT_NE(host.output.find("chunks    1\n"), std::string::npos) << host.output;
  EXPECT_EQ(host.output.find("name "), std::string::npos) << host.output;
  EXPECT_NE(host.output.find("Mix                0.28         28 %"), std::string::npos) << host.output;
}

// With --tail 0 the output is as long as the input, which the checks for 2000 samples rely on.
// Settings must arrive already quoted for the shell, while the input and output paths go in as
// they are and must not contain spaces.
ToolRun render(const std::string& settings, const std::string& input, const std::string& output) {
  std::string arguments = "render --quiet --tail 0";
  arguments += kBundle;
  arguments += " ";
  arguments += settings;
  arguments += " ";
  arguments += input;
  arguments += " ";
  arguments += output;
  return tool(arguments);
}

TEST(PresetCommandTest, RenderTakesEveryValueFromThePresetFile) {
  const std::string input = path("render-in.wav");
  writeInput(input);
  ASSERT_EQ(render("--preset-file " + quoted(factoryPreset("RUBBER BASS")), input, path("from-file.wav")).status, 0);
  // Mix and Output are set by hand beside --preset, so the two renders agree only if the file
  // brings those two values along with the material's own.
  ASSERT_EQ(render("--preset \"RUBBER BASS\" --param Mix=67 --param Output=0", input, path("from-preset.wav")).status,
            0);
  const std::vector<double> fromFile = readSamples(path("from-file.wav"));
  ASSERT_EQ(fromFile.size(), 2000u);
  EXPECT_EQ(fromFile, readSamples(path("from-preset.wav")));
}

// --preset naming the file's own material still brings that material's values
// on top, although the plug-in takes its repeated pick as no new pick.
TEST(PresetCommandTest, PresetOnTopOfAFileOfTheSameMaterial) {
  const std::string input = path("same-material-in.wav");
  writeInput(input);
  const PresetFile factory = readFactoryPreset("RUBBER BASS");
  plomir::test::MemoryStream comp;
  comp.bytes = factory.chunkBytes("Comp");
  plomir::StateValues edited{};
  ASSERT_TRUE(plomir::readStateChunk(&comp, edited));
  // The material stays RUBBER BASS while two of its values move away from it. The state is decoded
  // and encoded again, since a byte changed directly in the chunk would get it refused, as the
  // tampered case below shows.
  edited.values[plomir::kParamBend] = 0.1;
  edited.values[plomir::kParamTexture] = 0.95;
  plomir::test::MemoryStream changed;
  ASSERT_TRUE(plomir::writeStateChunk(&changed, edited));
  const std::string file = path("edited-rubber.vstpreset");
  writeBytes(file, buildPresetFile(factory.classId, changed.bytes, {}, ""));

  ASSERT_EQ(render("--preset-file " + quoted(file), input, path("edited.wav")).status, 0);
  ASSERT_EQ(render("--preset-file " + quoted(file) + " --preset \"RUBBER BASS\"", input, path("edited-picked.wav")).status,
            0);
  ASSERT_EQ(render("--preset-file " + quoted(factoryPreset("RUBBER BASS")), input, path("factory.wav")).status, 0);
  const std::vector<double> picked = readSamples(path("edited-picked.wav"));
  ASSERT_EQ(picked.size(), 2000u);
  EXPECT_EQ(picked, readSamples(path("factory.wav")));
  // Shows that the edits can be heard; without this, the match above could hold even if --preset
  // had done nothing.
  EXPECT_NE(picked, readSamples(path("edited.wav")));
}

// Each broken file is refused by preset show, render and snapshot alike, with
// the file and the reason named, and nothing is written.
TEST(PresetCommandTest, BrokenAndForeignFilesAreRefused) {
  const PresetFile good = readFactoryPreset("GLASS TEETH");
  const std::vector<uint8_t> comp = good.chunkBytes("Comp");
  // Finds the chunk list by counting back from the end of the file: 8 bytes open the list, and
  // three entries of 20 bytes follow, 68 in all. An entry is a 4-byte ID, an 8-byte offset and an
  // 8-byte size, and the first one is Comp's.
  const size_t listAt = good.bytes.size() - 8 - 3 * 20;
  // The name becomes the stem of the case's files, and the reason is text that each command must
  // print.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  std::vector<Case> cases;
  cases.push_back({"foreign", buildPresetFile("0123456789ABCDEF0123456789ABCDEF", comp, {}, ""), "another plug-in"});
  // The list sits at the end, so the first 300 bytes still have a header that points to it but no
  // list.
  cases.push_back({"truncated", std::vector<uint8_t>(good.bytes.begin(), good.bytes.begin() + 300), "outside the file"});
  std::vector<uint8_t> b = good.bytes;
  // Skips the list's opening 8 bytes, then the ID and offset, to reach byte 4 of the little-endian
  // size. Setting it to 1 adds 2^32, turning 260 into 4294967556.
  b[listAt + 8 + 12 + 4] = 0x01;  // Comp's size far past the end
  cases.push_back({"outside", b, "past the end"});
  b = good.bytes;
  // Changes the lowest byte of the offset, so that Comp starts at 8 instead of 48.
  b[listAt + 8 + 4] = 8;  // Comp starting inside the header
  cases.push_back({"header", b, "overlaps the 48-byte header"});
  std::vector<uint8_t> tampered = comp;
  // One flipped bit leaves the container well formed, so this file passes the parser and it is the
  // plug-in that turns the state down.
  tampered[100] ^= 0x01;
  cases.push_back({"refused", buildPresetFile(good.classId, tampered, {}, ""), "refuses its Comp chunk"});
  const std::string input = path("refused-in.wav");
  writeInput(input);
  for (const Case& c : cases) {
    const std::string file = path(std::string(c.name) + ".vstpreset");
    writeBytes(file, c.bytes);
    const std::string wav = path(std::string(c.name) + "-out.wav");
    const std::string png = path(std::string(c.name) + "-out.png");
    // Output left by an earlier run would make the checks that nothing was written fail.
    std::remove(wav.c_str());
    std::remove(png.c_str());
    // All three commands run before any result is checked, so the existence checks after the loop
    // cover whatever any of them wrote.
    const ToolRun runs[] = {
        tool("preset show " + quoted(file) + kBundle),
        render("--preset-file " + quoted(file), input, wav),
        tool("snapshot --preset-file " + quoted(file) + " -o " + png),
    };
    for (const ToolRun& run : runs) {
      EXPECT_NE(run.status, 0) << c.name << ": " << run.output;
      EXPECT_NE(run.output.find(file), std::string::npos) << c.name << ": " << run.output;
      EXPECT_NE(run.output.find(c.reason), std::string::npos) << c.name << ": " << run.output;
    }
    EXPECT_FALSE(exists(wav)) << c.name;
    EXPECT_FALSE(exists(png)) << c.name;
  }
  const ToolRun missing = tool("preset show " + quoted(path("no-such.vstpreset")) + kBundle);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("no-such.vstpreset: cannot open it"), std::string::npos) << missing.output;
}

}  // namespace

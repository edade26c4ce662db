// plomir render end to end: sound files written here, rendered by the tool
// through the bundle of this build, read back with libsndfile.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Sound {
  int rate = 0;
  int channels = 0;
  int format = 0;
  std::vector<double> samples;  // interleaved
};

std::string path(const std::string& name) {
  std::string out = PLOMIR_TEST_DIR;
  out.append("/render-").append(name);
  return out;
}

void writeSound(const std::string& file, const Sound& s) {
  SF_INFO info{};
  info.samplerate = s.rate;
  info.channels = s.channels;
  info.format = s.format;
  SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  const sf_count_t frames = static_cast<sf_count_t>(s.samples.size()) / s.channels;
  EXPECT_EQ(sf_writef_double(f, s.samples.data(), frames), frames);
  sf_close(f);
}

Sound readSound(const std::string& file) {
  Sound s;
  SF_INFO info{};
  SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
  EXPECT_NE(f, nullptr) << file;
  if (!f) return s;
  s.rate = info.samplerate;
  s.channels = info.channels;
  s.format = info.format;
  s.samples.resize(static_cast<size_t>(info.frames * info.channels));
  sf_readf_double(f, s.samples.data(), info.frames);
  sf_close(f);
  return s;
}

Sound testSound(int rate, int channels, int format, int frames) {
  Sound s{rate, channels, format, {}};
  uint32_t noise = 12345;
  for (int i = 0; i < frames; ++i) {
    for (int ch = 0; ch < channels; ++ch) {
      noise = noise * 1664525u + 1013904223u;
      const double burst = (i % 4000 < 300) ? (static_cast<double>(noise >> 8) / 8388608.0 - 1.0) * 0.6 : 0.0;
      s.samples.push_back(0.3 * std::sin(0.01 * i * (ch + 1)) + burst);
    }
  }
  return s;
}

// Each test keeps the tool's messages apart, as CTest runs the tests side by side.
std::string logPath() {
  return path(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".log");
}

int render(const std::string& arguments) {
  const std::string command = std::string(PLOMIR_TOOL) + " render --quiet --bundle " + PLOMIR_BUNDLE_DIR + " " +
                              arguments + " > " + logPath() + " 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Settings reach the processor before its first sample: with Bypass on the
// output is the input, sample for sample, channels in order. The bypassed
// plug-in has nothing to ring with, so its tail is one silent block.
TEST(RenderTest, BypassedRenderIsTheInput) {
  const Sound in = testSound(44100, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 20000);
  writeSound(path("bypass-in.wav"), in);
  ASSERT_EQ(render("--param Bypass=ON " + path("bypass-in.wav") + " " + path("bypass-out.wav")), 0);
  const Sound stored = readSound(path("bypass-in.wav"));
  const Sound out = readSound(path("bypass-out.wav"));
  EXPECT_EQ(out.rate, 44100);
  EXPECT_EQ(out.channels, 2);
  EXPECT_EQ(out.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  ASSERT_EQ(out.samples.size(), stored.samples.size() + 512 * 2);
  for (size_t i = 0; i < stored.samples.size(); ++i) ASSERT_EQ(out.samples[i], stored.samples[i]) << i;
  for (size_t i = stored.samples.size(); i < out.samples.size(); ++i) ASSERT_EQ(out.samples[i], 0.0) << i;
}

// Blocks only cut the stream: any block size gives the same file. (Where a
// tail falls silent is judged per block, so the tail is left out here.)
TEST(RenderTest, BlockSizeDoesNotChangeTheSound) {
  const Sound in = testSound(48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 12000);
  writeSound(path("blocks-in.wav"), in);
  const std::string settings =
      "--tail 0 --64 --preset \"BROKEN CIRCUIT\" --param \"Body Tune=220\" --param \"Output=-6 dB\" ";
  ASSERT_EQ(render(settings + "--block 37 " + path("blocks-in.wav") + " " + path("blocks-37.wav")), 0);
  ASSERT_EQ(render(settings + "--block 4096 " + path("blocks-in.wav") + " " + path("blocks-4096.wav")), 0);
  const Sound a = readSound(path("blocks-37.wav"));
  const Sound b = readSound(path("blocks-4096.wav"));
  ASSERT_EQ(a.samples.size(), in.samples.size());
  EXPECT_EQ(a.samples, b.samples);
  double difference = 0.0;
  for (size_t i = 0; i < in.samples.size(); ++i) difference += std::fabs(a.samples[i] - in.samples[i]);
  EXPECT_GT(difference, 1.0);  // the material did change the sound
}

TEST(RenderTest, MonoSixteenBitAtAnyRate) {
  for (int rate : {8000, 22050, 192000}) {
    const Sound in = testSound(rate, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3000);
    const std::string name = "mono-" + std::to_string(rate);
    writeSound(path(name + "-in.wav"), in);
    ASSERT_EQ(render("--tail 0 " + path(name + "-in.wav") + " " + path(name + "-out.wav")), 0) << rate;
    const Sound out = readSound(path(name + "-out.wav"));
    EXPECT_EQ(out.rate, rate);
    EXPECT_EQ(out.channels, 1);
    EXPECT_EQ(out.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(out.samples.size(), in.samples.size());
  }
}

std::string lastLog() {
  std::ifstream in(logPath());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One click at the start of a tenth of a second, as float so the file holds
// the plug-in's samples exactly.
Sound impulse() {
  Sound s{44100, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, std::vector<double>(4410, 0.0)};
  s.samples[0] = 0.9;
  return s;
}

// A material that rings on after its input keeps ringing in the file, until a
// whole block has come out exactly zero, within the plug-in's 15-second tail.
TEST(RenderTest, ImpulseRingsOnUntilSilence) {
  const Sound in = impulse();
  writeSound(path("impulse.wav"), in);
  ASSERT_EQ(render("--preset \"GLASS TEETH\" " + path("impulse.wav") + " " + path("impulse-glass.wav")), 0);
  const Sound out = readSound(path("impulse-glass.wav"));
  ASSERT_GT(out.samples.size(), in.samples.size() + 2 * 512);
  const size_t tail = out.samples.size() - in.samples.size();
  EXPECT_LE(tail, 661500u);
  EXPECT_EQ(tail % 512, 0u);
  const auto end = out.samples.end();
  EXPECT_TRUE(std::all_of(end - 512, end, [](double v) { return v == 0.0; }));
  // The block before the last still sounded, or the tail would have ended there.
  EXPECT_FALSE(std::all_of(end - 1024, end - 512, [](double v) { return v == 0.0; }));
  double loudest = 0.0;
  for (size_t i = in.samples.size(); i < out.samples.size(); ++i) loudest = std::max(loudest, std::fabs(out.samples[i]));
  EXPECT_GT(loudest, 1e-3);
  char said[64];
  std::snprintf(said, sizeof said, "tail %.3f s until silence)", static_cast<double>(tail) / 44100.0);
  EXPECT_NE(lastLog().find(said), std::string::npos) << lastLog();
}

// A material that rings past every limit: the tail is exactly the limit, the
// plug-in's 15 s (661500 frames at 44.1 kHz) unless --tail sets another, and
// what was rendered before the limit is the same sound whatever the limit.
TEST(RenderTest, TailStopsAtItsLimit) {
  writeSound(path("limit-in.wav"), impulse());
  ASSERT_EQ(render(path("limit-in.wav") + " " + path("impulse-full.wav")), 0);
  EXPECT_NE(lastLog().find("tail 15.000 s up to its limit)"), std::string::npos) << lastLog();
  const Sound full = readSound(path("impulse-full.wav"));
  ASSERT_EQ(full.samples.size(), 4410u + 661500u);

  struct Case {
    const char* tail;
    size_t frames;
    const char* said;
  };
  const Case cases[] = {
      {"0", 0, "no tail)"},
      {"0.0001", 4, "tail 0.000 s up to its limit)"},
      {"0.25", 11025, "tail 0.250 s up to its limit)"},
      {"0.35", 15435, "tail 0.350 s up to its limit)"},  // 0.35 * 44100 comes out a hair below 15435
      {"3", 132300, "tail 3.000 s up to its limit)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    ASSERT_EQ(render(std::string("--block 37 --tail ") + c.tail + " " + path("limit-in.wav") + " " +
                     path("impulse-limited.wav")),
              0);
    EXPECT_NE(lastLog().find(c.said), std::string::npos) << lastLog();
    const Sound out = readSound(path("impulse-limited.wav"));
    ASSERT_EQ(out.samples.size(), 4410u + c.frames);
    EXPECT_TRUE(std::equal(out.samples.begin(), out.samples.end(), full.samples.begin()));
  }
}

TEST(RenderTest, BadTailValuesAreRefused) {
  writeSound(path("bad-tail-in.wav"), impulse());
  std::remove(path("bad-tail.wav").c_str());
  for (const char* value : {"-1", "-0.5", "nan", "inf", "-inf", "ten", "2s", "", "3600.5", "1e9"}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(render(std::string("--tail \"") + value + "\" " + path("bad-tail-in.wav") + " " + path("bad-tail.wav")), 2);
    EXPECT_NE(lastLog().find(std::string("--tail wants seconds from 0 to 3600, got \"") + value + "\""),
              std::string::npos)
        << lastLog();
    EXPECT_EQ(std::fopen(path("bad-tail.wav").c_str(), "rb"), nullptr);
  }
}

// A typed value outside a parameter's range is refused with the range as
// the controller shows it, never clamped; its shown ends are taken.
TEST(RenderTest, ValuesOutsideTheRangeAreRefused) {
  writeSound(path("range-in.wav"), impulse());
  std::string files = " ";
  files.append(path("range-in.wav")).append(" ").append(path("range-out.wav"));
  struct Case {
    const char* setting;
    const char* refusal;  // empty: taken
  };
  const Case cases[] = {
      {"Bend=500 %", "\"500 %\" is outside the range of Bend, -100 % to 100 %"},
      {"Bend=-100.5", "\"-100.5\" is outside the range of Bend, -100 % to 100 %"},
      {"Body Tune=1801 Hz", "\"1801 Hz\" is outside the range of Body Tune, 40 Hz to 1800 Hz"},
      {"Repair Time=0.07", "\"0.07\" is outside the range of Repair Time, 0.08 s to 8.00 s"},
      {"Output=6.1 dB", "\"6.1 dB\" is outside the range of Output, -18.0 dB to 6.0 dB"},
      {"Material Preset=8", "\"8\" is outside the range of Material Preset, LIQUID METAL (0) to SOFT CHROME (7)"},
      {"Bypass=2", "\"2\" is outside the range of Bypass, OFF (0) to ON (1)"},
      {"Bend=1e9", "\"1e9\" is outside the range of Bend, -100 % to 100 %"},
      {"Bend=-100 %", ""},
      {"Body Tune=1800 Hz", ""},
      {"Repair Time=8", ""},
      {"Motion Rate=0.05", ""},
      {"Output=6.0", ""},
      {"Material Preset=7", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    std::remove(path("range-out.wav").c_str());
    const bool taken = c.refusal[0] == 0;
    std::string arguments = "--tail 0 --param \"";
    arguments.append(c.setting).append("\"").append(files);
    EXPECT_EQ(render(arguments), taken ? 0 : 1);
    if (!taken) {
      EXPECT_NE(lastLog().find(std::string("plomir render: ") + c.refusal + "\n"), std::string::npos) << lastLog();
      EXPECT_EQ(std::fopen(path("range-out.wav").c_str(), "rb"), nullptr);
    }
  }
}

TEST(RenderTest, RefusedSettingsAndFiles) {
  const Sound in = testSound(44100, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 500);
  writeSound(path("refused-in.wav"), in);
  std::string files = " ";
  files.append(path("refused-in.wav")).append(" ").append(path("refused-out.wav"));
  EXPECT_EQ(render("--param Nope=1" + files), 1);
  EXPECT_EQ(render("--param Bypass=on" + files), 1);
  EXPECT_EQ(render("--param Strain=5" + files), 1);
  EXPECT_EQ(render("--preset \"steel chamber\"" + files), 1);
  EXPECT_EQ(render(path("no-such.wav") + " " + path("refused-out.wav")), 1);
  EXPECT_EQ(render("--block 0" + files), 2);
  const Sound surround = testSound(44100, 3, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 100);
  writeSound(path("three-in.wav"), surround);
  EXPECT_EQ(render(path("three-in.wav") + " " + path("refused-out.wav")), 1);
}

}  // namespace

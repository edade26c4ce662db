// plomir render end to end: sound files written here, rendered by the tool
// through the bundle of this build, read back with libsndfile.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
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

int render(const std::string& arguments) {
  const std::string command = std::string(PLOMIR_TOOL) + " render --quiet --bundle " + PLOMIR_BUNDLE_DIR + " " +
                              arguments + " > " + path("last.log") + " 2>&1";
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

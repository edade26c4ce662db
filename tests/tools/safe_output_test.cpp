// The host tool never destroys a file: run end to end, with the failures a
// user meets (an output that is the input, a full disk, a damaged input,
// Ctrl-C or a kill) made to happen while the real tool writes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status = -1;  // the exit status, or 1000 + the signal that killed the tool
  std::string log;  // stdout and stderr together
};

// The tool as a user starts it from a terminal: Ctrl-C and kills at their
// defaults, whatever the test runner ignores. before runs in the child just
// before the tool starts; during runs in the test while the tool is running.
ToolRun runTool(const std::vector<std::string>& arguments, const std::string& logPath,
            const std::function<void()>& before = {}, const std::function<void(pid_t)>& during = {}) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(PLOMIR_TOOL));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(log, 1);
    dup2(log, 2);
    for (int signo : {SIGINT, SIGTERM, SIGHUP}) signal(signo, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (before) before();
    execv(PLOMIR_TOOL, argv.data());
    _exit(127);
  }
  ToolRun run;
  if (pid < 0) return run;
  if (during) during(pid);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 1000 + WTERMSIG(status) : -1;
  std::ifstream in(logPath);
  run.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return run;
}

std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A stereo 48 kHz sound of noise bursts over a tone, as 16-bit WAV.
void writeSound(const std::string& path, int frames) {
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  std::vector<double> samples(static_cast<size_t>(frames) * 2);
  uint32_t noise = 777;
  for (size_t i = 0; i < samples.size(); ++i) {
    noise = noise * 1664525u + 1013904223u;
    samples[i] = 0.3 * std::sin(0.02 * static_cast<double>(i / 2)) +
                 ((i / 2) % 6000 < 400 ? (static_cast<double>(noise >> 8) / 8388608.0 - 1.0) * 0.5 : 0.0);
  }
  EXPECT_EQ(sf_writef_double(f, samples.data(), frames), frames);
  sf_close(f);
}

void limitFileSize(rlim_t bytes) {
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}

// Waits until the tool has begun its output (its temporary file exists) and
// returns whether it did within ten seconds.
bool outputStarted(const std::string& folder) {
  for (int tries = 0; tries < 10000; ++tries) {
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().find(".plomir-") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

class SafeOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/plomir-safe-output-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string file(const std::string& name) const { return folder + "/" + name; }

  // The files of the folder that the tool left behind under a temporary name.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.path().filename().string().find(".plomir-") != std::string::npos) names.push_back(entry.path());
    return names;
  }

  ToolRun render(const std::vector<std::string>& arguments, const std::function<void()>& before = {},
             const std::function<void(pid_t)>& during = {}) {
    std::vector<std::string> all = {"render", "--quiet", "--bundle", PLOMIR_BUNDLE_DIR};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return runTool(all, file("tool.log"), before, during);
  }

  std::string folder;
};

// The reported bug: render song.wav song.wav emptied the recording and said it
// had rendered it. Every name for the input is refused before anything is written.
TEST_F(SafeOutputTest, OutputThatIsTheInputIsRefused) {
  writeSound(file("song.wav"), 20000);
  const std::string original = bytesOf(file("song.wav"));
  ASSERT_EQ(link(file("song.wav").c_str(), file("hard.wav").c_str()), 0);
  ASSERT_EQ(symlink("song.wav", file("soft.wav").c_str()), 0);
  fs::create_directory(file("sub"));

  struct Case {
    std::string input;
    std::string output;
  };
  const Case cases[] = {
      {file("song.wav"), file("song.wav")},         {file("song.wav"), file("sub/../song.wav")},
      {file("song.wav"), file("hard.wav")},         {file("song.wav"), file("soft.wav")},
      {file("soft.wav"), file("song.wav")},         {file("hard.wav"), file("soft.wav")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input + " -> " + c.output);
    const ToolRun run = render({c.input, c.output});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.log.find("will not write " + c.output), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("rendered"), std::string::npos) << run.log;
    EXPECT_EQ(bytesOf(file("song.wav")), original);
    EXPECT_TRUE(fs::is_symlink(file("soft.wav")));
    EXPECT_EQ(fs::hard_link_count(file("song.wav")), 2u);
    EXPECT_TRUE(leftovers().empty());
  }
}

// A complete output takes the place of the previous one and keeps its
// permissions; through a link it replaces the file the link leads to.
TEST_F(SafeOutputTest, CompleteOutputReplacesThePreviousOne) {
  writeSound(file("in.wav"), 5000);
  writeBytes(file("out.wav"), "previous");
  chmod(file("out.wav").c_str(), 0640);
  ASSERT_EQ(render({"--tail", "0", file("in.wav"), file("out.wav")}).status, 0);
  EXPECT_EQ(bytesOf(file("out.wav")).substr(0, 4), "RIFF");
  EXPECT_EQ(fs::status(file("out.wav")).permissions(), fs::perms(0640));

  writeBytes(file("target.wav"), "previous");
  ASSERT_EQ(symlink("target.wav", file("link.wav").c_str()), 0);
  ASSERT_EQ(render({"--tail", "0", file("in.wav"), file("link.wav")}).status, 0);
  EXPECT_TRUE(fs::is_symlink(file("link.wav")));
  EXPECT_EQ(bytesOf(file("target.wav")), bytesOf(file("out.wav")));
  EXPECT_TRUE(leftovers().empty());
}

// Failures after the start: the previous output stays byte for byte, no
// temporary file remains, the status is non-zero and the message names the
// file and the reason.
TEST_F(SafeOutputTest, FailureMidwayLeavesThePreviousOutput) {
  writeSound(file("in.wav"), 96000);
  const std::string sound = bytesOf(file("in.wav"));
  writeBytes(file("garbage.wav"), std::string(5000, '\x5A'));
  writeBytes(file("header-only.wav"), sound.substr(0, 30));
  const std::string previous = "a previous output, not a sound file";
  const std::string previousPng = "a previous frame";

  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string output;
    std::string message;
    std::function<void()> before;
  };
  const Case cases[] = {
      {"disk full (file size limit)", {"render", "--bundle", PLOMIR_BUNDLE_DIR, "--quiet", file("in.wav"), file("out.wav")},
       file("out.wav"), "cannot write " + file("out.wav") + ": File too large", [] { limitFileSize(64 * 1024); }},
      {"disk full (/dev/full)", {"render", "--bundle", PLOMIR_BUNDLE_DIR, "--quiet", file("in.wav"), "/dev/full"},
       "", "cannot write /dev/full: No space left on device", {}},
      {"garbage input", {"render", "--bundle", PLOMIR_BUNDLE_DIR, "--quiet", file("garbage.wav"), file("out.wav")},
       file("out.wav"), "cannot read " + file("garbage.wav") + ": ", {}},
      {"header-only input", {"render", "--bundle", PLOMIR_BUNDLE_DIR, "--quiet", file("header-only.wav"), file("out.wav")},
       file("out.wav"), "cannot read " + file("header-only.wav") + ": ", {}},
      {"snapshot, disk full", {"snapshot", "-o", file("frame.png")}, file("frame.png"),
       "cannot write " + file("frame.png") + ": File too large", [] { limitFileSize(16 * 1024); }},
      {"demo, disk full", {"demo", "--bundle", PLOMIR_BUNDLE_DIR, "--out", file("demo")},
       file("demo/demo-input.wav"), "cannot write " + file("demo/demo-input.wav") + ": File too large",
       [] { limitFileSize(64 * 1024); }},
  };
  fs::create_directory(file("demo"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string& kept = c.output == file("frame.png") ? previousPng : previous;
    if (!c.output.empty()) writeBytes(c.output, kept);
    const ToolRun run = runTool(c.arguments, file("tool.log"), c.before);
    EXPECT_EQ(run.status, 1) << run.log;
    EXPECT_NE(run.log.find(c.message), std::string::npos) << run.log;
    if (!c.output.empty()) {
      EXPECT_EQ(bytesOf(c.output), kept);
    }
    EXPECT_EQ(bytesOf(file("in.wav")), sound);
    EXPECT_TRUE(leftovers().empty());
  }
}

// The input cut short while the tool reads it, as a failing disk or another
// program would: the render stops with the reason instead of a shorter output.
TEST_F(SafeOutputTest, InputThatEndsEarlyLeavesThePreviousOutput) {
  writeSound(file("in.wav"), 5 * 48000);
  writeBytes(file("out.wav"), "previous");
  const ToolRun run = render({"--block", "1", "--tail", "0", file("in.wav"), file("out.wav")}, {}, [&](pid_t tool) {
    ASSERT_TRUE(outputStarted(folder));
    kill(tool, SIGSTOP);
    truncate(file("in.wav").c_str(), 44 + 4 * 100);
    kill(tool, SIGCONT);
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.log.find("cannot read " + file("in.wav") + ": it ended after "), std::string::npos) << run.log;
  EXPECT_NE(run.log.find(" of its 240000 frames"), std::string::npos) << run.log;
  EXPECT_EQ(bytesOf(file("out.wav")), "previous");
  EXPECT_TRUE(leftovers().empty());
}

// Ctrl-C and a kill while the output is being written: the tool removes its
// temporary file, says which output it left as it was, and exits 128 + signal.
TEST_F(SafeOutputTest, SignalMidRenderLeavesThePreviousOutput) {
  writeSound(file("in.wav"), 5 * 48000);
  for (int signo : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signo);
    writeBytes(file("out.wav"), "previous");
    const ToolRun run = render({"--block", "1", "--tail", "0", file("in.wav"), file("out.wav")}, {}, [&](pid_t tool) {
      ASSERT_TRUE(outputStarted(folder));
      kill(tool, signo);
    });
    EXPECT_EQ(run.status, 128 + signo);
    const std::string reason = signo == SIGINT ? "interrupted" : "terminated";
    EXPECT_NE(run.log.find("plomir: " + reason + " before " + file("out.wav") + " was complete; it is left as it was"),
              std::string::npos)
        << run.log;
    EXPECT_EQ(bytesOf(file("out.wav")), "previous");
    EXPECT_TRUE(leftovers().empty());
  }
}

}  // namespace

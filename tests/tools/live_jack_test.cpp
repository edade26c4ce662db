// plomir live end to end on a JACK server of the test's own (the dummy
// driver, no sound card): a test client plays a known signal into the
// plug-in's inputs and records its outputs, and the recording must equal
// plomir render of the same signal bit for bit. The server's period changes
// and its death, SIGTERM and the state across runs are covered here too.

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/live_test_support.h"

namespace {

using namespace plomir::test;

// The test's own client: out_1/out_2 play the signal into PLOMIR:in_*,
// in_1/in_2 record PLOMIR:out_*. It waits silent until all four ports are
// connected (plomir live connects them at start), then plays and records
// from the same period on.
class Tester {
public:
    std::vector<float> signal[2];
    std::vector<float> recording[2];
    std::atomic<bool> done{false};

    bool open(size_t recordFrames) {
        for (auto& r : recording) r.assign(recordFrames, 0.0f);
        jack_status_t status{};
        client_ = jack_client_open("tester", JackNoStartServer, &status);
        if (!client_) return false;
        for (int ch = 0; ch < 2; ++ch) {
            out_[ch] = jack_port_register(client_, ("out_" + std::to_string(ch + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                          JackPortIsOutput, 0);
            in_[ch] = jack_port_register(client_, ("in_" + std::to_string(ch + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                         JackPortIsInput, 0);
        }
        jack_set_process_callback(client_, onProcess, this);
        jack_set_xrun_callback(
            client_, [](void* self) { return static_cast<Tester*>(self)->xruns_.fetch_add(1), 0; }, this);
        return jack_activate(client_) == 0;
    }
    bool requestPeriod(jack_nframes_t frames) { return jack_set_buffer_size(client_, frames) == 0; }
    jack_nframes_t period() const { return jack_get_buffer_size(client_); }
    // Xruns the server reported since the client opened.
    int xruns() const { return xruns_.load(); }
    ~Tester() {
        if (client_) jack_client_close(client_);
    }

private:
    static int onProcess(jack_nframes_t frames, void* self) {
        auto* t = static_cast<Tester*>(self);
        float* out[2];
        const float* in[2];
        bool connected = true;
        for (int ch = 0; ch < 2; ++ch) {
            out[ch] = static_cast<float*>(jack_port_get_buffer(t->out_[ch], frames));
            in[ch] = static_cast<const float*>(jack_port_get_buffer(t->in_[ch], frames));
            connected = connected && jack_port_connected(t->out_[ch]) > 0 && jack_port_connected(t->in_[ch]) > 0;
        }
        if (!t->playing_ && connected && !t->done.load()) {
            t->playing_ = true;
            t->position_ = 0;
        }
        for (int ch = 0; ch < 2; ++ch) {
            for (jack_nframes_t i = 0; i < frames; ++i) {
                const size_t at = t->position_ + i;
                out[ch][i] = t->playing_ && at < t->signal[ch].size() ? t->signal[ch][at] : 0.0f;
                if (t->playing_ && at < t->recording[ch].size()) t->recording[ch][at] = in[ch][i];
            }
        }
        if (t->playing_) {
            t->position_ += frames;
            if (t->position_ >= t->recording[0].size()) {
                t->playing_ = false;
                t->done.store(true);
            }
        }
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* out_[2] = {};
    jack_port_t* in_[2] = {};
    bool playing_ = false;
    size_t position_ = 0;
    std::atomic<int> xruns_{0};
};

// Half a second of bursts and tones, different in each channel, then a
// quarter second of silence for the tail.
void makeSignal(std::vector<float> (&signal)[2]) {
    uint32_t noise = 99;
    for (int ch = 0; ch < 2; ++ch) {
        signal[ch].assign(36000, 0.0f);
        for (int i = 0; i < 24000; ++i) {
            noise = noise * 1664525u + 1013904223u;
            const double burst = (i % 6000 < 500) ? (static_cast<double>(noise >> 8) / 8388608.0 - 1.0) * 0.5 : 0.0;
            signal[ch][static_cast<size_t>(i)] = static_cast<float>(0.3 * std::sin(0.02 * i * (ch + 1)) + burst);
        }
    }
}

bool writeStereo(const std::string& path, size_t silence, const std::vector<float> (&signal)[2]) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    std::vector<float> frames((silence + signal[0].size()) * 2, 0.0f);
    for (size_t i = 0; i < signal[0].size(); ++i) {
        frames[(silence + i) * 2] = signal[0][i];
        frames[(silence + i) * 2 + 1] = signal[1][i];
    }
    const sf_count_t n = static_cast<sf_count_t>(frames.size() / 2);
    const bool ok = sf_writef_float(f, frames.data(), n) == n;
    sf_close(f);
    return ok;
}

std::vector<float> readStereo(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return {};
    std::vector<float> frames(static_cast<size_t>(info.frames) * 2);
    sf_readf_float(f, frames.data(), info.frames);
    sf_close(f);
    return frames;
}

int runTool(const std::string& arguments, const std::string& log) {
    const std::string command = std::string(PLOMIR_TOOL) + " " + arguments + " > " + log + " 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Where a recording matches a render: the silence the live instance
// processed before the signal arrived, and how far into the recording the
// signal's first output frame lies.
struct Alignment {
    long silence = -1;
    long lag = -1;
    size_t frames = 0;
    int renders = 0;
};

// The live instance's silent lead-in is not known to the test, only that it
// is whole periods since the processor was last started: each candidate is
// rendered with that much silence before the signal (--block set to the
// period) and compared bit for bit with the recording at the lags a graph of
// two clients can give. The first exact match is the alignment; none within
// the bound fails.
Alignment align(const Tester& t, const std::string& settings, int period, const std::string& tag) {
    Alignment found;
    const size_t length = t.signal[0].size();
    const std::string in = testPath(tag + "-render-in.wav");
    const std::string out = testPath(tag + "-render-out.wav");
    for (long silence = 0; silence <= 64L * period; silence += period) {
        if (!writeStereo(in, static_cast<size_t>(silence), t.signal)) return found;
        ++found.renders;
        const int status = runTool("render --quiet --tail 0 --block " + std::to_string(period) + " --bundle " +
                                       PLOMIR_BUNDLE_DIR + " " + settings + " " + in + " " + out,
                                   testPath(tag + "-render.log"));
        if (status != 0) return found;
        const std::vector<float> rendered = readStereo(out);
        for (long lag = 0; lag <= 3L * period; lag += period) {
            if (static_cast<size_t>(lag) + length > t.recording[0].size()) break;
            bool same = true;
            for (size_t i = 0; i < length && same; ++i) {
                for (int ch = 0; ch < 2 && same; ++ch) {
                    const float live = t.recording[ch][static_cast<size_t>(lag) + i];
                    const float offline = rendered[(static_cast<size_t>(silence) + i) * 2 + ch];
                    same = std::memcmp(&live, &offline, sizeof(float)) == 0;
                }
            }
            if (same) {
                found.silence = silence;
                found.lag = lag;
                found.frames = length;
                return found;
            }
        }
    }
    return found;
}

class LiveJackTest : public ::testing::Test {
protected:
    Server server;
    Tester tester;
    pid_t live = -1;
    std::string log;
    std::string state;

    void SetUp() override {
        if (std::system("command -v jackd > /dev/null") != 0) GTEST_SKIP() << "needs jackd (jackd2)";
        std::string tag = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : tag)
            if (c == '/') c = '-';
        // The probes before the server answers would fill the log with the library's complaints.
        jack_set_error_function([](const char*) {});
        jack_set_info_function([](const char*) {});
        ASSERT_TRUE(server.start(tag)) << readText(testPath(tag + "-jackd.log"));
        log = testPath(tag + ".log");
        state = testPath(tag + "-state.vstpreset");
        std::remove(state.c_str());
        makeSignal(tester.signal);
        ASSERT_TRUE(tester.open(tester.signal[0].size() + 4 * 1024));
    }
    void TearDown() override {
        if (live > 0 && waitFor(live, 0.0) < 0) {
            ::kill(live, SIGKILL);
            waitFor(live, 10.0);
        }
    }

    void startLive(const std::string& settings, const std::string& runLog) {
        std::vector<std::string> arguments = {PLOMIR_TOOL, "live", "--no-editor", "--bundle", PLOMIR_BUNDLE_DIR,
                                              "--state", state, "--in", "tester:out_1", "--in", "tester:out_2",
                                              "--out", "tester:in_1", "--out", "tester:in_2"};
        // settings as a shell would split them: pairs of option and value.
        std::vector<std::string> words;
        std::string word;
        bool quoted = false;
        for (char c : settings + " ") {
            if (c == '"') {
                quoted = !quoted;
            } else if (c == ' ' && !quoted) {
                if (!word.empty()) words.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        arguments.insert(arguments.end(), words.begin(), words.end());
        live = spawn(arguments, runLog);
    }

    // SIGTERM: a clean end within seconds, the state saved.
    void terminateLive(const std::string& runLog) {
        ASSERT_EQ(::kill(live, SIGTERM), 0);
        EXPECT_EQ(waitFor(live, 10.0), 0) << readText(runLog);
        live = -1;
        EXPECT_NE(readText(runLog).find("saved the state to " + state), std::string::npos) << readText(runLog);
    }

    // One take: plomir live started afresh with settings, then (after
    // prepare) the signal played and recorded, and the recording compared
    // with renders. The dummy driver misses deadlines on a busy machine (all
    // the more where real-time scheduling is refused); most such xruns only
    // delay a period, but one that makes the graph skip a client breaks any
    // comparison, so a take that matches no render after an xrun is played
    // again, up to four times. Without an xrun there is no second chance.
    void expectRecordingIsTheRender(const std::string& settings, int period, const std::string& tag,
                                    const std::function<void()>& prepare = {}) {
        for (int take = 1; take <= 4; ++take) {
            tester.done = true;
            std::remove(state.c_str());
            startLive(settings, log);
            if (prepare) prepare();
            if (HasFatalFailure()) return;
            const int xrunsBefore = tester.xruns();
            tester.done = false;
            ASSERT_TRUE(waitUntil([&] { return tester.done.load(); }, 30.0)) << readText(log);
            const int xruns = tester.xruns() - xrunsBefore;
            float peak = 0.0f;
            for (const auto& channel : tester.recording)
                for (float v : channel) peak = std::max(peak, std::fabs(v));
            ASSERT_GT(peak, 0.05f) << "the recording holds no sound";
            const Alignment a = align(tester, settings, period, tag);
            if (a.silence < 0 && xruns > 0) {
                std::printf("[ take %d ] no match after %d xrun%s during the recording, played again\n", take, xruns,
                            xruns == 1 ? "" : "s");
                terminateLive(log);
                continue;
            }
            ASSERT_GE(a.silence, 0) << "no render with whole periods of silence before the signal matches the recording";
            std::printf("[ figures ] %s: %zu stereo frames recorded at %d frames a period equal the render bit for bit; "
                        "the live instance processed %ld frames of silence before the signal, which reached the "
                        "recording %ld frames late (%d render%s tried, take %d)\n",
                        tag.c_str(), a.frames, period, a.silence, a.lag, a.renders, a.renders == 1 ? "" : "s", take);
            terminateLive(log);
            return;
        }
        FAIL() << "every take had an xrun";
    }
};

struct Material {
    const char* tag;
    const char* settings;
};

class LiveMaterialTest : public LiveJackTest, public ::testing::WithParamInterface<Material> {};

TEST_P(LiveMaterialTest, RecordingIsTheRender) { expectRecordingIsTheRender(GetParam().settings, 256, GetParam().tag); }

INSTANTIATE_TEST_SUITE_P(Materials, LiveMaterialTest,
                         ::testing::Values(Material{"glass", "--preset \"GLASS TEETH\""},
                                           Material{"rubber", "--preset \"RUBBER BASS\" --param \"Output=-3 dB\""}),
                         [](const auto& info) { return std::string(info.param.tag); });

// The server's period changes while the plug-in runs: it is set up anew for
// the new period and still sounds exactly as a render with that block size.
TEST_F(LiveJackTest, FollowsThePeriod) {
    expectRecordingIsTheRender("--preset \"SPLINTER VOICE\"", 512, "period-512", [&] {
        // A take played again finds the server at 512 frames already.
        if (tester.period() == 512) return;
        ASSERT_TRUE(waitUntil([&] { return readText(log).find("runs 256 frames") != std::string::npos; }, 10.0))
            << readText(log);
        ASSERT_TRUE(tester.requestPeriod(512));
        ASSERT_TRUE(waitUntil(
            [&] { return readText(log).find("the server now runs 512 frames at 48000 Hz") != std::string::npos; }, 10.0))
            << readText(log);
    });
}

// SIGTERM saves the state; the next run restores it, and a preset given then
// applies on top of it.
TEST_F(LiveJackTest, StateOutlivesTheRun) {
    startLive("--preset \"RUBBER BASS\" --param \"Bend=-50 %\"", log);
    ASSERT_TRUE(waitUntil([&] { return tester.done.load(); }, 30.0)) << readText(log);
    terminateLive(log);
    EXPECT_EQ(runTool("preset show --bundle " + std::string(PLOMIR_BUNDLE_DIR) + " " + state, testPath("show.log")), 0);
    EXPECT_NE(readText(testPath("show.log")).find("Bend               0.25         -50 %"), std::string::npos)
        << readText(testPath("show.log"));

    const std::string second = testPath("second.log");
    startLive("", second);
    ASSERT_TRUE(waitUntil([&] { return readText(second).find("runs 256 frames") != std::string::npos; }, 10.0));
    EXPECT_NE(readText(second).find("restored the state saved in " + state), std::string::npos) << readText(second);
    terminateLive(second);
    EXPECT_EQ(runTool("preset show --bundle " + std::string(PLOMIR_BUNDLE_DIR) + " " + state, testPath("show.log")), 0);
    EXPECT_NE(readText(testPath("show.log")).find("RUBBER BASS"), std::string::npos) << readText(testPath("show.log"));
    EXPECT_NE(readText(testPath("show.log")).find("-50 %"), std::string::npos) << readText(testPath("show.log"));
}

// A server that dies under the plug-in ends the program, reported, with the state saved.
TEST_F(LiveJackTest, ServerKilledWhileRunning) {
    startLive("--param \"Mix=40 %\"", log);
    ASSERT_TRUE(waitUntil([&] { return tester.done.load(); }, 30.0)) << readText(log);
    server.kill();
    EXPECT_EQ(waitFor(live, 20.0), 1) << readText(log);
    live = -1;
    EXPECT_NE(readText(log).find("the JACK server went away"), std::string::npos) << readText(log);
    EXPECT_NE(readText(log).find("saved the state to " + state), std::string::npos) << readText(log);
}

// --no-editor prints a line of meters a second on a terminal (here a
// pseudo-terminal of script(1)), nothing when the output is a file.
TEST_F(LiveJackTest, MetersOnATerminalOnly) {
    if (std::system("command -v script > /dev/null") != 0) GTEST_SKIP() << "needs script (util-linux)";
    const std::string terminal = testPath("terminal.log");
    const std::string command = std::string("script -qfec 'timeout -s TERM 2.6 ") + PLOMIR_TOOL +
                                " live --no-editor --bundle " + PLOMIR_BUNDLE_DIR + " --state " + state + "' " +
                                terminal + " > /dev/null 2>&1";
    // timeout's own status (124) says the tool ran until the signal.
    EXPECT_NE(std::system(command.c_str()), -1);
    const std::string shown = readText(terminal);
    EXPECT_NE(shown.find("\nDamage 0 %  Strain "), std::string::npos) << shown;
    EXPECT_NE(shown.find(" %  in   -inf dBFS  out   -inf dBFS"), std::string::npos) << shown;
    EXPECT_NE(shown.find("saved the state to " + state), std::string::npos) << shown;

    startLive("", log);
    ASSERT_TRUE(waitUntil([&] { return tester.done.load(); }, 30.0)) << readText(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    terminateLive(log);
    EXPECT_EQ(readText(log).find("Damage"), std::string::npos) << readText(log);
}

// Refusals with a non-zero exit before anything runs.
TEST_F(LiveJackTest, MissingPortsServerAndBundleAreRefused) {
    EXPECT_EQ(runTool("live --no-editor --state " + state + " --bundle " + PLOMIR_BUNDLE_DIR + " --in nowhere:out_1", log), 1);
    EXPECT_NE(readText(log).find("no JACK port named \"nowhere:out_1\""), std::string::npos) << readText(log);
    EXPECT_EQ(runTool("live --no-editor --state " + state + " --bundle " + testPath("none.vst3"), log), 1);
    EXPECT_EQ(runTool("live --no-editor --state " + state + " --bundle " + PLOMIR_BUNDLE_DIR + " --param \"Bend=500 %\"", log), 1);
    EXPECT_NE(readText(log).find("outside the range of Bend"), std::string::npos) << readText(log);
    server.kill();
    EXPECT_EQ(runTool("live --no-editor --state " + state + " --bundle " + PLOMIR_BUNDLE_DIR, log), 1);
    EXPECT_NE(readText(log).find("no JACK server"), std::string::npos) << readText(log);
    EXPECT_NE(readText(log).find("jackd -d dummy"), std::string::npos) << readText(log);
    EXPECT_NE(access(state.c_str(), F_OK), 0);
}

}  // namespace

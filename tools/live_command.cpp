/*
 * Runs the plug-in as a live JACK client until a signal, a closed editor window, a lost server or
 * a failed restart ends it. Options, saved state and presets shape a session; an engine on that
 * session is driven by the client's process callback, while the main thread turns a loop that
 * serves descriptors, passes edits on and collects meters. Signals and server callbacks reach that
 * loop through flags and a wake-up pipe. Order matters: the engine starts before the client is
 * activated, and at the end the client closes before the engine stops, the remaining edits are
 * flushed and the state is saved.
 */
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "params/param_table.h"
#include "tools/bundle_loader.h"
#include "tools/commands.h"
#include "tools/jack_client.h"
#include "tools/live_editor.h"
#include "tools/live_engine.h"
#include "tools/live_handler.h"
#include "tools/live_options.h"
#include "tools/live_run_loop.h"
#include "tools/live_state.h"
#include "tools/param_settings.h"
#include "tools/preset_state.h"
#include "tools/safe_output.h"

namespace plomir::tool {

namespace {

// Write end of the wake-up pipe, a global because a signal handler gets no context; it is set
// before the handler is installed.
int gWakeFd = -1;
volatile sig_atomic_t gStopSignal = 0;

// The byte stays in the pipe until it is read, so a signal landing between the loop's test of the
// flag and its wait still ends that wait. The pipe does not block: a full one cannot hang the
// handler, and its unread bytes wake the loop anyway.
void onStopSignal(int signo) {
    gStopSignal = signo;
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(gWakeFd, &byte, 1);
}

// The read end of the wake-up pipe, served by the loop like the editor's descriptors.
class WakeWatch : public Linux::IEventHandler {
public:
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        if (obj) *obj = nullptr;
        return kNoInterface;
    }
    // The object lives on liveCommand's stack, so the count is fixed and release destroys nothing.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor fd) override {
        char bytes[64];
        // Reads until the non-blocking pipe is empty; leftover bytes would keep the descriptor
        // readable.
        while (::read(fd, bytes, sizeof bytes) > 0) {
        }
    }
};

bool openWakePipe(int (&fds)[2], std::string& error) {
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = "no pipe for the main loop";
        return false;
    }
    gWakeFd = fds[1];
    struct sigaction action{};
    action.sa_handler = onStopSignal;
    sigfillset(&action.sa_mask);
    for (int signo : {SIGINT, SIGTERM, SIGHUP}) sigaction(signo, &action, nullptr);
    return true;
}

// Converts a linear peak as 20 * log10(peak): 1.0 gives 0.0 and 0.5 gives -6.0. Zero has no
// logarithm and gets a text of the same six columns.
std::string decibels(float peak) {
    if (peak <= 0.0f) return "  -inf";
    char text[16];
    std::snprintf(text, sizeof text, "%6.1f", 20.0 * std::log10(static_cast<double>(peak)));
    return text;
}

// What the audio thread reported over one second, shown on a terminal.
struct MeterSecond {
    float inputPeak = 0.0f;
    float outputPeak = 0.0f;
    ParamValue damage = 0.0;
    ParamValue strain = 0.0;

    // Peaks keep the largest value since the last print. Damage and strain keep the latest one
    // reported, as a negative value means the block brought none.
    void take(const LiveMeters& m, IEditController& controller) {
        if (m.inputPeak > inputPeak) inputPeak = m.inputPeak;
        if (m.outputPeak > outputPeak) outputPeak = m.outputPeak;
        // The host passes the meters on to the controller, which the editor shows.
        if (m.damage >= 0.0) controller.setParamNormalized(kParamDamage, damage = m.damage);
        if (m.strain >= 0.0) controller.setParamNormalized(kParamStrain, strain = m.strain);
    }
    void print(IEditController& controller) {
        std::printf("Damage %s  Strain %s  in %s dBFS  out %s dBFS\n", valueText(controller, kParamDamage, damage).c_str(),
                    valueText(controller, kParamStrain, strain).c_str(), decibels(inputPeak).c_str(),
                    decibels(outputPeak).c_str());
        std::fflush(stdout);
        // Damage and strain are not reset, so a second without a report shows the last known
        // values.
        inputPeak = outputPeak = 0.0f;
    }
};

// The plug-in as the run starts: the saved state, then the preset file, then
// the preset and --param values as the first block's changes.
bool prepareSession(const LiveOptions& options, const std::string& statePath, IPluginFactory3& factory, Session& s,
                    Changes& settings, std::string& error) {
    if (!s.open(factory, error)) return false;
    StateRestore restored = StateRestore::kNone;
    std::string said;
    if (!restoreState(factory, statePath, s, restored, said, error)) return false;
    if (!said.empty()) std::fprintf(stderr, "plomir live: %s\n", said.c_str());
    if (restored == StateRestore::kSetAside) {
        // A state that was set aside leads to a freshly opened plug-in, on which the preset file
        // and settings are then applied.
        s.close();
        if (!s.open(factory, error)) return false;
    }
    if (!options.presetFile.empty() &&
        !loadPresetFileInto(factory, options.presetFile, *s.component, *s.controller, error))
        return false;
    MemoryStream state;
    // Brings the controller in line with the processor before prepareSettings works with it. The
    // stream is rewound because getState has just written to it.
    if (s.component->getState(&state) == kResultOk) {
        state.position = 0;
        s.controller->setComponentState(&state);
    }
    return prepareSettings(options.preset, options.settings, *s.controller, settings, error);
}

// Follows the server's period and rate: the processor is stopped, set up
// anew and started; the audio thread plays silence meanwhile.
bool followServer(JackNews& news, LiveEngine& engine, std::string& error) {
    // Each exchange reads and clears in one step, so a change noted right afterwards is kept for
    // the next turn. A zero keeps the engine's own value: block 256 with rate 0 at 48000 Hz
    // restarts at 256 frames and 48000 Hz.
    const uint32_t block = news.blockSize.exchange(0);
    const uint32_t rate = news.sampleRate.exchange(0);
    if (block == 0 && rate == 0) return true;
    const double newRate = rate ? static_cast<double>(rate) : engine.sampleRate();
    const int32 newBlock = block ? static_cast<int32>(block) : engine.maxBlock();
    if (newRate == engine.sampleRate() && newBlock == engine.maxBlock()) return true;
    // No settings are passed, since the first start has already flushed them into the processor.
    if (!engine.start(newRate, newBlock, nullptr, error)) return false;
    std::fprintf(stderr, "plomir live: the server now runs %d frames at %d Hz\n", static_cast<int>(newBlock),
                 static_cast<int>(newRate));
    return true;
}

}  // namespace

int liveCommand(int argc, char** argv) {
    LiveOptions options;
    const int usage = parseLiveArguments(argc, argv, options);
    // A value of zero or more is the exit status of a run that ends at the arguments; a negative
    // one means go on.
    if (usage >= 0) return usage;
    const std::string statePath = options.state.empty() ? defaultStatePath() : options.state;
    auto fail = [](const std::string& error) {
        std::fprintf(stderr, "plomir live: %s\n", error.c_str());
        return 1;
    };

    std::string error = outputConflict(statePath, options.presetFile.empty() ? std::vector<std::string>{}
                                                                             : std::vector<std::string>{options.presetFile});
    if (!error.empty()) return fail(error);
    BundleChoice choice;
    // Declared before the session and so destroyed after it: the plug-in's code must outlive its
    // objects.
    LoadedBundle bundle;
    if (!chooseBundle(options.bundle, choice, error) || !bundle.load(choice.path, error)) return fail(error);
    Session session;
    Changes settings;
    if (!prepareSession(options, statePath, *bundle.factory(), session, settings, error)) return fail(error);

    // Made before the client and so gone after it: the process callback runs them to the end.
    LiveEngine engine(session);
    LiveHandler handler(engine);
    int wake[2] = {-1, -1};
    if (!openWakePipe(wake, error)) return fail(error);
    // Also declared before the client, whose callbacks write to it until the client's destructor
    // has closed it.
    JackNews news;
    news.wakeFd = wake[1];
    JackClient jack;
    if (!jack.open(options.name, news, error)) return fail(error);
    std::vector<std::string> named = options.inputs;
    named.insert(named.end(), options.outputs.begin(), options.outputs.end());
    // A wrong port name ends the run here, before the engine starts or any connection is made.
    if (!jack.checkPorts(named, error)) return fail(error);

    session.controller->setComponentHandler(&handler);
    if (!engine.start(jack.sampleRate(), static_cast<int32>(jack.blockSize()), &settings, error)) return fail(error);
    if (!jack.activate(engine, error)) return fail(error);
    std::vector<std::string> said;
    // JACK connects ports of active clients only, so this has to follow activate.
    if (!jack.connect(options.inputs, options.outputs, said, error)) return fail(error);
    for (const std::string& line : said) std::fprintf(stderr, "plomir live: %s\n", line.c_str());
    std::fprintf(stderr, "plomir live: %s runs %u frames at %u Hz; its state is kept in %s\n", jack.name().c_str(),
                 jack.blockSize(), jack.sampleRate(), statePath.c_str());

    LiveRunLoop loop;
    WakeWatch wakeWatch;
    loop.registerEventHandler(&wakeWatch, wake[0]);
    LiveEditor editor;
    if (options.editor) {
        std::string why;
        if (editor.open(*session.controller, loop, why))
            std::fprintf(stderr, "plomir live: the editor is open; closing its window ends the program\n");
        else
            std::fprintf(stderr, "plomir live: %s; running without it (Ctrl-C ends)\n", why.c_str());
    }
    // With an editor the meters show there; without a terminal on standard output the lines are
    // left out.
    const bool meterLines = !options.editor && ::isatty(1);

    int status = 0;
    uint32_t xrunsShown = 0;
    MeterSecond second;
    auto nextSecond = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (gStopSignal == 0) {
        loop.runOnce(100);
        handler.passOn();
        // Emptied on each turn because the ring is small: 64 frames at 48000 Hz make 750 blocks a
        // second, so 256 entries last about a third of a second.
        LiveMeters m;
        while (engine.meters(m)) second.take(m, *session.controller);
        // Leaving by break rather than return leads through the common ending, so the state is
        // still saved.
        if (news.serverGone.load()) {
            std::fprintf(stderr, "plomir live: the JACK server went away\n");
            status = 1;
            break;
        }
        if (editor.closeRequested()) break;
        if (!followServer(news, engine, error)) {
            std::fprintf(stderr, "plomir live: %s\n", error.c_str());
            status = 1;
            break;
        }
        if (std::chrono::steady_clock::now() >= nextSecond) {
            // Advancing from the due time, not from now, keeps the pace from drifting. After a
            // stall the overdue seconds are handled one per turn.
            nextSecond += std::chrono::seconds(1);
            const uint32_t xruns = news.xruns.load();
            if (xruns != xrunsShown) {
                std::fprintf(stderr, "plomir live: %u xrun%s (the server missed its deadline)\n", xruns - xrunsShown,
                             xruns - xrunsShown == 1 ? "" : "s");
                xrunsShown = xruns;
            }
            if (meterLines) second.print(*session.controller);
        }
    }
    if (gStopSignal != 0) std::fprintf(stderr, "plomir live: %s, ending\n", gStopSignal == SIGINT ? "interrupted" : "terminated");

    // The editor goes first, while the loop it is registered with and the controller behind its
    // view still exist.
    editor.close();
    loop.unregisterEventHandler(&wakeWatch);
    jack.close();
    engine.stop();
    // The edit ring is finite, so one pass may not carry everything: passOn hands edits to the
    // ring, flushEdits empties it into the stopped processor, and this repeats until the handler
    // holds none. Saving comes afterwards so that the state includes them.
    do {
        handler.passOn();
        if (!engine.flushEdits()) std::fprintf(stderr, "plomir live: the plug-in refused an edit at the end\n");
    } while (!handler.idle());
    session.controller->setComponentHandler(nullptr);
    if (!saveState(*bundle.factory(), statePath, session, error)) {
        std::fprintf(stderr, "plomir live: the state was not saved: %s\n", error.c_str());
        status = 1;
    } else {
        std::fprintf(stderr, "plomir live: saved the state to %s (%llu frames processed)\n", statePath.c_str(),
                     static_cast<unsigned long long>(engine.framesProcessed()));
    }
    session.close();
    ::close(wake[0]);
    ::close(wake[1]);
    return status;
}

}  // namespace plomir::tool

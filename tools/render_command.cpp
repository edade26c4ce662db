/*
 * Renders a sound file through the plug-in, offline and block by block, and reports what was
 * written. renderCommand turns the arguments into options and prints the outcome; renderFile does
 * the preparation in a fixed order: check paths and input, load the bundle, apply the preset file,
 * prepare the settings, set up and activate, flush the settings, start processing, and only then
 * open the output. runBlocks then feeds the input and the silent tail, writes what comes back and
 * keeps the last meter values. The report is shared along the way: its tail count also decides
 * when the tail has reached its limit.
 */
#include "tools/render_command.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "params/param_table.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/vstspeaker.h"
#include "tools/bundle_loader.h"
#include "tools/commands.h"
#include "tools/param_settings.h"
#include "tools/preset_state.h"
#include "tools/host_session.h"
#include "tools/safe_output.h"
#include "tools/sound_file.h"

namespace plomir::tool {

namespace {

// Draws one line on stderr over and over by returning the carriage, and only when the whole
// percentage has changed, so calling update for every block costs little.
class ProgressBar {
public:
    // Descriptor 2 is stderr; when it is redirected to a file or a pipe, no bar is drawn.
    ProgressBar(long long total, bool enabled) : total_(total), enabled_(enabled && isatty(2)) {}
    void update(long long done) {
        if (!enabled_ || total_ <= 0) return;
        // done is held at total so the bar cannot pass 100, and the product comes before the
        // division to keep the fraction: 24000 of 96000 frames give 25 percent, which fills 10 of
        // the 40 places.
        const int percent = static_cast<int>((done < total_ ? done : total_) * 100 / total_);
        if (percent == shown_) return;
        shown_ = percent;
        char bar[41];
        const int filled = percent * 40 / 100;
        for (int k = 0; k < 40; ++k) bar[k] = k < filled ? '#' : '.';
        bar[40] = 0;
        std::fprintf(stderr, "\rrender [%s] %3d%%", bar, percent);
        // Reached once, since shown_ then stays at 100 and a later finish returns early.
        if (percent == 100) std::fprintf(stderr, "\n");
        std::fflush(stderr);
    }
    // A tail that falls silent before its limit ends the bar early.
    void finish() { update(total_); }

private:
    long long total_;
    bool enabled_;
    // No percentage equals -1, so the first update draws even at 0 percent.
    int shown_ = -1;
};

// The input block by block, then silence for as long as the tail lasts: until
// a whole block of output is exactly zero, or until tailLimit frames have passed.
template <typename Sample>
bool runBlocks(Session& s, InputFile& in, OutputFile& out, const RenderOptions& options, long long tailLimit,
               Changes& meters, RenderReport& report, ParamValue& damage, ParamValue& strain, std::string& error) {
    // The pointer and buffer arrays below have two places; renderFile lets only one or two
    // channels through.
    const int channels = in.info.channels;
    const int32 block = options.blockSize;
    // Files are read and written as interleaved doubles while the plug-in works on one buffer per
    // channel. This one buffer serves both ways: its input is copied out before the output
    // overwrites it.
    std::vector<double> interleaved(static_cast<size_t>(block) * channels);
    std::vector<Sample> inBuffers[2];
    std::vector<Sample> outBuffers[2];
    Sample* inPtr[2] = {nullptr, nullptr};
    Sample* outPtr[2] = {nullptr, nullptr};
    for (int ch = 0; ch < channels; ++ch) {
        inBuffers[ch].assign(static_cast<size_t>(block), Sample(0));
        outBuffers[ch].assign(static_cast<size_t>(block), Sample(0));
        inPtr[ch] = inBuffers[ch].data();
        outPtr[ch] = outBuffers[ch].data();
    }
    AudioBusBuffers inBus;
    AudioBusBuffers outBus;
    inBus.numChannels = outBus.numChannels = channels;
    // The two pointer fields share storage in a union, so the one set here must agree with
    // symbolicSampleSize below and with the size renderFile gave to setupProcessing.
    if constexpr (sizeof(Sample) == 8) {
        inBus.channelBuffers64 = inPtr;
        outBus.channelBuffers64 = outPtr;
    } else {
        inBus.channelBuffers32 = inPtr;
        outBus.channelBuffers32 = outPtr;
    }
    ProcessContext context{};
    context.sampleRate = in.info.samplerate;
    ProcessData data;
    data.processMode = kOffline;
    data.symbolicSampleSize = sizeof(Sample) == 8 ? kSample64 : kSample32;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.outputParameterChanges = &meters;
    data.processContext = &context;

    // An upper bound, as the tail may end sooner. The bar shows only for more than ten seconds of
    // sound, at 48 kHz more than 480000 frames.
    const long long total = in.info.frames + tailLimit;
    ProgressBar progress(total, options.progress && total > 10LL * in.info.samplerate);
    bool inputEnded = false;
    for (;;) {
        long long frames = 0;
        if (!inputEnded) {
            if (!in.read(interleaved.data(), block, frames, error)) return false;
            // A read of zero frames marks the end, and the same pass goes straight on to the first
            // tail block.
            inputEnded = frames == 0;
        }
        if (inputEnded) {
            // With a limit of 1000 and blocks of 512 the tail runs 512, then 488 frames, then
            // stops. A limit of 0 stops here before any tail is written.
            frames = std::min<long long>(block, tailLimit - report.tailFrames);
            if (frames <= 0) break;
            // The buffers still hold the last input block, which would otherwise sound again.
            for (int ch = 0; ch < channels; ++ch) std::fill(inBuffers[ch].begin(), inBuffers[ch].end(), Sample(0));
            // One bit per channel: 1 for mono, 3 for stereo.
            inBus.silenceFlags = (uint64(1) << channels) - 1;
        } else {
            inBus.silenceFlags = 0;
            for (int ch = 0; ch < channels; ++ch) {
                bool silent = true;
                for (long long i = 0; i < frames; ++i) {
                    const double v = interleaved[static_cast<size_t>(i * channels + ch)];
                    inBuffers[ch][static_cast<size_t>(i)] = static_cast<Sample>(v);
                    silent = silent && v == 0.0;
                }
                // A channel is flagged only when all its samples in this block are exactly zero;
                // the zeros are in its buffer all the same.
                if (silent) inBus.silenceFlags |= uint64(1) << ch;
            }
        }
        data.numSamples = static_cast<int32>(frames);
        // Without this the loop below would meet the points of earlier blocks again.
        meters.clear();
        if (s.audio->process(data) != kResultOk) {
            // The time is advanced only after a block is written, so this names the first frame of
            // the refused one.
            error = "the plug-in refused to process the block at frame " + std::to_string(context.projectTimeSamples);
            return false;
        }
        // The host passes the meters on to the controller, as it would to an editor.
        for (int32 k = 0; k < meters.getParameterCount(); ++k) {
            Queue& q = meters.queues[k];
            if (q.count == 0) continue;
            // Only the newest point of a queue counts. A block that reports no meter leaves damage
            // and strain at their earlier values.
            const ParamValue last = q.values[q.count - 1];
            s.controller->setParamNormalized(q.id, last);
            if (q.id == 20) damage = last;
            if (q.id == 21) strain = last;
        }
        bool silent = true;
        for (int ch = 0; ch < channels; ++ch) {
            for (long long i = 0; i < frames; ++i) {
                const double v = static_cast<double>(outBuffers[ch][static_cast<size_t>(i)]);
                interleaved[static_cast<size_t>(i * channels + ch)] = v;
                // An exact test: output that fades to tiny values still counts as sound and keeps
                // the tail going.
                silent = silent && v == 0.0;
            }
        }
        if (!out.write(interleaved.data(), frames, error)) return false;
        report.frames += frames;
        context.projectTimeSamples += frames;
        progress.update(report.frames);
        if (inputEnded) {
            report.tailFrames += frames;
            // Only a full block proves silence. With a limit of 700 and blocks of 512 the second
            // tail block has 188 frames, and even if it is all zero the tail counts as having
            // reached its limit. Silent output while input still comes never ends the render.
            if (silent && frames == block) {
                report.tailEndedSilent = true;
                break;
            }
        }
    }
    progress.finish();
    return true;
}

// Whole frames, never past the limit; the nudge keeps 0.7 s at 48 kHz at 33600
// frames where the product of the two doubles falls a hair short.
long long tailLimitOf(IAudioProcessor& audio, const RenderOptions& options, int sampleRate) {
    // A negative tailSeconds leaves the length to the plug-in; zero is a real choice and means no
    // tail.
    if (options.tailSeconds >= 0.0) return static_cast<long long>(options.tailSeconds * sampleRate + 1e-6);
    const uint32 reported = audio.getTailSamples();
    // The plug-in reports samples, so they are used as they are. An endless tail at 48 kHz becomes
    // 60 * 48000 = 2880000 frames.
    return reported == kInfiniteTail ? static_cast<long long>(kEndlessTailSeconds) * sampleRate : reported;
}

// Seconds come from the frames written, so 96000 tail frames at 48 kHz read "tail 2.000 s",
// followed by what ended it.
std::string tailText(const RenderReport& report) {
    if (report.tailFrames == 0 && !report.tailEndedSilent) return "no tail";
    char text[80];
    std::snprintf(text, sizeof text, "tail %.3f s %s", static_cast<double>(report.tailFrames) / report.sampleRate,
                  report.tailEndedSilent ? "until silence" : "up to its limit");
    return text;
}

}  // namespace

bool renderFile(const RenderOptions& options, RenderReport& report, std::string& error) {
    // runBlocks counts on from these fields, so frames left over from an earlier render would
    // shorten the tail.
    report = RenderReport{};
    // The preset file is read too, so the output may not take its place either.
    std::vector<std::string> readFiles = {options.input};
    if (!options.presetFile.empty()) readFiles.push_back(options.presetFile);
    error = outputConflict(options.output, readFiles);
    if (!error.empty()) return false;

    InputFile in;
    if (!in.open(options.input, error)) return false;
    if (in.info.channels < 1 || in.info.channels > 2) {
        error = options.input + " has " + std::to_string(in.info.channels) + " channels; mono or stereo only";
        return false;
    }
    if (in.info.samplerate < 8000 || in.info.samplerate > 192000) {
        error = options.input + " runs at " + std::to_string(in.info.samplerate) + " Hz; 8000 to 192000 only";
        return false;
    }

    BundleChoice choice;
    LoadedBundle bundle;
    if (!chooseBundle(options.bundle, choice, error) || !bundle.load(choice.path, error)) return false;

    // Declared after bundle, so on every early return the session is destroyed before the bundle
    // it came from.
    Session s;
    if (!s.open(*bundle.factory(), error)) return false;
    if (!options.presetFile.empty() &&
        !loadPresetFileInto(*bundle.factory(), options.presetFile, *s.component, *s.controller, error))
        return false;

    // The controller follows the processor's stored state, as after a project load.
    {
        MemoryStream state;
        if (s.component->getState(&state) == kResultOk) {
            // Saving left the position at the end of the stream; without the rewind the controller
            // would find nothing to read. A plug-in that saves no state is not an error here, and
            // the render goes on.
            state.position = 0;
            s.controller->setComponentState(&state);
        }
    }

    Changes settings;
    // Comes after the preset file and the state transfer, so the controller handed in already
    // holds the values these settings are laid over.
    if (!prepareSettings(options.preset, options.settings, *s.controller, settings, error)) return false;

    SpeakerArrangement arrangement = in.info.channels == 2 ? SpeakerArr::kStereo : SpeakerArr::kMono;
    SpeakerArrangement inputs[1] = {arrangement};
    SpeakerArrangement outputs[1] = {arrangement};
    if (s.audio->setBusArrangements(inputs, 1, outputs, 1) != kResultOk)
        return Session::fail(error, "the plug-in refused the bus arrangement");
    // Buses are activated while the component is still inactive, as VST 3 expects.
    for (BusDirection dir : {kInput, kOutput})
        for (int32 k = 0; k < s.component->getBusCount(kAudio, dir); ++k) s.component->activateBus(kAudio, dir, k, true);

    const int32 sampleSize = options.sample64 ? kSample64 : kSample32;
    if (s.audio->canProcessSampleSize(sampleSize) != kResultTrue)
        return Session::fail(error, "the plug-in cannot process this sample size");
    // The block size is a maximum; the last input block and the last tail block may be shorter.
    ProcessSetup setup{kOffline, sampleSize, options.blockSize, static_cast<SampleRate>(in.info.samplerate)};
    if (s.audio->setupProcessing(setup) != kResultOk) return Session::fail(error, "the plug-in refused the setup");
    if (s.component->setActive(true) != kResultOk) return Session::fail(error, "the plug-in refused to activate");
    s.activeState = true;
    // Asked after setup, because a tail counted in samples can depend on the sample rate.
    const long long tailLimit = tailLimitOf(*s.audio, options, in.info.samplerate);

    // The settings go in as a flush before processing starts, so the first
    // sample is already rendered with them rather than gliding toward them.
    ProcessData flush;
    flush.processMode = kOffline;
    flush.symbolicSampleSize = sampleSize;
    flush.numSamples = 0;
    flush.inputParameterChanges = &settings;
    if (s.audio->process(flush) != kResultOk) return Session::fail(error, "the plug-in refused the settings");
    if (s.audio->setProcessing(true) != kResultOk) return Session::fail(error, "the plug-in refused to start");
    s.processing = true;

    SF_INFO outInfo{};
    outInfo.samplerate = in.info.samplerate;
    outInfo.channels = in.info.channels;
    outInfo.format = outputFormat(in.info);
    OutputFile out;
    // Opened only once the plug-in has accepted everything, so a refusal above never begins an
    // output.
    if (!out.open(options.output, outInfo, error)) return false;

    report.channels = in.info.channels;
    report.sampleRate = in.info.samplerate;
    Changes meters;
    ParamValue damage = 0.0;
    ParamValue strain = 0.0;
    const bool ok =
        options.sample64 ? runBlocks<double>(s, in, out, options, tailLimit, meters, report, damage, strain, error)
                         : runBlocks<float>(s, in, out, options, tailLimit, meters, report, damage, strain, error);
    // finish is what completes the output, and it is skipped when a block failed.
    if (!ok || !out.finish(error)) return false;

    // The meter texts come from the controller, so they are fetched before the session is closed.
    report.damage = valueText(*s.controller, 20, damage);
    report.strain = valueText(*s.controller, 21, strain);
    report.tail = tailText(report);
    s.close();
    return true;
}

int renderCommand(int argc, char** argv) {
    RenderOptions options;
    // Zero or more is an exit code to return at once, 0 after help and 2 for wrong usage; -1 means
    // go on. A failed render exits with 1.
    const int usage = parseRenderArguments(argc, argv, options);
    if (usage >= 0) return usage;

    RenderReport report;
    std::string error;
    if (!renderFile(options, report, error)) {
        std::fprintf(stderr, "plomir render: %s\n", error.c_str());
        return 1;
    }
    std::printf("rendered %s -> %s (%lld frames, %d Hz, %s, %s, %s)\n", options.input.c_str(),
                options.output.c_str(), report.frames, report.sampleRate, report.channels == 2 ? "stereo" : "mono",
                options.sample64 ? "64-bit" : "32-bit", report.tail.c_str());
    std::printf("meters at the end: Damage %s, Strain %s\n", report.damage.c_str(), report.strain.c_str());
    return 0;
}

}  // namespace plomir::tool

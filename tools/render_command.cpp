#include "tools/render_command.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/vstspeaker.h"
#include "tools/bundle_loader.h"
#include "tools/commands.h"
#include "tools/preset_state.h"

namespace plomir::tool {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

bool sameBytes(const TUID a, const TUID b) { return std::memcmp(a, b, sizeof(TUID)) == 0; }

// Host objects live on the stack of one render; their counts only guard
// against a plug-in that releases more than it took.
struct HostContext : FUnknown {
    int32 refs = 1;
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        if (obj) *obj = nullptr;
        return obj ? kNoInterface : kInvalidArgument;
    }
    uint32 PLUGIN_API addRef() override { return static_cast<uint32>(++refs); }
    uint32 PLUGIN_API release() override { return static_cast<uint32>(--refs); }
};

// The controller's edits have nowhere to go in an offline render.
struct SilentHandler : IComponentHandler {
    int32 refs = 1;
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (!obj) return kInvalidArgument;
        *obj = nullptr;
        if (sameBytes(iid, FUnknown_iid) || sameBytes(iid, IComponentHandler_iid)) {
            *obj = static_cast<IComponentHandler*>(this);
            ++refs;
            return kResultOk;
        }
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return static_cast<uint32>(++refs); }
    uint32 PLUGIN_API release() override { return static_cast<uint32>(--refs); }
    tresult PLUGIN_API beginEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit(ParamID, ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
};

// Fixed-capacity queues and lists, so the render loop allocates nothing either.
struct Queue : IParamValueQueue {
    static constexpr int32 kCapacity = 16;
    ParamID id = 0;
    int32 count = 0;
    int32 offsets[kCapacity] = {};
    ParamValue values[kCapacity] = {};

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (!obj) return kInvalidArgument;
        *obj = nullptr;
        if (sameBytes(iid, FUnknown_iid) || sameBytes(iid, IParamValueQueue_iid)) {
            *obj = static_cast<IParamValueQueue*>(this);
            return kResultOk;
        }
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return count; }
    tresult PLUGIN_API getPoint(int32 index, int32& offset, ParamValue& value) override {
        if (index < 0 || index >= count) return kResultFalse;
        offset = offsets[index];
        value = values[index];
        return kResultOk;
    }
    tresult PLUGIN_API addPoint(int32 offset, ParamValue value, int32& index) override {
        if (count == kCapacity) return kResultFalse;
        offsets[count] = offset;
        values[count] = value;
        index = count++;
        return kResultOk;
    }
};

struct Changes : IParameterChanges {
    static constexpr int32 kCapacity = 64;
    Queue queues[kCapacity];
    int32 count = 0;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (!obj) return kInvalidArgument;
        *obj = nullptr;
        if (sameBytes(iid, FUnknown_iid) || sameBytes(iid, IParameterChanges_iid)) {
            *obj = static_cast<IParameterChanges*>(this);
            return kResultOk;
        }
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    int32 PLUGIN_API getParameterCount() override { return count; }
    IParamValueQueue* PLUGIN_API getParameterData(int32 index) override {
        return (index >= 0 && index < count) ? &queues[index] : nullptr;
    }
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) override {
        for (int32 k = 0; k < count; ++k) {
            if (queues[k].id == id) {
                index = k;
                return &queues[k];
            }
        }
        if (count == kCapacity) return nullptr;
        queues[count].id = id;
        queues[count].count = 0;
        index = count;
        return &queues[count++];
    }
    void clear() { count = 0; }
};

// The stored state on its way from the processor to the controller.
struct MemoryStream : IBStream {
    std::vector<char> bytes;
    size_t position = 0;
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        if (obj) *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API read(void* buffer, int32 n, int32* got) override {
        const size_t count = std::min(static_cast<size_t>(n < 0 ? 0 : n), bytes.size() - position);
        std::memcpy(buffer, bytes.data() + position, count);
        position += count;
        if (got) *got = static_cast<int32>(count);
        return kResultOk;
    }
    tresult PLUGIN_API write(void* buffer, int32 n, int32* put) override {
        if (n < 0) return kInvalidArgument;
        bytes.insert(bytes.end(), static_cast<char*>(buffer), static_cast<char*>(buffer) + n);
        if (put) *put = n;
        return kResultOk;
    }
    tresult PLUGIN_API seek(int64 pos, int32, int64* result) override {
        position = static_cast<size_t>(pos);
        if (result) *result = pos;
        return kResultOk;
    }
    tresult PLUGIN_API tell(int64* pos) override {
        if (pos) *pos = static_cast<int64>(position);
        return kResultOk;
    }
};

std::string quoted(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
}

std::string lowered(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void widen(const std::string& text, String128 out) {
    size_t n = 0;
    for (; n < text.size() && n < 127; ++n) out[n] = static_cast<char16>(static_cast<unsigned char>(text[n]));
    out[n] = 0;
}

std::string valueText(IEditController& controller, ParamID id, ParamValue value) {
    String128 text{};
    if (controller.getParamStringByValue(id, value, text) != kResultOk) return "?";
    ParameterInfo info{};
    std::string units;
    for (int32 k = 0; k < controller.getParameterCount(); ++k) {
        if (controller.getParameterInfo(k, info) == kResultOk && info.id == id) {
            units = narrowText(info.units, 128);
            break;
        }
    }
    std::string shown = narrowText(text, 128);
    if (!units.empty()) shown += " " + units;
    return shown;
}

// The parameter a user names by its title (or short title), any case.
bool findParameter(IEditController& controller, const std::string& name, ParameterInfo& found) {
    const std::string wanted = lowered(name);
    for (int32 k = 0; k < controller.getParameterCount(); ++k) {
        ParameterInfo info{};
        if (controller.getParameterInfo(k, info) != kResultOk) continue;
        if (lowered(narrowText(info.title, 128)) == wanted || lowered(narrowText(info.shortTitle, 128)) == wanted) {
            found = info;
            return true;
        }
    }
    return false;
}

std::string trimmed(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

struct InputFile {
    SNDFILE* file = nullptr;
    SF_INFO info{};
    ~InputFile() {
        if (file) sf_close(file);
    }
};

struct OutputFile {
    SNDFILE* file = nullptr;
    ~OutputFile() {
        if (file) sf_close(file);
    }
};

class ProgressBar {
public:
    ProgressBar(long long total, bool enabled) : total_(total), enabled_(enabled && isatty(2)) {}
    void update(long long done) {
        if (!enabled_ || total_ <= 0) return;
        const int percent = static_cast<int>(done * 100 / total_);
        if (percent == shown_) return;
        shown_ = percent;
        char bar[41];
        const int filled = percent * 40 / 100;
        for (int k = 0; k < 40; ++k) bar[k] = k < filled ? '#' : '.';
        bar[40] = 0;
        std::fprintf(stderr, "\rrender [%s] %3d%%", bar, percent);
        if (percent == 100) std::fprintf(stderr, "\n");
        std::fflush(stderr);
    }

private:
    long long total_;
    bool enabled_;
    int shown_ = -1;
};

// One host session: both classes created from the factory, initialized,
// connected and torn down in the order a host uses.
class Session {
public:
    ~Session() { close(); }

    bool open(IPluginFactory3& factory, std::string& error) {
        TUID processorCid{};
        bool found = false;
        for (int32 k = 0; k < factory.countClasses() && !found; ++k) {
            PClassInfo info{};
            if (factory.getClassInfo(k, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0) {
                std::memcpy(processorCid, info.cid, sizeof(TUID));
                found = true;
            }
        }
        if (!found) return fail(error, "the bundle offers no audio effect class");
        void* obj = nullptr;
        if (factory.createInstance(processorCid, IComponent_iid, &obj) != kResultOk || !obj)
            return fail(error, "the factory did not create the processor");
        component = static_cast<IComponent*>(obj);
        if (component->initialize(&context) != kResultOk) return fail(error, "the processor refused initialize");
        componentInitialized = true;
        if (component->queryInterface(IAudioProcessor_iid, &obj) != kResultOk || !obj)
            return fail(error, "the processor has no IAudioProcessor");
        audio = static_cast<IAudioProcessor*>(obj);

        TUID controllerCid{};
        if (component->getControllerClassId(controllerCid) != kResultOk)
            return fail(error, "the processor names no controller class");
        if (factory.createInstance(controllerCid, IEditController_iid, &obj) != kResultOk || !obj)
            return fail(error, "the factory did not create the controller");
        controller = static_cast<IEditController*>(obj);
        if (controller->initialize(&context) != kResultOk) return fail(error, "the controller refused initialize");
        controllerInitialized = true;
        controller->setComponentHandler(&handler);

        // Connected both ways, as hosts do, although no message is exchanged.
        if (component->queryInterface(IConnectionPoint_iid, &obj) == kResultOk)
            componentPoint = static_cast<IConnectionPoint*>(obj);
        if (controller->queryInterface(IConnectionPoint_iid, &obj) == kResultOk)
            controllerPoint = static_cast<IConnectionPoint*>(obj);
        if (componentPoint && controllerPoint) {
            componentPoint->connect(controllerPoint);
            controllerPoint->connect(componentPoint);
        }
        return true;
    }

    void close() {
        if (processing) audio->setProcessing(false);
        processing = false;
        if (activeState) component->setActive(false);
        activeState = false;
        if (componentPoint && controllerPoint) {
            componentPoint->disconnect(controllerPoint);
            controllerPoint->disconnect(componentPoint);
        }
        if (componentPoint) componentPoint->release();
        if (controllerPoint) controllerPoint->release();
        componentPoint = controllerPoint = nullptr;
        if (controllerInitialized) controller->terminate();
        controllerInitialized = false;
        if (controller) controller->release();
        controller = nullptr;
        if (audio) audio->release();
        audio = nullptr;
        if (componentInitialized) component->terminate();
        componentInitialized = false;
        if (component) component->release();
        component = nullptr;
    }

    static bool fail(std::string& error, const std::string& why) {
        error = why;
        return false;
    }

    HostContext context;
    SilentHandler handler;
    IComponent* component = nullptr;
    IAudioProcessor* audio = nullptr;
    IEditController* controller = nullptr;
    IConnectionPoint* componentPoint = nullptr;
    IConnectionPoint* controllerPoint = nullptr;
    bool componentInitialized = false;
    bool controllerInitialized = false;
    bool activeState = false;
    bool processing = false;
};

// The user's settings as controller values and as one queue per parameter:
// the preset first, then every --param in the order given.
bool prepareSettings(const RenderOptions& options, IEditController& controller, Changes& changes,
                     std::string& error) {
    auto set = [&](const ParameterInfo& info, const std::string& text) {
        if (info.flags & ParameterInfo::kIsReadOnly) {
            error = quoted(narrowText(info.title, 128)) + " is read-only";
            return false;
        }
        String128 typed{};
        widen(text, typed);
        ParamValue value = 0.0;
        if (controller.getParamValueByString(info.id, typed, value) != kResultOk) {
            error = quoted(text) + " is not a value of " + narrowText(info.title, 128);
            return false;
        }
        controller.setParamNormalized(info.id, value);
        int32 index = 0;
        IParamValueQueue* queue = changes.addParameterData(info.id, index);
        int32 point = 0;
        if (!queue || queue->addPoint(0, value, point) != kResultOk) {
            error = "too many settings";
            return false;
        }
        return true;
    };
    if (!options.preset.empty()) {
        ParameterInfo info{};
        if (!findParameter(controller, "Material Preset", info)) {
            error = "the plug-in has no Material Preset parameter";
            return false;
        }
        if (!set(info, options.preset)) return false;
    }
    for (const std::string& setting : options.settings) {
        const size_t equals = setting.find('=');
        if (equals == std::string::npos) {
            error = "--param wants NAME=TEXT, got " + quoted(setting);
            return false;
        }
        const std::string name = trimmed(setting.substr(0, equals));
        ParameterInfo info{};
        if (!findParameter(controller, name, info)) {
            error = "no parameter named " + quoted(name);
            return false;
        }
        if (!set(info, trimmed(setting.substr(equals + 1)))) return false;
    }
    return true;
}

int outputFormat(const SF_INFO& in) {
    const int subtype = in.format & SF_FORMAT_SUBMASK;
    SF_INFO probe{};
    probe.samplerate = in.samplerate;
    probe.channels = in.channels;
    probe.format = SF_FORMAT_WAV | subtype;
    if (sf_format_check(&probe)) return probe.format;
    return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
}

template <typename Sample>
bool runBlocks(Session& s, InputFile& in, OutputFile& out, const RenderOptions& options, Changes& meters,
               ParamValue& damage, ParamValue& strain, std::string& error) {
    const int channels = in.info.channels;
    const int32 block = options.blockSize;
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

    ProgressBar progress(in.info.frames, options.progress && in.info.frames > 10LL * in.info.samplerate);
    long long done = 0;
    for (;;) {
        const sf_count_t frames = sf_readf_double(in.file, interleaved.data(), block);
        if (frames <= 0) break;
        inBus.silenceFlags = 0;
        for (int ch = 0; ch < channels; ++ch) {
            bool silent = true;
            for (sf_count_t i = 0; i < frames; ++i) {
                const double v = interleaved[static_cast<size_t>(i * channels + ch)];
                inBuffers[ch][static_cast<size_t>(i)] = static_cast<Sample>(v);
                silent = silent && v == 0.0;
            }
            if (silent) inBus.silenceFlags |= uint64(1) << ch;
        }
        data.numSamples = static_cast<int32>(frames);
        meters.clear();
        if (s.audio->process(data) != kResultOk) {
            error = "process refused a block";
            return false;
        }
        // The host passes the meters on to the controller, as it would to an editor.
        for (int32 k = 0; k < meters.getParameterCount(); ++k) {
            Queue& q = meters.queues[k];
            if (q.count == 0) continue;
            const ParamValue last = q.values[q.count - 1];
            s.controller->setParamNormalized(q.id, last);
            if (q.id == 20) damage = last;
            if (q.id == 21) strain = last;
        }
        for (int ch = 0; ch < channels; ++ch)
            for (sf_count_t i = 0; i < frames; ++i)
                interleaved[static_cast<size_t>(i * channels + ch)] = static_cast<double>(outBuffers[ch][static_cast<size_t>(i)]);
        if (sf_writef_double(out.file, interleaved.data(), frames) != frames) {
            error = std::string("cannot write the output: ") + sf_strerror(out.file);
            return false;
        }
        done += frames;
        context.projectTimeSamples += frames;
        progress.update(done);
    }
    return true;
}

void printUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: plomir render [options] INPUT.wav OUTPUT.wav\n"
                 "\n"
                 "Renders a mono or stereo sound file (8 to 192 kHz, 16/24/32-bit or float) through the\n"
                 "plug-in, loaded and driven as a host does. The output is a WAV file with the input's\n"
                 "rate, channels and sample format.\n"
                 "\n"
                 "options:\n"
                 "  --preset-file FILE   a .vstpreset of this plug-in; its Comp chunk sets every value first\n"
                 "  --preset NAME        material preset, e.g. \"GLASS TEETH\"\n"
                 "  --param NAME=TEXT    a parameter by its title, as typed in a host, e.g. \"Output=-6 dB\";\n"
                 "                       repeatable, applied after the preset\n"
                 "  --64                 64-bit processing (default 32-bit)\n"
                 "  --block N            samples per block, 1 to 8192 (default 512)\n"
                 "  --bundle PATH        the bundle to load (default: installed, else this build's)\n"
                 "  --quiet              no progress bar\n");
}

}  // namespace

bool renderFile(const RenderOptions& options, RenderReport& report, std::string& error) {
    InputFile in;
    in.file = sf_open(options.input.c_str(), SFM_READ, &in.info);
    if (!in.file) {
        error = "cannot read " + options.input + ": " + sf_strerror(nullptr);
        return false;
    }
    if (in.info.channels < 1 || in.info.channels > 2) {
        error = options.input + " has " + std::to_string(in.info.channels) + " channels; mono or stereo only";
        return false;
    }
    if (in.info.samplerate < 8000 || in.info.samplerate > 192000) {
        error = options.input + " runs at " + std::to_string(in.info.samplerate) + " Hz; 8000 to 192000 only";
        return false;
    }

    LoadedBundle bundle;
    const std::string path = options.bundle.empty() ? defaultBundlePath() : options.bundle;
    if (!bundle.load(path, error)) return false;

    Session s;
    if (!s.open(*bundle.factory(), error)) return false;
    if (!options.presetFile.empty() &&
        !loadPresetFileInto(*bundle.factory(), options.presetFile, *s.component, *s.controller, error))
        return false;

    // The controller follows the processor's stored state, as after a project load.
    {
        MemoryStream state;
        if (s.component->getState(&state) == kResultOk) s.controller->setComponentState(&state);
    }

    Changes settings;
    if (!prepareSettings(options, *s.controller, settings, error)) return false;

    SpeakerArrangement arrangement = in.info.channels == 2 ? SpeakerArr::kStereo : SpeakerArr::kMono;
    SpeakerArrangement inputs[1] = {arrangement};
    SpeakerArrangement outputs[1] = {arrangement};
    if (s.audio->setBusArrangements(inputs, 1, outputs, 1) != kResultOk)
        return Session::fail(error, "the plug-in refused the bus arrangement");
    for (BusDirection dir : {kInput, kOutput})
        for (int32 k = 0; k < s.component->getBusCount(kAudio, dir); ++k) s.component->activateBus(kAudio, dir, k, true);

    const int32 sampleSize = options.sample64 ? kSample64 : kSample32;
    if (s.audio->canProcessSampleSize(sampleSize) != kResultTrue)
        return Session::fail(error, "the plug-in cannot process this sample size");
    ProcessSetup setup{kOffline, sampleSize, options.blockSize, static_cast<SampleRate>(in.info.samplerate)};
    if (s.audio->setupProcessing(setup) != kResultOk) return Session::fail(error, "the plug-in refused the setup");
    if (s.component->setActive(true) != kResultOk) return Session::fail(error, "the plug-in refused to activate");
    s.activeState = true;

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
    out.file = sf_open(options.output.c_str(), SFM_WRITE, &outInfo);
    if (!out.file) {
        error = "cannot write " + options.output + ": " + sf_strerror(nullptr);
        return false;
    }
    sf_command(out.file, SFC_SET_CLIPPING, nullptr, SF_TRUE);

    Changes meters;
    ParamValue damage = 0.0;
    ParamValue strain = 0.0;
    const bool ok = options.sample64 ? runBlocks<double>(s, in, out, options, meters, damage, strain, error)
                                     : runBlocks<float>(s, in, out, options, meters, damage, strain, error);
    if (!ok) return false;

    report.frames = in.info.frames;
    report.channels = in.info.channels;
    report.sampleRate = in.info.samplerate;
    report.damage = valueText(*s.controller, 20, damage);
    report.strain = valueText(*s.controller, 21, strain);
    s.close();
    return true;
}

int renderCommand(int argc, char** argv) {
    RenderOptions options;
    std::vector<std::string> files;
    for (int k = 0; k < argc; ++k) {
        const std::string arg = argv[k];
        auto value = [&](const char* what) -> const char* {
            if (k + 1 >= argc) {
                std::fprintf(stderr, "plomir render: %s needs a value\n", what);
                return nullptr;
            }
            return argv[++k];
        };
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout);
            return 0;
        } else if (arg == "--preset") {
            const char* v = value("--preset");
            if (!v) return 2;
            options.preset = v;
        } else if (arg == "--preset-file") {
            const char* v = value("--preset-file");
            if (!v) return 2;
            options.presetFile = v;
        } else if (arg == "--param") {
            const char* v = value("--param");
            if (!v) return 2;
            options.settings.push_back(v);
        } else if (arg == "--64") {
            options.sample64 = true;
        } else if (arg == "--block") {
            const char* v = value("--block");
            if (!v) return 2;
            char* end = nullptr;
            const long n = std::strtol(v, &end, 10);
            if (!end || *end || n < 1 || n > 8192) {
                std::fprintf(stderr, "plomir render: --block wants 1 to 8192, got \"%s\"\n", v);
                return 2;
            }
            options.blockSize = static_cast<int>(n);
        } else if (arg == "--bundle") {
            const char* v = value("--bundle");
            if (!v) return 2;
            options.bundle = v;
        } else if (arg == "--quiet") {
            options.progress = false;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "plomir render: unknown option %s\n\n", arg.c_str());
            printUsage(stderr);
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2) {
        printUsage(stderr);
        return 2;
    }
    options.input = files[0];
    options.output = files[1];

    RenderReport report;
    std::string error;
    if (!renderFile(options, report, error)) {
        std::fprintf(stderr, "plomir render: %s\n", error.c_str());
        return 1;
    }
    std::printf("rendered %s -> %s (%lld frames, %d Hz, %s, %s)\n", options.input.c_str(), options.output.c_str(),
                report.frames, report.sampleRate, report.channels == 2 ? "stereo" : "mono",
                options.sample64 ? "64-bit" : "32-bit");
    std::printf("meters at the end: Damage %s, Strain %s\n", report.damage.c_str(), report.strain.c_str());
    return 0;
}

}  // namespace plomir::tool

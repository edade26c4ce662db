#include "tools/preset_state.h"

#include <cstring>

#include "params/param_table.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "tools/bundle_loader.h"

namespace plomir::tool {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

struct PresetHostContext : FUnknown {
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        if (obj) *obj = nullptr;
        return obj ? kNoInterface : kInvalidArgument;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// A stream over bytes in memory, read from the start.
struct ByteStream : IBStream {
    std::vector<uint8_t> bytes;
    size_t position = 0;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (!obj) return kInvalidArgument;
        *obj = nullptr;
        if (std::memcmp(iid, FUnknown_iid, sizeof(TUID)) != 0 && std::memcmp(iid, IBStream_iid, sizeof(TUID)) != 0)
            return kNoInterface;
        *obj = static_cast<IBStream*>(this);
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numRead) override {
        if (numBytes < 0) return kInvalidArgument;
        const size_t n = std::min(static_cast<size_t>(numBytes), bytes.size() - position);
        if (n > 0) std::memcpy(buffer, bytes.data() + position, n);
        position += n;
        if (numRead) *numRead = static_cast<int32>(n);
        return kResultOk;
    }
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numWritten) override {
        if (numBytes < 0) return kInvalidArgument;
        const auto* from = static_cast<const uint8_t*>(buffer);
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(position), from, from + numBytes);
        position += static_cast<size_t>(numBytes);
        if (numWritten) *numWritten = numBytes;
        return kResultOk;
    }
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override {
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? static_cast<int64>(position)
                                                                       : static_cast<int64>(bytes.size());
        if (base + pos < 0 || base + pos > static_cast<int64>(bytes.size())) return kInvalidArgument;
        position = static_cast<size_t>(base + pos);
        if (result) *result = static_cast<int64>(position);
        return kResultOk;
    }
    tresult PLUGIN_API tell(int64* pos) override {
        if (pos) *pos = static_cast<int64>(position);
        return kResultOk;
    }
};

struct ValueQueue : IParamValueQueue {
    ParamID id = 0;
    std::vector<std::pair<int32, ParamValue>> points;
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        if (obj) *obj = nullptr;
        return obj ? kNoInterface : kInvalidArgument;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32>(points.size()); }
    tresult PLUGIN_API getPoint(int32 index, int32& offset, ParamValue& value) override {
        if (index < 0 || index >= getPointCount()) return kResultFalse;
        offset = points[static_cast<size_t>(index)].first;
        value = points[static_cast<size_t>(index)].second;
        return kResultOk;
    }
    tresult PLUGIN_API addPoint(int32 offset, ParamValue value, int32& index) override {
        index = getPointCount();
        points.emplace_back(offset, value);
        return kResultOk;
    }
};

// Edits in the order they were performed, one queue per parameter, every
// point at the block's first sample.
struct EditList : IParameterChanges {
    std::vector<ValueQueue> queues;
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        if (obj) *obj = nullptr;
        return obj ? kNoInterface : kInvalidArgument;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(queues.size()); }
    IParamValueQueue* PLUGIN_API getParameterData(int32 index) override {
        return index >= 0 && index < getParameterCount() ? &queues[static_cast<size_t>(index)] : nullptr;
    }
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) override {
        for (size_t k = 0; k < queues.size(); ++k) {
            if (queues[k].id == id) {
                index = static_cast<int32>(k);
                return &queues[k];
            }
        }
        queues.emplace_back();
        queues.back().id = id;
        index = static_cast<int32>(queues.size() - 1);
        return &queues.back();
    }
    void perform(ParamID id, ParamValue value) {
        int32 index = 0;
        addParameterData(id, index)->addPoint(0, value, index);
    }
};

// A processor and a controller of the bundle, initialized and released in the
// order a host uses.
struct PluginPair {
    PresetHostContext context;
    IComponent* processor = nullptr;
    IEditController* controller = nullptr;

    bool open(IPluginFactory3& factory, std::string& error) {
        TUID cid{};
        bool found = false;
        for (int32 k = 0; k < factory.countClasses() && !found; ++k) {
            PClassInfo info{};
            if (factory.getClassInfo(k, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0) {
                std::memcpy(cid, info.cid, sizeof(TUID));
                found = true;
            }
        }
        void* obj = nullptr;
        if (!found || factory.createInstance(cid, IComponent_iid, &obj) != kResultOk || !obj) {
            error = "the bundle did not create its processor";
            return false;
        }
        processor = static_cast<IComponent*>(obj);
        TUID controllerCid{};
        if (processor->initialize(&context) != kResultOk ||
            processor->getControllerClassId(controllerCid) != kResultOk ||
            factory.createInstance(controllerCid, IEditController_iid, &obj) != kResultOk || !obj) {
            error = "the bundle did not create its controller";
            return false;
        }
        controller = static_cast<IEditController*>(obj);
        controller->initialize(&context);
        return true;
    }

    ~PluginPair() {
        if (controller) {
            controller->terminate();
            controller->release();
        }
        if (processor) {
            processor->terminate();
            processor->release();
        }
    }
};

}  // namespace

bool processorClass(IPluginFactory3& factory, std::string& classId, std::string& name, std::string& category,
                    std::string& error) {
    for (int32 k = 0; k < factory.countClasses(); ++k) {
        PClassInfo2 info{};
        if (factory.getClassInfo2(k, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0) {
            classId = guidText(info.cid);
            name = info.name;
            category = info.subCategories;
            return true;
        }
    }
    error = "the bundle offers no audio effect class";
    return false;
}

bool captureMaterial(IPluginFactory3& factory, int32_t material, CapturedPreset& out, std::string& error) {
    const MaterialPreset& row = kMaterialPresets[material & 7];
    PluginPair plugin;
    if (!plugin.open(factory, error)) return false;

    // The editor's recall as the host passes it on: Material Preset first, the
    // other nineteen values, then Repair Now pressed and released.
    EditList edits;
    edits.perform(kParamMaterialPreset, row.values[kParamMaterialPreset]);
    plugin.controller->setParamNormalized(kParamMaterialPreset, row.values[kParamMaterialPreset]);
    for (uint32_t id = 0; id < kEditableParamCount; ++id) {
        if (id == kParamMaterialPreset) continue;
        edits.perform(id, row.values[id]);
        plugin.controller->setParamNormalized(id, row.values[id]);
    }
    edits.perform(kParamRepairNow, 1.0);
    edits.perform(kParamRepairNow, 0.0);

    void* obj = nullptr;
    if (plugin.processor->queryInterface(IAudioProcessor_iid, &obj) != kResultOk || !obj) {
        error = "the processor has no IAudioProcessor";
        return false;
    }
    auto* audio = static_cast<IAudioProcessor*>(obj);
    ProcessSetup setup{kOffline, kSample32, 512, 48000.0};
    bool ok = audio->setupProcessing(setup) == kResultOk && plugin.processor->setActive(true) == kResultOk;
    if (ok) {
        ProcessData flush{};
        flush.processMode = kOffline;
        flush.symbolicSampleSize = kSample32;
        flush.inputParameterChanges = &edits;
        ok = audio->process(flush) == kResultOk;
        plugin.processor->setActive(false);
    }
    audio->release();
    if (!ok) {
        error = "the processor refused the material's values";
        return false;
    }

    ByteStream component;
    ByteStream controller;
    if (plugin.processor->getState(&component) != kResultOk || plugin.controller->getState(&controller) != kResultOk) {
        error = "the plug-in did not save its state";
        return false;
    }
    String128 text{};
    plugin.controller->getParamStringByValue(kParamMaterialPreset, row.values[kParamMaterialPreset], text);
    out.name = narrowText(text, 128);
    out.component = std::move(component.bytes);
    out.controller = std::move(controller.bytes);
    return true;
}

bool loadPresetFile(IPluginFactory3& factory, const std::string& path, PresetFile& out, std::string& error) {
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!readWholeFile(path, bytes, reason) || !parsePresetFile(std::move(bytes), out, reason)) {
        error = path + ": " + reason;
        return false;
    }
    std::string classId, name, category;
    if (!processorClass(factory, classId, name, category, error)) return false;
    std::string stored = out.classId;
    for (char& c : stored)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    if (stored != classId) {
        error = path + ": a preset of another plug-in (class " + out.classId + ", " + name + " is " + classId + ")";
        return false;
    }
    if (out.find("Comp") == nullptr) {
        error = path + ": no Comp chunk (the processor's state)";
        return false;
    }
    return true;
}

bool applyPresetFile(const PresetFile& file, const std::string& path, IComponent& processor,
                     IEditController& controller, std::string& error) {
    ByteStream forProcessor;
    forProcessor.bytes = file.chunkBytes("Comp");
    if (processor.setState(&forProcessor) != kResultOk) {
        error = path + ": the plug-in refuses its Comp chunk (" + std::to_string(forProcessor.bytes.size()) +
                " bytes, not a state it saved)";
        return false;
    }
    ByteStream forController;
    forController.bytes = file.chunkBytes("Comp");
    if (controller.setComponentState(&forController) != kResultOk) {
        error = path + ": the controller refuses its Comp chunk";
        return false;
    }
    return true;
}

bool loadPresetFileInto(IPluginFactory3& factory, const std::string& path, IComponent& processor,
                        IEditController& controller, std::string& error) {
    PresetFile file;
    return loadPresetFile(factory, path, file, error) && applyPresetFile(file, path, processor, controller, error);
}

bool presetFileValues(IPluginFactory3& factory, const std::string& path, std::vector<PresetValue>& out,
                      std::string& error) {
    PresetFile file;
    if (!loadPresetFile(factory, path, file, error)) return false;
    PluginPair plugin;
    if (!plugin.open(factory, error)) return false;
    if (!applyPresetFile(file, path, *plugin.processor, *plugin.controller, error)) return false;
    out.clear();
    for (uint32_t id = 0; id < kEditableParamCount; ++id) {
        PresetValue v;
        ParameterInfo info{};
        plugin.controller->getParameterInfo(static_cast<int32>(id), info);
        v.title = narrowText(info.title, 128);
        v.value = plugin.controller->getParamNormalized(id);
        String128 text{};
        plugin.controller->getParamStringByValue(id, v.value, text);
        v.text = narrowText(text, 128);
        const std::string units = narrowText(info.units, 128);
        if (!units.empty()) v.text += " " + units;
        out.push_back(v);
    }
    return true;
}

bool presetFileValuesFromBundle(const std::string& bundle, const std::string& path, double (&values)[20],
                                std::string& error) {
    BundleChoice choice;
    LoadedBundle loaded;
    if (!chooseBundle(bundle, choice, error) || !loaded.load(choice.path, error)) return false;
    std::vector<PresetValue> read;
    if (!presetFileValues(*loaded.factory(), path, read, error)) return false;
    for (size_t id = 0; id < read.size() && id < 20; ++id) values[id] = read[id].value;
    return true;
}

}  // namespace plomir::tool

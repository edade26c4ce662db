/*
 * Carries the plug-in's state between preset files and a live processor and controller. Capturing
 * opens a fresh session, plays one material's values into it and reads both states back. Loading
 * goes the other way: a file is parsed and matched against the factory's audio class, then its
 * Comp chunk goes to the processor and after it to the controller. The later functions chain these
 * steps, the last two to read the resulting values from the controller. A step that fails ends the
 * chain with false and a reason in error.
 */
#include "tools/preset_state.h"

#include <cstring>

#include "params/param_table.h"
#include "tools/bundle_loader.h"
#include "tools/host_session.h"

namespace plomir::tool {

// Takes the first audio effect class in factory order; a class whose info cannot be read is passed
// over. The three output strings stay untouched when nothing matches.
bool processorClass(IPluginFactory3& factory, std::string& classId, std::string& name, std::string& category,
                    std::string& error) {
    for (int32 k = 0; k < factory.countClasses(); ++k) {
        PClassInfo2 info{};
        if (factory.getClassInfo2(k, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0) {
            // loadPresetFile raises a to f to capitals in the file's ID before comparing it with
            // this text, so it relies on guidText writing capitals.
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
    // The mask keeps the index within eight rows instead of refusing it: 8 reads row 0, and -1
    // reads row 7.
    const MaterialPreset& row = kMaterialPresets[material & 7];
    Session plugin;
    if (!plugin.open(factory, error)) return false;

    // The editor's recall as the host passes it on: Material Preset first, the
    // other nineteen values, then Repair Now pressed and released. A flush
    // applies only the last value of each queue, so the release comes in a
    // flush of its own: the press repairs the material even when it was
    // already the selected one, which recalls nothing.
    Changes edits;
    edits.perform(kParamMaterialPreset, row.values[kParamMaterialPreset]);
    // The controller's state is captured separately, and no host passes the edits on here, so each
    // value is set on both sides.
    plugin.controller->setParamNormalized(kParamMaterialPreset, row.values[kParamMaterialPreset]);
    for (uint32_t id = 0; id < kEditableParamCount; ++id) {
        if (id == kParamMaterialPreset) continue;
        edits.perform(id, row.values[id]);
        plugin.controller->setParamNormalized(id, row.values[id]);
    }
    edits.perform(kParamRepairNow, 1.0);
    Changes release;
    release.perform(kParamRepairNow, 0.0);

    // Rate and block size are there because the plug-in must be set up before it is activated; the
    // two flushes below carry no samples.
    ProcessSetup setup{kOffline, kSample32, 512, 48000.0};
    bool ok = plugin.audio->setupProcessing(setup) == kResultOk && plugin.component->setActive(true) == kResultOk;
    if (ok) {
        plugin.activeState = true;
        ProcessData flush{};
        flush.processMode = kOffline;
        flush.symbolicSampleSize = kSample32;
        flush.inputParameterChanges = &edits;
        ok = plugin.audio->process(flush) == kResultOk;
        flush.inputParameterChanges = &release;
        // The same flush is sent again with only the change list swapped. The release is not sent
        // when the press was refused.
        ok = ok && plugin.audio->process(flush) == kResultOk;
    }
    if (!ok) {
        error = "the processor refused the material's values";
        return false;
    }

    MemoryStream component;
    MemoryStream controller;
    if (plugin.component->getState(&component) != kResultOk || plugin.controller->getState(&controller) != kResultOk) {
        error = "the plug-in did not save its state";
        return false;
    }
    String128 text{};
    plugin.controller->getParamStringByValue(kParamMaterialPreset, row.values[kParamMaterialPreset], text);
    // out is filled only from here on, after both states were saved, so a failure leaves it as the
    // caller had it.
    out.name = narrowText(text, 128);
    out.component = std::move(component.bytes);
    out.controller = std::move(controller.bytes);
    return true;
}

// out is already filled by the time the class and the Comp chunk are checked, so its content
// counts only when the result is true.
bool loadPresetFile(IPluginFactory3& factory, const std::string& path, PresetFile& out, std::string& error) {
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!readWholeFile(path, bytes, reason) || !parsePresetFile(std::move(bytes), out, reason)) {
        error = path + ": " + reason;
        return false;
    }
    std::string classId, name, category;
    if (!processorClass(factory, classId, name, category, error)) return false;
    // The capitals go into a copy, so the message below still shows the ID as the file spells it.
    // A stored "0a1b" is compared as "0A1B".
    std::string stored = out.classId;
    for (char& c : stored)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    if (stored != classId) {
        error = path + ": a preset of another plug-in (class " + out.classId + ", " + name + " is " + classId + ")";
        return false;
    }
    // applyPresetFile asks for this chunk without looking whether it exists; this check is what it
    // builds on.
    if (out.find("Comp") == nullptr) {
        error = path + ": no Comp chunk (the processor's state)";
        return false;
    }
    return true;
}

bool applyPresetFile(const PresetFile& file, const std::string& path, IComponent& processor,
                     IEditController& controller, std::string& error) {
    MemoryStream forProcessor;
    forProcessor.bytes = file.chunkBytes("Comp");
    if (processor.setState(&forProcessor) != kResultOk) {
        error = path + ": the plug-in refuses its Comp chunk (" + std::to_string(forProcessor.bytes.size()) +
                " bytes, not a state it saved)";
        return false;
    }
    // The processor has read from the first stream, so the controller gets one that starts at the
    // beginning. By now the processor holds the new state, and a refusal here does not undo that.
    MemoryStream forController;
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
    // The file is fully checked before the processor or the controller is touched.
    return loadPresetFile(factory, path, file, error) && applyPresetFile(file, path, processor, controller, error);
}

bool presetFileValues(IPluginFactory3& factory, const std::string& path, std::vector<PresetValue>& out,
                      std::string& error) {
    PresetFile file;
    if (!loadPresetFile(factory, path, file, error)) return false;
    Session plugin;
    if (!plugin.open(factory, error)) return false;
    if (!applyPresetFile(file, path, *plugin.component, *plugin.controller, error)) return false;
    out.clear();
    for (uint32_t id = 0; id < kEditableParamCount; ++id) {
        PresetValue v;
        ParameterInfo info{};
        // id serves as a list index here and as a parameter ID below, so the controller must list
        // its first kEditableParamCount parameters in ID order.
        plugin.controller->getParameterInfo(static_cast<int32>(id), info);
        v.title = narrowText(info.title, 128);
        v.value = plugin.controller->getParamNormalized(id);
        String128 text{};
        plugin.controller->getParamStringByValue(id, v.value, text);
        v.text = narrowText(text, 128);
        const std::string units = narrowText(info.units, 128);
        // "-6" with units "dB" reads "-6 dB"; a parameter without units gets no trailing space.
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
    // The session lives inside this call, so it is gone before loaded goes out of scope.
    if (!presetFileValues(*loaded.factory(), path, read, error)) return false;
    // Bounded on both sides: the array has 20 places, and places beyond what was read keep the
    // caller's values.
    for (size_t id = 0; id < read.size() && id < 20; ++id) values[id] = read[id].value;
    return true;
}

}  // namespace plomir::tool

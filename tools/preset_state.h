#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "tools/vst_preset_file.h"

namespace plomir::tool {

// The plug-in's side of preset files: states taken from it and handed back to
// it through its own getState, setState and setComponentState, as a host does.

// A preset as the plug-in saves it: both states and what Info names.
struct CapturedPreset {
    std::string name;
    std::vector<uint8_t> component;
    std::vector<uint8_t> controller;
};

// The bundle's audio processor class: its ID as 32 hex digits, its name and
// sub-categories. False with error when the factory offers none.
bool processorClass(Steinberg::IPluginFactory3& factory, std::string& classId, std::string& name,
                    std::string& category, std::string& error);

// The states of a fresh processor and controller right after material
// (0 to 7) is recalled as the editor recalls it: every value of its row, the
// shape cleared.
bool captureMaterial(Steinberg::IPluginFactory3& factory, int32_t material, CapturedPreset& out, std::string& error);

// Reads path as a preset file of the bundle's processor class with a Comp
// chunk. On failure error names the file and the reason.
bool loadPresetFile(Steinberg::IPluginFactory3& factory, const std::string& path, PresetFile& out, std::string& error);

// Hands the file's Comp chunk to the processor's setState and the controller's
// setComponentState. False with error when the plug-in refuses it.
bool applyPresetFile(const PresetFile& file, const std::string& path, Steinberg::Vst::IComponent& processor,
                     Steinberg::Vst::IEditController& controller, std::string& error);

// loadPresetFile, then applyPresetFile: a preset file loaded into a session.
bool loadPresetFileInto(Steinberg::IPluginFactory3& factory, const std::string& path,
                        Steinberg::Vst::IComponent& processor, Steinberg::Vst::IEditController& controller,
                        std::string& error);

// One stored parameter of a preset file as the plug-in's controller shows it.
struct PresetValue {
    std::string title;
    double value = 0.0;
    std::string text;  // value text and units
};

// The twenty stored parameters of a preset file, as a fresh processor and
// controller of the bundle take them.
bool presetFileValues(Steinberg::IPluginFactory3& factory, const std::string& path, std::vector<PresetValue>& out,
                      std::string& error);

// Loads the bundle (default when empty) and applies a preset file to a fresh
// processor and controller, yielding the twenty values.
bool presetFileValuesFromBundle(const std::string& bundle, const std::string& path, double (&values)[20],
                                std::string& error);

}  // namespace plomir::tool

/*
 * Turns a preset name and NAME=TEXT settings into parameter values, using the controller's own
 * titles and text conversion. Each accepted value goes two ways: into the controller at once, and
 * into a change list meant for the processor. The preset is handled first so that single settings
 * can override its values. The first refusal stops the work with a message, and values set before
 * it stay in the controller.
 */
#include "tools/param_settings.h"

#include <cctype>

#include "params/param_table.h"
#include "tools/bundle_loader.h"
#include "tools/param_range.h"

namespace plomir::tool {

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string lowered(const std::string& text) {
    std::string out = text;
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Stops at 127 characters to leave room for the closing zero in a String128. Each byte becomes one
// unit, so ASCII text comes through unchanged.
void widen(const std::string& text, String128 out) {
    size_t n = 0;
    for (; n < text.size() && n < 127; ++n) out[n] = static_cast<char16>(static_cast<unsigned char>(text[n]));
    out[n] = 0;
}

std::string trimmed(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

}  // namespace

// The units sit in the parameter's info, which is fetched by index and not by id, hence the
// search. A value the controller cannot put into words gives "?".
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

// The first parameter whose title or short title matches wins; found is left untouched when none
// does.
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

bool prepareSettings(const std::string& preset, const std::vector<std::string>& settings,
                     IEditController& controller, Changes& changes, std::string& error) {
    // Keeps controller and change list in step. The point sits at sample offset 0, so the value
    // holds from the start of the block it is sent with.
    auto put = [&](ParamID id, ParamValue value) {
        controller.setParamNormalized(id, value);
        int32 index = 0;
        IParamValueQueue* queue = changes.addParameterData(id, index);
        int32 point = 0;
        if (!queue || queue->addPoint(0, value, point) != kResultOk) {
            error = "too many settings";
            return false;
        }
        return true;
    };
    auto set = [&](const ParameterInfo& info, const std::string& text) {
        const std::string title = narrowText(info.title, 128);
        if (info.flags & ParameterInfo::kIsReadOnly) {
            error = quoted(title) + " is read-only";
            return false;
        }
        // Normalized 0 and 1 are the two ends, asked for both as shown text and as plain numbers.
        const ParamRange range{valueText(controller, info.id, 0.0), valueText(controller, info.id, 1.0),
                               controller.normalizedParamToPlain(info.id, 0.0),
                               controller.normalizedParamToPlain(info.id, 1.0)};
        // Must come before the conversion below: a controller may clamp a number that is out of
        // range and still report success.
        error = rangeRefusal(title, text, range);
        if (!error.empty()) return false;
        String128 typed{};
        widen(text, typed);
        ParamValue value = 0.0;
        if (controller.getParamValueByString(info.id, typed, value) != kResultOk) {
            error = quoted(text) + " is not a value of " + title;
            return false;
        }
        return put(info.id, value);
    };
    if (!preset.empty()) {
        ParameterInfo info{};
        if (!findParameter(controller, "Material Preset", info)) {
            error = "the plug-in has no Material Preset parameter";
            return false;
        }
        // This also sets the controller, from which the row below is looked up, so it has to come
        // first.
        if (!set(info, preset)) return false;
        // The material already selected (a preset file's own, or a restored
        // state's) is no new pick and recalls nothing, yet --preset promises the
        // material's values on top: they go in as well, all but Mix and Output,
        // as a recall sets them.
        const MaterialPreset& row = kMaterialPresets[presetIndexOf(controller.getParamNormalized(info.id))];
        // The id doubles as the index into the row. The preset parameter itself is skipped because
        // it has just been set.
        for (uint32_t id = 0; id < kEditableParamCount; ++id) {
            if (id == kParamMix || id == kParamOutput || id == info.id) continue;
            if (!put(id, row.values[id])) return false;
        }
    }
    for (const std::string& setting : settings) {
        // Only the first equals sign splits: "Output = -6 dB" gives "Output" and "-6 dB" after
        // trimming, and a later "=" stays in the value.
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

}  // namespace plomir::tool

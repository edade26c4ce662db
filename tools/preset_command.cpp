/*
 * Writes the material presets as preset files, or prints what one such file holds. The command
 * sorts its arguments, loads the plug-in bundle and hands its factory to exportPresets or
 * showPreset. Export captures all materials from the plug-in before it writes; show reads the file
 * fully before it prints. Results go to stdout and errors to stderr, with status 2 for a wrong
 * call and 1 for work that failed.
 */
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "tools/bundle_loader.h"
#include "tools/commands.h"
#include "tools/preset_state.h"
#include "tools/safe_output.h"
#include "tools/vst_preset_file.h"

namespace plomir::tool {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Materials are captured by index, 0 to 7, so this must not exceed the number the plug-in offers.
constexpr int kMaterialCount = 8;

constexpr const char* kUsage =
    "usage: plomir preset export DIR [--bundle PATH]\n"
    "       plomir preset show FILE [--bundle PATH]\n"
    "\n"
    "export  writes the eight materials as VST 3 preset files into DIR (made if missing),\n"
    "        named as in the editor: \"LIQUID METAL.vstpreset\", ... Each holds the states\n"
    "        the plug-in saves right after the material is recalled in its editor.\n"
    "show    prints the class, the chunks and the parameter values of a preset file of\n"
    "        this plug-in, as the plug-in reads its Comp chunk.\n"
    "\n"
    "--bundle PATH   the bundle to load (default: installed, else this build's)\n";

int exportPresets(const std::string& folder, IPluginFactory3& factory) {
    std::string classId, pluginName, category, error;
    if (!processorClass(factory, classId, pluginName, category, error)) {
        std::fprintf(stderr, "plomir preset: %s\n", error.c_str());
        return 1;
    }
    // Everything is captured before the folder is made, so a material that fails leaves nothing on
    // disk.
    std::vector<CapturedPreset> presets(kMaterialCount);
    for (int k = 0; k < kMaterialCount; ++k) {
        if (!captureMaterial(factory, k, presets[k], error)) {
            std::fprintf(stderr, "plomir preset: material %d: %s\n", k, error.c_str());
            return 1;
        }
    }
    std::error_code made;
    // With an error_code the call reports failure instead of throwing, and a folder that already
    // exists is no error.
    std::filesystem::create_directories(folder, made);
    if (made) {
        std::fprintf(stderr, "plomir preset: cannot make %s: %s\n", folder.c_str(), made.message().c_str());
        return 1;
    }
    for (const CapturedPreset& p : presets) {
        // Folder "out" and a preset named "LIQUID METAL" give "out/LIQUID METAL.vstpreset".
        const std::string path = folder + "/" + p.name + ".vstpreset";
        const std::vector<uint8_t> bytes =
            buildPresetFile(classId, p.component, p.controller, presetInfoXml(pluginName, category, p.name));
        if (!writeWholeFile(path, bytes.data(), bytes.size(), error)) {
            std::fprintf(stderr, "plomir preset: %s\n", error.c_str());
            return 1;
        }
        // Printed only once the file is written, so after a failure stdout lists the files that
        // were finished before it.
        std::printf("%s\n", path.c_str());
    }
    return 0;
}

int showPreset(const std::string& path, IPluginFactory3& factory) {
    std::string error;
    PresetFile file;
    std::vector<PresetValue> values;
    // The first call gives the class and chunks, the second the parameter values, from the same
    // path. Both must succeed before the first line is printed, so a refused file leaves stdout
    // empty.
    if (!loadPresetFile(factory, path, file, error) || !presetFileValues(factory, path, values, error)) {
        std::fprintf(stderr, "plomir preset: %s\n", error.c_str());
        return 1;
    }
    std::string classId, pluginName, category;
    processorClass(factory, classId, pluginName, category, error);
    std::printf("file      %s\n", path.c_str());
    std::printf("class     %s (%s)\n", file.classId.c_str(), pluginName.c_str());
    std::printf("chunks    %zu\n", file.chunks.size());
    for (const PresetChunk& c : file.chunks) {
        // The casts match %lld whatever integer type the chunk fields have.
        std::printf("  %-6s  offset %-8lld size %lld\n", c.id.c_str(), static_cast<long long>(c.offset),
                    static_cast<long long>(c.size));
    }
    const std::vector<uint8_t> info = file.chunkBytes("Info");
    const std::string name = presetInfoAttribute(std::string(info.begin(), info.end()), "Name");
    if (!name.empty()) std::printf("name      %s\n", name.c_str());
    std::printf("values    (the Comp chunk, as the plug-in reads it)\n");
    // The number printed is the position in values, counted from 0.
    for (size_t id = 0; id < values.size(); ++id) {
        std::printf("  %2zu  %-18s %-12.10g %s\n", id, values[id].title.c_str(), values[id].value,
                    values[id].text.c_str());
    }
    return 0;
}

}  // namespace

// The first two words that are not known options become action and target, so "--bundle B show F"
// means the same as "show F --bundle B". An unknown option counts as such a word too: "--x show"
// makes "--x" the action, which is refused below.
int presetCommand(int argc, char** argv) {
    std::string action;
    std::string target;
    std::string bundlePath;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--bundle") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "plomir preset: --bundle needs a value\n");
                return 2;
            }
            bundlePath = argv[++i];
        } else if (action.empty()) {
            action = arg;
        } else if (target.empty()) {
            target = arg;
        } else {
            std::fprintf(stderr, "plomir preset: unexpected argument \"%s\"\n\n%s", arg.c_str(), kUsage);
            return 2;
        }
    }
    // Checked before a bundle is looked for, so a wrong call gets the usage text without loading
    // the plug-in.
    if ((action != "export" && action != "show") || target.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    BundleChoice choice;
    // Declared here so that it outlives the call at the end, which works through a reference to
    // its factory.
    LoadedBundle bundle;
    std::string error;
    // The bundle is loaded only when a choice was made; either failure leaves its reason in error.
    if (!chooseBundle(bundlePath, choice, error) || !bundle.load(choice.path, error)) {
        std::fprintf(stderr, "plomir preset: %s\n", error.c_str());
        return 1;
    }
    return action == "export" ? exportPresets(target, *bundle.factory()) : showPreset(target, *bundle.factory());
}

}  // namespace plomir::tool

#pragma once

#include <string>
#include <vector>

#include "pluginterfaces/base/ipluginbase.h"
#include "tools/guid_text.h"

namespace plomir::tool {

// A VST 3 module loaded the way a Linux host loads it: dlopen, ModuleEntry,
// GetPluginFactory, and on unload the factory's release, ModuleExit and dlclose.
class LoadedBundle {
public:
    LoadedBundle() = default;
    LoadedBundle(const LoadedBundle&) = delete;
    LoadedBundle& operator=(const LoadedBundle&) = delete;
    ~LoadedBundle() { unload(); }

    // path is a bundle folder (….vst3) or the module file itself. On failure
    // error says what went wrong and nothing stays loaded.
    bool load(const std::string& path, std::string& error);
    void unload();

    // The factory holds one reference owned by this object; borrow it, or addRef to keep it.
    Steinberg::IPluginFactory3* factory() const { return factory_; }
    const std::string& modulePath() const { return modulePath_; }

private:
    void* library_ = nullptr;
    bool (*moduleExit_)() = nullptr;
    Steinberg::IPluginFactory3* factory_ = nullptr;
    std::string modulePath_;
};

// The module file of a bundle folder: <bundle>/Contents/x86_64-linux/<name>.so,
// where <name> is the folder's name without ".vst3". Any other path is returned as it is.
std::string modulePathOf(const std::string& path);

// The folders Linux hosts search for VST 3 bundles, in their order: the
// user's ~/.vst3, then /usr/lib/vst3 and /usr/local/lib/vst3 for all users.
std::vector<std::string> vst3Folders(const std::string& home);
// The same for LV2 bundles: ~/.lv2, then /usr/lib/lv2 and /usr/local/lib/lv2.
std::vector<std::string> lv2Folders(const std::string& home);
// HOME as hosts read it, else the account's home folder.
std::string homeFolder();

// The bundle the tool loads when none is named, and how it came to be chosen.
struct BundleChoice {
    std::string path;    // empty when no bundle was found
    std::string origin;  // "given", "installed", "this build's, none installed"
};

// The first PLOMIR.vst3 with a module for this platform in folders, in order,
// else buildBundle if it has one.
BundleChoice findBundle(const std::vector<std::string>& folders, const std::string& buildBundle);

// given if it is not empty, else the search over vst3Folders of the user's home
// and the bundle of the build tree the tool was built in. On failure error
// says where it looked.
bool chooseBundle(const std::string& given, BundleChoice& choice, std::string& error);

// The search order as the tool's help gives it.
std::string bundleSearchText();

// UTF-16 text from a class description, as UTF-8.
std::string narrowText(const Steinberg::char16* text, std::size_t capacity);

}  // namespace plomir::tool

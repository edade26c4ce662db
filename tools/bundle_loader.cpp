/*
 * Turns a bundle argument, or the lack of one, into a running VST 3 module. chooseBundle settles
 * on a path, searching through findBundle when none is given, and LoadedBundle::load maps that
 * path to its shared library, starts the module and keeps its factory. unload takes those steps
 * back in reverse, and load runs it first, so one object holds at most one module. Failures come
 * back as false with a text in error, which the caller prints.
 */
#include "tools/bundle_loader.h"

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace plomir::tool {

using namespace Steinberg;

namespace {

constexpr const char* kBundleName = "PLOMIR.vst3";

// stat follows symbolic links, so a link to a folder counts as one; a path that cannot be examined
// counts as no folder.
bool isDirectory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The size check keeps "/" itself from shrinking to an empty path.
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string homeFolder() {
    // An empty HOME counts as unset and falls through to the account database. If that has no
    // folder either, the result is empty and the folder lists leave out the user's entry.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* account = getpwuid(getuid()); account && account->pw_dir) return account->pw_dir;
    return {};
}

std::string modulePathOf(const std::string& path) {
    if (!isDirectory(path)) return path;
    // With a trailing slash left on, the text after the last slash would be empty and the module
    // name lost.
    const std::string bundle = withoutTrailingSlashes(path);
    // Without a slash find_last_of returns npos, and npos + 1 wraps to 0, so the whole path
    // becomes the name.
    std::string name = bundle.substr(bundle.find_last_of('/') + 1);
    const std::string suffix = ".vst3";
    // For "/usr/lib/vst3/PLOMIR.vst3/" the name shrinks from "PLOMIR.vst3" to "PLOMIR", giving
    // "/usr/lib/vst3/PLOMIR.vst3/Contents/x86_64-linux/PLOMIR.so". A folder called just ".vst3"
    // keeps its name, because the size test is strict.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    return bundle + "/Contents/x86_64-linux/" + name + ".so";
}

std::vector<std::string> vst3Folders(const std::string& home) {
    std::vector<std::string> folders;
    if (!home.empty()) folders.push_back(withoutTrailingSlashes(home) + "/.vst3");
    folders.push_back("/usr/lib/vst3");
    folders.push_back("/usr/local/lib/vst3");
    return folders;
}

std::vector<std::string> lv2Folders(const std::string& home) {
    std::vector<std::string> folders;
    if (!home.empty()) folders.push_back(withoutTrailingSlashes(home) + "/.lv2");
    folders.push_back("/usr/lib/lv2");
    folders.push_back("/usr/local/lib/lv2");
    return folders;
}

BundleChoice findBundle(const std::vector<std::string>& folders, const std::string& buildBundle) {
    for (const std::string& folder : folders) {
        const std::string bundle = folder + "/" + kBundleName;
        // Tests the module rather than the folder, so a bundle built for another platform is
        // passed over and the search goes on.
        if (exists(modulePathOf(bundle))) return {bundle, "installed"};
    }
    if (exists(modulePathOf(buildBundle))) return {buildBundle, "this build's, none installed"};
    return {};
}

bool chooseBundle(const std::string& given, BundleChoice& choice, std::string& error) {
    if (!given.empty()) {
        // A named bundle is taken unchecked; LoadedBundle::load reports it if it is missing or
        // unusable.
        choice = {given, "given"};
        return true;
    }
    const std::vector<std::string> folders = vst3Folders(homeFolder());
    choice = findBundle(folders, PLOMIR_BUILD_BUNDLE);
    if (!choice.path.empty()) return true;
    // Builds a sentence such as "no PLOMIR.vst3 in /usr/lib/vst3, /usr/local/lib/vst3, and none
    // named with --bundle"; each part ends in a comma so that the next can follow.
    error = std::string("no ") + kBundleName + " in";
    for (const std::string& folder : folders) error += " " + folder + ",";
    if (*PLOMIR_BUILD_BUNDLE) error += std::string(" nor a bundle of this build at ") + PLOMIR_BUILD_BUNDLE + ",";
    error += " and none named with --bundle";
    return false;
}

std::string bundleSearchText() {
    // The folders are spelled out as text here, so a change to vst3Folders needs the same change
    // in this sentence.
    std::string text = std::string("Without a bundle argument the tool loads the first ") + kBundleName +
                       " it finds where Linux hosts\n"
                       "look, in their order: ~/.vst3, /usr/lib/vst3, /usr/local/lib/vst3";
    if (*PLOMIR_BUILD_BUNDLE)
        text += std::string("; then the bundle of the build\ntree it was built in (") + PLOMIR_BUILD_BUNDLE + ")";
    return text + ". plomir info says which one it loaded.\n";
}

bool LoadedBundle::load(const std::string& path, std::string& error) {
    // Whatever was loaded before goes first, so after a failed load the object is empty rather
    // than still holding the earlier module.
    unload();
    if (!exists(path)) {
        error = "no bundle at " + path;
        return false;
    }
    const std::string module = modulePathOf(path);
    if (!exists(module)) {
        error = path + " holds no module for this platform (looked for " + module + ")";
        return false;
    }

    // RTLD_NOW makes unresolved symbols fail here instead of at some later call, and RTLD_LOCAL
    // keeps the module's symbols from serving libraries loaded after it.
    void* library = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        error = "cannot load " + module + ": " + (why ? why : "unknown reason");
        return false;
    }
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(library, "ModuleEntry"));
    auto exit = reinterpret_cast<bool (*)()>(dlsym(library, "ModuleExit"));
    auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(library, "GetPluginFactory"));
    if (!entry || !exit || !getFactory) {
        error = module + " is not a VST 3 module: it lacks " +
                (!entry ? "ModuleEntry" : !exit ? "ModuleExit" : "GetPluginFactory");
        dlclose(library);
        return false;
    }
    // ModuleEntry takes the dlopen handle. Up to and including its refusal, cleanup is dlclose
    // alone; ModuleExit is owed only once it has returned true.
    if (!entry(library)) {
        error = "ModuleEntry of " + module + " refused to start the module";
        dlclose(library);
        return false;
    }

    IPluginFactory* plain = getFactory();
    void* factory3 = nullptr;
    if (!plain) {
        error = "GetPluginFactory of " + module + " returned no factory";
    } else if (plain->queryInterface(IPluginFactory3_iid, &factory3) != kResultOk || !factory3) {
        error = "the factory of " + module + " does not implement IPluginFactory3";
        factory3 = nullptr;
    }
    // queryInterface gave factory3 a reference of its own, so the one from GetPluginFactory is
    // dropped on success and failure alike.
    if (plain) plain->release();
    if (!factory3) {
        exit();
        dlclose(library);
        return false;
    }

    // The members are set only after every check has passed, so unload never meets a half-started
    // module.
    library_ = library;
    moduleExit_ = exit;
    factory_ = static_cast<IPluginFactory3*>(factory3);
    modulePath_ = module;
    return true;
}

void LoadedBundle::unload() {
    // The factory's code lies in the library, so it must be released before ModuleExit and
    // dlclose. Clearing each pointer makes a second call, such as the destructor's, do nothing.
    if (factory_) factory_->release();
    factory_ = nullptr;
    if (moduleExit_) moduleExit_();
    moduleExit_ = nullptr;
    if (library_) dlclose(library_);
    library_ = nullptr;
    modulePath_.clear();
}

// Stops at the terminating zero or at capacity, so an array filled to its last unit is not read
// past its end.
std::string narrowText(const char16* text, std::size_t capacity) {
    std::string out;
    for (std::size_t i = 0; i < capacity && text[i] != 0; ++i) {
        unsigned c = text[i];
        // A high and a low surrogate join into one code point, and ++i consumes the second unit:
        // D83C DF9B gives 0x10000 + (0x3C << 10) + 0x39B = 0x1F39B.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < capacity && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00u);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Shifts bind tighter than |, so the lead byte takes the top bits: 0xE9 becomes 0xC0 |
            // 3 = C3, then 0x80 | 0x29 = A9.
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace plomir::tool

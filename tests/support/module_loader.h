#pragma once

// Loads the built bundle the way a host on the running platform does:
// dlopen/dlsym and ModuleEntry/ModuleExit on Linux, LoadLibraryW/GetProcAddress
// and InitDll/ExitDll on Windows. Test-only; the module itself never sees it.

#include <string>

#include "pluginterfaces/base/ipluginbase.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace plomir::test {

// The bundle's module file, as the build placed it (PLOMIR_BUNDLE_PATH is set
// by the test's CMake target).
#ifdef PLOMIR_BUNDLE_PATH
inline constexpr const char* kBundlePath = PLOMIR_BUNDLE_PATH;
#endif

using GetFactoryProc = Steinberg::IPluginFactory*(PLUGIN_API*)();

#ifdef _WIN32
inline constexpr const char* kModuleEntryName = "InitDll";
inline constexpr const char* kModuleExitName = "ExitDll";
#else
inline constexpr const char* kModuleEntryName = "ModuleEntry";
inline constexpr const char* kModuleExitName = "ModuleExit";
#endif

// One loaded module. Loading and unloading are counted by the platform, so two
// instances on the same path share one image.
class ModuleLibrary {
public:
    explicit ModuleLibrary(const char* path) { load(path); }
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;
    ~ModuleLibrary() { unload(); }

    bool loaded() const { return handle_ != nullptr; }
    // The platform's module handle (HMODULE on Windows), e.g. for class look-ups.
    void* nativeHandle() const { return reinterpret_cast<void*>(handle_); }
    // The platform's text for the last failed load, for test messages.
    const std::string& error() const { return error_; }

    void* symbol(const char* name) const {
        if (!handle_) return nullptr;
#ifdef _WIN32
        return reinterpret_cast<void*>(GetProcAddress(handle_, name));
#else
        return dlsym(handle_, name);
#endif
    }

    GetFactoryProc getPluginFactory() const {
        return reinterpret_cast<GetFactoryProc>(symbol("GetPluginFactory"));
    }

    // The call a host makes right after loading (InitDll / ModuleEntry).
    bool enter() const {
#ifdef _WIN32
        auto entry = reinterpret_cast<bool (*)()>(symbol(kModuleEntryName));
        return entry && entry();
#else
        auto entry = reinterpret_cast<bool (*)(void*)>(symbol(kModuleEntryName));
        return entry && entry(handle_);
#endif
    }

    // The call a host makes right before unloading (ExitDll / ModuleExit).
    bool exit() const {
        auto leave = reinterpret_cast<bool (*)()>(symbol(kModuleExitName));
        return leave && leave();
    }

    // A factory reference from the module, or null; the caller releases it.
    Steinberg::IPluginFactory* createFactory() const {
        GetFactoryProc get = getPluginFactory();
        return get ? get() : nullptr;
    }

private:
#ifdef _WIN32
    void load(const char* path) {
        const int units = MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
        if (units <= 0) {
            error_ = "path is not UTF-8";
            return;
        }
        std::wstring wide(static_cast<size_t>(units), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, path, -1, wide.data(), units);
        for (wchar_t& c : wide) {
            if (c == L'/') c = L'\\';
        }
        handle_ = LoadLibraryW(wide.c_str());
        if (!handle_) error_ = "LoadLibraryW failed, error " + std::to_string(GetLastError());
    }
    void unload() {
        if (handle_) FreeLibrary(handle_);
        handle_ = nullptr;
    }
    HMODULE handle_ = nullptr;
#else
    void load(const char* path) {
        handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            const char* text = dlerror();
            error_ = text ? text : "dlopen failed";
        }
    }
    void unload() {
        if (handle_) dlclose(handle_);
        handle_ = nullptr;
    }
    void* handle_ = nullptr;
#endif
    std::string error_;
};

}  // namespace plomir::test

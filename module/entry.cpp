/*
 * Exports the functions a VST 3 host looks up by name: each GetPluginFactory call makes a new
 * factory, and the load and unload hooks only report success.
 */
#include "module/plugin_factory.h"

#ifdef _WIN32
#define PLOMIR_EXPORT extern "C" __declspec(dllexport)
#else
#define PLOMIR_EXPORT extern "C" __attribute__((visibility("default")))
#endif

PLOMIR_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory() {
    return plomir::createPluginFactory();
}

#ifdef _WIN32

PLOMIR_EXPORT bool InitDll() {
    return true;
}

PLOMIR_EXPORT bool ExitDll() {
    return true;
}

#else

PLOMIR_EXPORT bool ModuleEntry(void*) {
    return true;
}

PLOMIR_EXPORT bool ModuleExit() {
    return true;
}

#endif

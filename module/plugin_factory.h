#pragma once

#include <atomic>
#include <cstdint>

#include "pluginterfaces/base/ipluginbase.h"

namespace plomir {

// The module's class factory. A new one is made for every GetPluginFactory
// call; factories share nothing and the objects they create do not keep them alive.
class PluginFactory : public Steinberg::IPluginFactory3 {
public:
    PluginFactory();

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) override;
    Steinberg::int32 PLUGIN_API countClasses() override;
    Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index, Steinberg::PClassInfo* info) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString iid,
                                                 void** obj) override;
    Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index, Steinberg::PClassInfo2* info) override;
    Steinberg::tresult PLUGIN_API getClassInfoUnicode(Steinberg::int32 index,
                                                      Steinberg::PClassInfoW* info) override;
    Steinberg::tresult PLUGIN_API setHostContext(Steinberg::FUnknown* context) override;

    std::atomic<int32_t> refCount;
    Steinberg::FUnknown* hostContext;
};

// A factory holding one reference for the caller, or null when out of memory.
PluginFactory* createPluginFactory();

}  // namespace plomir

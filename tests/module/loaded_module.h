#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "pluginterfaces/base/ipluginbase.h"

namespace plomir::test {

// The built bundle, loaded the way a host loads it: dlopen, ModuleEntry, then
// GetPluginFactory for each factory; ModuleExit and dlclose at the end.
class LoadedModule : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        library = dlopen(PLOMIR_BUNDLE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(library, "ModuleEntry"));
        getFactory = reinterpret_cast<Steinberg::IPluginFactory* (*)()>(dlsym(library, "GetPluginFactory"));
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(getFactory, nullptr);
        ASSERT_TRUE(entry(library));
    }

    static void TearDownTestSuite() {
        if (!library) return;
        auto exit = reinterpret_cast<bool (*)()>(dlsym(library, "ModuleExit"));
        EXPECT_TRUE(exit && exit());
        dlclose(library);
        library = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(getFactory, nullptr);
        factory = static_cast<Steinberg::IPluginFactory3*>(getFactory());
        ASSERT_NE(factory, nullptr);
    }

    void TearDown() override {
        if (factory) {
            EXPECT_EQ(factory->release(), 0u);
        }
    }

    static inline void* library = nullptr;
    static inline Steinberg::IPluginFactory* (*getFactory)() = nullptr;
    // Each test gets a fresh factory holding the one creation reference.
    Steinberg::IPluginFactory3* factory = nullptr;
};

}  // namespace plomir::test

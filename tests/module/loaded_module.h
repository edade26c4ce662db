#pragma once

#include <gtest/gtest.h>

#include "pluginterfaces/base/ipluginbase.h"
#include "tests/support/module_loader.h"

namespace plomir::test {

// The built bundle, loaded the way a host loads it: the platform's loader and
// module entry (ModuleEntry, or InitDll on Windows), then GetPluginFactory for
// each factory; the module exit and unload at the end.
class LoadedModule : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        library = new ModuleLibrary(PLOMIR_BUNDLE_PATH);
        ASSERT_TRUE(library->loaded()) << library->error();
        getFactory = library->getPluginFactory();
        ASSERT_NE(getFactory, nullptr);
        ASSERT_TRUE(library->enter());
    }

    static void TearDownTestSuite() {
        if (!library) return;
        EXPECT_TRUE(library->exit());
        delete library;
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

    static inline ModuleLibrary* library = nullptr;
    static inline GetFactoryProc getFactory = nullptr;
    // Each test gets a fresh factory holding the one creation reference.
    Steinberg::IPluginFactory3* factory = nullptr;
};

}  // namespace plomir::test

// The Windows module as a Windows host meets it: its image, and the result
// codes it returns, which carry the COM values on this platform.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "tests/support/module_loader.h"
#include "tests/windows/module_image.h"

namespace {

using namespace Steinberg;
using plomir::test::kBundlePath;
using plomir::test::ModuleLibrary;

// Written as plain numbers rather than taken from the SDK, so that a build whose result codes lack
// the COM values fails the comparison.
constexpr uint32_t kWinInvalidArgument = 0x80070057u;
constexpr uint32_t kWinNoInterface = 0x80004002u;
constexpr uint32_t kWinOutOfMemory = 0x8007000Eu;
constexpr uint32_t kWinResultFalse = 1u;

// tresult is signed and the COM failures have the top bit set; the cast gives the same 32 bits as
// an unsigned number to compare and print.
uint32_t bits(tresult r) { return static_cast<uint32_t>(r); }

// A host context that is nothing but an object.
struct HostContext : FUnknown {
    // The out pointer is cleared before the id is compared, so a refused query leaves null behind.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (!obj) return kInvalidArgument;
        *obj = nullptr;
        if (std::memcmp(iid, FUnknown_iid, sizeof(TUID)) != 0) return kNoInterface;
        *obj = this;
        return kResultOk;
    }
    // The counts are constant because the object lives on the test's stack; a release from the
    // module must not delete it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// Loads and starts the module anew for each test and keeps the factory and both class ids ready.
// The members go from the module outwards: everything obtained from it has to be released before
// TearDown calls exit.
class WindowsModule : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs, which is why that one
    // checks factory for null.
    void SetUp() override {
        ASSERT_TRUE(module.loaded()) << module.error();
        ASSERT_TRUE(module.enter());
        factory = module.createFactory();
        ASSERT_NE(factory, nullptr);
        PClassInfo info{};
        ASSERT_EQ(factory->getClassInfo(0, &info), kResultOk);
        // A TUID is an array and cannot be assigned, hence the copy. Class 0 is taken as the
        // processor and class 1 as the controller.
        std::memcpy(processorCid, info.cid, sizeof(TUID));
        ASSERT_EQ(factory->getClassInfo(1, &info), kResultOk);
        std::memcpy(controllerCid, info.cid, sizeof(TUID));
    }
    void TearDown() override {
        if (factory) factory->release();
        EXPECT_TRUE(module.exit());
    }
    HMODULE image() const { return static_cast<HMODULE>(module.nativeHandle()); }

    ModuleLibrary module{kBundlePath};
    IPluginFactory* factory = nullptr;
    TUID processorCid{};
    TUID controllerCid{};
};

TEST_F(WindowsModule, ImageExportsExactlyTheThreeEntryPointsAndNeedsNoCompilerRuntime) {
    std::vector<std::string> exports = plomir::test::exportedNames(image());
    std::sort(exports.begin(), exports.end());
    // The whole list is compared, so an additional export fails the test just as a missing one
    // does.
    EXPECT_EQ(exports, (std::vector<std::string>{"ExitDll", "GetPluginFactory", "InitDll"}));

    // A copy of each name, as it is lowercased in place; Windows does not tell DLL names apart by
    // case.
    for (std::string name : plomir::test::importedModules(image())) {
        std::transform(name.begin(), name.end(), name.begin(), [](char c) { return static_cast<char>(tolower(c)); });
        // rfind with position 0 can match only at the start: "libgcc_s_seh-1.dll" gives 0 and
        // fails, "kernel32.dll" gives npos and passes.
        EXPECT_NE(name.rfind("libstdc++", 0), 0u) << name;
        EXPECT_NE(name.rfind("libgcc", 0), 0u) << name;
        EXPECT_NE(name.rfind("libwinpthread", 0), 0u) << name;
    }
}

TEST_F(WindowsModule, RefusedCallsReturnTheComValues) {
    // The SDK constants come first; the table further down then checks that real calls return
    // these values.
    EXPECT_EQ(bits(kInvalidArgument), kWinInvalidArgument);
    EXPECT_EQ(bits(kNoInterface), kWinNoInterface);
    EXPECT_EQ(bits(kOutOfMemory), kWinOutOfMemory);
    EXPECT_EQ(bits(kResultFalse), kWinResultFalse);

    PClassInfo info{};
    void* object = nullptr;
    TUID unknownCid{};
    // An id that neither class is expected to have, for the createInstance case that must find
    // nothing.
    std::memset(unknownCid, 0x5A, sizeof unknownCid);

    Vst::IEditController* controller = nullptr;
    ASSERT_EQ(factory->createInstance(controllerCid, Vst::IEditController_iid, reinterpret_cast<void**>(&controller)),
              kResultOk);
    HostContext context;
    // The first initialize has to succeed, as the table calls it a second time and expects
    // kResultFalse.
    ASSERT_EQ(controller->initialize(&context), kResultOk);
    IPlugView* view = controller->createView("editor");
    ASSERT_NE(view, nullptr);

    struct Case {
        const char* call;
        tresult result;
        uint32_t expected;
    };
    // The calls run while the array is being filled, in the order listed, so all of them are done
    // before the first result is compared.
    const Case cases[] = {
        {"getClassInfo(2)", factory->getClassInfo(2, &info), kWinInvalidArgument},
        {"getClassInfo(-1)", factory->getClassInfo(-1, &info), kWinInvalidArgument},
        {"getClassInfo(0, null)", factory->getClassInfo(0, nullptr), kWinInvalidArgument},
        {"factory queryInterface(null out)", factory->queryInterface(IPluginFactory_iid, nullptr), kWinInvalidArgument},
        {"factory queryInterface(IEditController)", factory->queryInterface(Vst::IEditController_iid, &object),
         kWinNoInterface},
        {"createInstance(unknown cid)", factory->createInstance(unknownCid, FUnknown_iid, &object), kWinNoInterface},
        {"createInstance(processor, IEditController)",
         factory->createInstance(processorCid, Vst::IEditController_iid, &object), kWinNoInterface},
        {"createInstance(null out)", factory->createInstance(processorCid, FUnknown_iid, nullptr),
         kWinInvalidArgument},
        {"controller initialize again", controller->initialize(&context), kWinResultFalse},
        {"controller setParamNormalized(22)", controller->setParamNormalized(22, 0.5), kWinInvalidArgument},
        {"view isPlatformTypeSupported(hwnd)", view->isPlatformTypeSupported("hwnd"), kWinResultFalse},
        {"view queryInterface(IEditController)", view->queryInterface(Vst::IEditController_iid, &object),
         kWinNoInterface},
        {"view getSize(null)", view->getSize(nullptr), kWinInvalidArgument},
    };
    // EXPECT rather than ASSERT, so one wrong code does not hide the others; the call text tells
    // which case failed.
    for (const Case& c : cases) EXPECT_EQ(bits(c.result), c.expected) << c.call;
    // The refused calls share this out pointer, and it must be null after the last of them.
    EXPECT_EQ(object, nullptr);
    // The type name is case-sensitive: "hwnd" was refused in the table and "HWND" is accepted.
    EXPECT_EQ(view->isPlatformTypeSupported("HWND"), kResultTrue);

    // The view came from the controller, so it is released before the controller is terminated.
    view->release();
    controller->terminate();
    controller->release();
}

TEST_F(WindowsModule, ExhaustedProcessHeapGivesOutOfMemory) {
    // A non-null marker, so that finding null afterwards proves the failed call wrote it. It is
    // set again before the second call for the same reason.
    void* object = reinterpret_cast<void*>(1);
    {
        // Limit 0 refuses each HeapAlloc made through the module's import, whatever its size. The
        // test program's own allocations use other slots and go on working.
        plomir::test::HeapAllocFailure noHeap(image(), 0);
        // Without the import nothing would be refused, and the expectations below would say
        // nothing about running out of memory.
        ASSERT_TRUE(noHeap.active()) << "the module does not import HeapAlloc";
        EXPECT_EQ(bits(factory->createInstance(processorCid, Vst::IComponent_iid, &object)), kWinOutOfMemory);
        EXPECT_EQ(object, nullptr);
        object = reinterpret_cast<void*>(1);
        EXPECT_EQ(bits(factory->createInstance(controllerCid, Vst::IEditController_iid, &object)), kWinOutOfMemory);
        EXPECT_EQ(object, nullptr);
        // The fixture's factory was made before the heap was cut off and stays usable; asking for
        // one now has to give null.
        EXPECT_EQ(module.createFactory(), nullptr);
    }
    // The block's end has put the real HeapAlloc back, so this shows that the failed attempts left
    // the module able to create objects.
    ASSERT_EQ(factory->createInstance(processorCid, Vst::IComponent_iid, &object), kResultOk);
    ASSERT_NE(object, nullptr);
    static_cast<FUnknown*>(object)->release();
}

}  // namespace

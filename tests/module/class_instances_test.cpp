#include <cstdint>

#include "module/class_ids.h"
#include "tests/module/loaded_module.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"

namespace plomir::test {
namespace {

using namespace Steinberg;

using ClassInstancesTest = LoadedModule;

struct AnsweredInterface {
    const char* cid;
    const char* iid;
    int tablePosition;  // which interface table of the object the pointer names
};

// Each class hands out the table of the interface asked for, holding exactly
// the one reference the caller now owns.
TEST_F(ClassInstancesTest, CreatedObjectsAnswerWithTheirTables) {
    const AnsweredInterface cases[] = {
        {kProcessorClassId, FUnknown_iid, 0},
        {kProcessorClassId, IPluginBase_iid, 0},
        {kProcessorClassId, Vst::IComponent_iid, 0},
        {kProcessorClassId, Vst::IAudioProcessor_iid, 1},
        {kProcessorClassId, Vst::IProcessContextRequirements_iid, 2},
        {kProcessorClassId, Vst::IConnectionPoint_iid, 3},
        {kControllerClassId, FUnknown_iid, 0},
        {kControllerClassId, IPluginBase_iid, 0},
        {kControllerClassId, Vst::IEditController_iid, 0},
        {kControllerClassId, Vst::IConnectionPoint_iid, 1},
    };
    for (const AnsweredInterface& c : cases) {
        void* out = nullptr;
        ASSERT_EQ(factory->createInstance(c.cid, c.iid, &out), kResultOk);
        ASSERT_NE(out, nullptr);
        auto* asked = static_cast<FUnknown*>(out);
        void* first = nullptr;
        ASSERT_EQ(asked->queryInterface(FUnknown_iid, &first), kResultOk);
        EXPECT_EQ(static_cast<char*>(out) - static_cast<char*>(first),
                  static_cast<std::ptrdiff_t>(c.tablePosition * sizeof(void*)));
        EXPECT_EQ(static_cast<FUnknown*>(first)->release(), 1u);
        EXPECT_EQ(asked->release(), 0u);
    }
}

// An interface the class does not implement leaves nothing behind: the object
// is destroyed inside createInstance (the leak checker of the sanitizer build
// would see it otherwise).
TEST_F(ClassInstancesTest, UnansweredInterfaceGivesNoObject) {
    const AnsweredInterface cases[] = {
        {kProcessorClassId, Vst::IEditController_iid, 0},
        {kProcessorClassId, IPluginFactory_iid, 0},
        {kControllerClassId, Vst::IComponent_iid, 0},
        {kControllerClassId, Vst::IAudioProcessor_iid, 0},
    };
    for (const AnsweredInterface& c : cases) {
        void* out = &out;
        EXPECT_EQ(factory->createInstance(c.cid, c.iid, &out), kNoInterface);
        EXPECT_EQ(out, nullptr);
    }
}

// Objects do not depend on the factory that made them.
TEST_F(ClassInstancesTest, ObjectsOutliveTheirFactory) {
    void* out = nullptr;
    ASSERT_EQ(factory->createInstance(kProcessorClassId, Vst::IAudioProcessor_iid, &out), kResultOk);
    EXPECT_EQ(factory->release(), 0u);
    factory = nullptr;
    auto* processor = static_cast<Vst::IAudioProcessor*>(out);
    EXPECT_EQ(processor->canProcessSampleSize(Vst::kSample64), kResultTrue);
    EXPECT_EQ(processor->release(), 0u);
}

}  // namespace
}  // namespace plomir::test

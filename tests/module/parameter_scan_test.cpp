// The parameter list as a host scans it through the bundle's controller, and
// the defaults it reports checked against where both halves really start.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "module/class_ids.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "tests/module/loaded_module.h"

namespace plomir::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// A stream over a byte vector, as a host's memory stream.
struct ByteStream : IBStream {
    std::vector<uint8_t> bytes;
    size_t position = 0;
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        if (obj) *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numRead) override {
        if (numBytes < 0) return kResultFalse;
        const size_t n = std::min(static_cast<size_t>(numBytes), bytes.size() - position);
        if (n > 0) std::memcpy(buffer, bytes.data() + position, n);
        position += n;
        if (numRead) *numRead = static_cast<int32>(n);
        return kResultOk;
    }
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numWritten) override {
        if (numBytes < 0) return kResultFalse;
        auto* from = static_cast<const uint8_t*>(buffer);
        bytes.insert(bytes.end(), from, from + numBytes);
        if (numWritten) *numWritten = numBytes;
        return kResultOk;
    }
    tresult PLUGIN_API seek(int64 pos, int32, int64* result) override {
        position = static_cast<size_t>(pos);
        if (result) *result = pos;
        return kResultOk;
    }
    tresult PLUGIN_API tell(int64* pos) override {
        if (pos) *pos = static_cast<int64>(position);
        return kResultOk;
    }
};

std::string narrow(const String128 s) {
    std::string out;
    for (int k = 0; k < 128 && s[k] != 0; ++k) out.push_back(static_cast<char>(s[k]));
    return out;
}

// Where a text ends inside its 128-unit field, or 128 when it runs over.
int terminatorOf(const String128 s) {
    int k = 0;
    while (k < 128 && s[k] != 0) ++k;
    return k;
}

class ParameterScanTest : public LoadedModule {
protected:
    template <typename Interface>
    Interface* create(const TUID cid, const TUID iid) {
        void* out = nullptr;
        EXPECT_EQ(factory->createInstance(cid, iid, &out), kResultOk);
        return static_cast<Interface*>(out);
    }

    std::vector<ParameterInfo> scan(IEditController& controller) {
        std::vector<ParameterInfo> infos;
        const int32 count = controller.getParameterCount();
        for (int32 index = 0; index < count; ++index) {
            ParameterInfo info;
            std::memset(&info, 0xAB, sizeof info);
            EXPECT_EQ(controller.getParameterInfo(index, info), kResultOk) << index;
            infos.push_back(info);
        }
        return infos;
    }
};

// The rules a host's scan relies on: one id per parameter, terminated texts,
// no flag a host does not know, read-only parameters that cannot be
// automated, one bypass switch, lists with steps, and each default a value
// the parameter can take.
TEST_F(ParameterScanTest, EveryParameterDescribesItselfConsistently) {
    IEditController* controller = create<IEditController>(kControllerClassId, IEditController_iid);
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
    const std::vector<ParameterInfo> infos = scan(*controller);
    ASSERT_EQ(infos.size(), 22u);

    constexpr int32 kKnownFlags = ParameterInfo::kCanAutomate | ParameterInfo::kIsReadOnly |
                                  ParameterInfo::kIsWrapAround | ParameterInfo::kIsList | ParameterInfo::kIsHidden |
                                  ParameterInfo::kIsProgramChange | ParameterInfo::kIsBypass;
    std::set<ParamID> ids;
    std::vector<ParamID> bypass;
    for (size_t index = 0; index < infos.size(); ++index) {
        const ParameterInfo& info = infos[index];
        SCOPED_TRACE(testing::Message() << "index " << index << " \"" << narrow(info.title) << "\"");
        EXPECT_EQ(info.id, static_cast<ParamID>(index));
        EXPECT_TRUE(ids.insert(info.id).second);
        EXPECT_NE(info.id, kNoParamId);
        EXPECT_GT(terminatorOf(info.title), 0);
        EXPECT_LT(terminatorOf(info.title), 128);
        EXPECT_GT(terminatorOf(info.shortTitle), 0);
        EXPECT_LT(terminatorOf(info.shortTitle), 128);
        EXPECT_LT(terminatorOf(info.units), 128);
        EXPECT_EQ(info.unitId, kRootUnitId);
        EXPECT_EQ(info.flags & ~kKnownFlags, 0);
        if (info.flags & ParameterInfo::kIsReadOnly) {
            EXPECT_EQ(info.flags & ParameterInfo::kCanAutomate, 0);
        }
        if (info.flags & ParameterInfo::kIsBypass) bypass.push_back(info.id);
        if (info.flags & ParameterInfo::kIsList) {
            EXPECT_GT(info.stepCount, 0);
        }
        EXPECT_GE(info.stepCount, 0);
        EXPECT_GE(info.defaultNormalizedValue, 0.0);
        EXPECT_LE(info.defaultNormalizedValue, 1.0);
        if (info.stepCount > 0) {
            const double steps = info.defaultNormalizedValue * info.stepCount;
            EXPECT_EQ(steps, static_cast<double>(static_cast<int64_t>(steps + 0.5))) << "off the step grid";
        }
    }
    ASSERT_EQ(bypass.size(), 1u);
    const ParameterInfo& bypassInfo = infos[bypass[0]];
    EXPECT_EQ(bypassInfo.stepCount, 1);
    EXPECT_NE(bypassInfo.flags & ParameterInfo::kCanAutomate, 0);

    // The index a host asks for beyond the list is refused and writes nothing.
    for (int32 index : {-1, 22, INT32_MIN, INT32_MAX}) {
        ParameterInfo info;
        std::memset(&info, 0xAB, sizeof info);
        EXPECT_EQ(controller->getParameterInfo(index, info), kInvalidArgument) << index;
        EXPECT_EQ(info.id, 0xABABABABu);
    }
    EXPECT_EQ(controller->terminate(), kResultOk);
    EXPECT_EQ(controller->release(), 0u);
}

// A host resets a parameter to the default the scan reported: that must be
// where a fresh controller stands, and where a fresh processor stands, as its
// stored state tells a controller on reload.
TEST_F(ParameterScanTest, ReportedDefaultsAreWhereBothHalvesStart) {
    IEditController* controller = create<IEditController>(kControllerClassId, IEditController_iid);
    IComponent* processor = create<IComponent>(kProcessorClassId, IComponent_iid);
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(processor, nullptr);
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
    ASSERT_EQ(processor->initialize(nullptr), kResultOk);
    const std::vector<ParameterInfo> infos = scan(*controller);

    std::vector<ParamValue> fresh;
    for (const ParameterInfo& info : infos) fresh.push_back(controller->getParamNormalized(info.id));

    // Every parameter moved off its default first, so the reload has to set
    // each one; lists go first, as picking from one may set the others.
    auto away = [](const ParameterInfo& info) { return info.defaultNormalizedValue < 0.5 ? 1.0 : 0.0; };
    for (bool lists : {true, false}) {
        for (const ParameterInfo& info : infos) {
            if ((info.flags & ParameterInfo::kIsReadOnly) || ((info.flags & ParameterInfo::kIsList) != 0) != lists)
                continue;
            ASSERT_EQ(controller->setParamNormalized(info.id, away(info)), kResultOk);
        }
    }
    for (const ParameterInfo& info : infos) {
        if (info.flags & ParameterInfo::kIsReadOnly) continue;
        ASSERT_EQ(controller->getParamNormalized(info.id), away(info)) << narrow(info.title);
    }
    ByteStream chunk;
    ASSERT_EQ(processor->getState(&chunk), kResultOk);
    ASSERT_EQ(controller->setComponentState(&chunk), kResultOk);

    for (size_t k = 0; k < infos.size(); ++k) {
        const ParameterInfo& info = infos[k];
        SCOPED_TRACE(narrow(info.title));
        EXPECT_EQ(fresh[k], info.defaultNormalizedValue);
        if (info.flags & ParameterInfo::kIsReadOnly) continue;
        EXPECT_EQ(controller->getParamNormalized(info.id), info.defaultNormalizedValue) << "the processor's start";
    }
    EXPECT_EQ(processor->terminate(), kResultOk);
    EXPECT_EQ(controller->terminate(), kResultOk);
    EXPECT_EQ(processor->release(), 0u);
    EXPECT_EQ(controller->release(), 0u);
}

}  // namespace
}  // namespace plomir::test

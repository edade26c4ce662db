#include <cstdint>
#include <cstring>
#include <string>

#include "module/class_ids.h"
#include "module/version.h"
#include "tests/module/loaded_module.h"
#include "pluginterfaces/vst/ivstcomponent.h"

namespace plomir::test {
namespace {

using namespace Steinberg;

// Nonzero on purpose: a field or text tail the factory forgets to write then differs from the
// zeroed expectation.
constexpr unsigned char kUntouched = 0xAB;

// Overwrites the whole object, padding and unused text space included, so that expectSameBytes can
// notice bytes a call left unwritten.
template <typename T>
void poison(T& value) {
    std::memset(static_cast<void*>(&value), kUntouched, sizeof value);
}

// Counterpart of poison: a single byte that differs from the marker makes it false. It looks at
// raw bytes, so a partial write to one field is enough to be seen.
template <typename T>
bool untouched(const T& value) {
    auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    for (std::size_t i = 0; i < sizeof value; ++i)
        if (bytes[i] != kUntouched) return false;
    return true;
}

// The text and its terminator must fit in the field, since N only selects the overload and is not
// compared with the length.
template <std::size_t N>
void put(char8 (&field)[N], const char* text) {
    std::strcpy(field, text);
}

// Writes no terminator, so the field has to be zeroed beforehand, as the value-initialised
// structures here are. The text must be plain ASCII and shorter than the field.
template <std::size_t N>
void put(char16 (&field)[N], const char* text) {
    std::size_t i = 0;
    for (; text[i]; ++i) field[i] = static_cast<char16>(text[i]);
}

// Compares entire objects, including what follows each text's terminator. Both sides must
// therefore start from known bytes: the expected one from zero, the actual one from poison
// followed by a call that clears the structure.
template <typename T>
void expectSameBytes(const T& actual, const T& expected) {
    EXPECT_EQ(std::memcmp(&actual, &expected, sizeof(T)), 0);
}

// A host context that counts the references taken on it and the questions asked
// of it, and notes whenever its count touched zero (a real one would be gone).
struct CountingContext : FUnknown {
    // Starts at the one reference the test itself owns, so a factory holding the context brings it
    // to 2.
    int32_t refs = 1;
    int32_t queries = 0;
    int32_t timesAtZero = 0;
    // Refuses whatever is asked and counts the question. The tests expect the count to stay 0,
    // meaning the factory keeps the pointer as given without querying it.
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        ++queries;
        if (obj) *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return static_cast<uint32>(++refs); }
    // Does not delete the object at zero: it is a fixture member, and the test still has to read
    // its counters afterwards.
    uint32 PLUGIN_API release() override {
        if (--refs == 0) ++timesAtZero;
        return static_cast<uint32>(refs);
    }
};

// The identifier is held by reference, which keeps the array type and avoids a copy; it has to
// refer to an object with static storage for the table to be constexpr.
struct ExpectedClass {
    const TUID& cid;
    const char* category;
    const char* name;
    const char* subCategories;
};

// The order matters: a row's position is the class index passed to the factory, processor first
// and controller second.
constexpr ExpectedClass kExpectedClasses[] = {
    {kProcessorClassId, "Audio Module Class", "PLOMIR", "Fx|Modulation|Distortion"},
    {kControllerClassId, "Component Controller Class", "PLOMIR Controller", ""},
};

using FactoryTest = LoadedModule;

TEST_F(FactoryTest, EachCallMakesAnIndependentFactory) {
    // The fixture already holds one factory, so this second call shows whether the module hands
    // out a shared object or a new one.
    IPluginFactory3* other = static_cast<IPluginFactory3*>(getFactory());
    ASSERT_NE(other, nullptr);
    EXPECT_NE(static_cast<void*>(other), static_cast<void*>(factory));
    EXPECT_EQ(factory->addRef(), 2u);
    EXPECT_EQ(other->addRef(), 2u);
    EXPECT_EQ(other->release(), 1u);
    // Ends the life of the second factory. The calls on the first one below show that it does not
    // depend on the other.
    EXPECT_EQ(other->release(), 0u);
    EXPECT_EQ(factory->countClasses(), 2);
    // Gives back the reference taken above, so that the release in TearDown reaches 0.
    EXPECT_EQ(factory->release(), 1u);
}

TEST_F(FactoryTest, AnswersTheFactoryInterfacesWithItself) {
    const TUID* ids[] = {&FUnknown_iid, &IPluginFactory_iid, &IPluginFactory2_iid, &IPluginFactory3_iid};
    // Counts the creation reference; every successful query must add one more, giving 5 after the
    // four identifiers.
    uint32 expectedCount = 1;
    for (const TUID* id : ids) {
        void* out = nullptr;
        ASSERT_EQ(factory->queryInterface(*id, &out), kResultOk);
        EXPECT_EQ(out, static_cast<void*>(factory));
        expectedCount += 1;
    }
    // With 5 references held, addRef returns 6. The loop then releases five times and expects 5,
    // 4, 3, 2, 1, because the postfix decrement compares the value before lowering it. One
    // reference remains for TearDown.
    EXPECT_EQ(factory->addRef(), expectedCount + 1);
    while (expectedCount > 0) EXPECT_EQ(factory->release(), expectedCount--);
    EXPECT_EQ(factory->addRef(), 2u);
    EXPECT_EQ(factory->release(), 1u);
}

TEST_F(FactoryTest, RefusesOtherInterfacesAndNullOutputs) {
    // Any non-null value serves here. It makes the null that a refused query must store
    // distinguishable from an output that was never written.
    void* out = &out;
    EXPECT_EQ(factory->queryInterface(Vst::IComponent_iid, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    out = &out;
    EXPECT_EQ(factory->queryInterface(nullptr, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    // The identifier is a supported one, so the refusal can come only from the missing output
    // pointer.
    EXPECT_EQ(factory->queryInterface(IPluginFactory3_iid, nullptr), kInvalidArgument);
    // A count of 2 here proves that none of the refused queries took a reference.
    EXPECT_EQ(factory->addRef(), 2u);
    EXPECT_EQ(factory->release(), 1u);
}

TEST_F(FactoryTest, FactoryInfo) {
    PFactoryInfo info;
    poison(info);
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    PFactoryInfo expected{};
    put(expected.vendor, "PLOMIR Audio");
    expected.flags = PFactoryInfo::kUnicode;
    expectSameBytes(info, expected);
    // The expected structure uses the same constant as the name in the header, so the literal pins
    // the number a host actually receives.
    EXPECT_EQ(info.flags, 16);
    EXPECT_EQ(factory->getFactoryInfo(nullptr), kInvalidArgument);
}

// The full description of a class, for both the 8-bit and the Unicode form;
// put writes each text in the field's own character type.
template <typename Info>
Info expectedInfo2(const ExpectedClass& c) {
    // Zeroing first is required: the 16-bit put adds no terminator, and fields not set below, such
    // as classFlags, are expected to be 0.
    Info expected{};
    // The identifier is 16 raw bytes, not text, and may contain zeros, so it is copied by size.
    std::memcpy(expected.cid, c.cid, sizeof(TUID));
    expected.cardinality = PClassInfo::kManyInstances;
    put(expected.category, c.category);
    put(expected.name, c.name);
    put(expected.subCategories, c.subCategories);
    put(expected.vendor, "PLOMIR Audio");
    put(expected.version, PLOMIR_VERSION_TEXT);
    put(expected.sdkVersion, "VST 3.8.1 compatible ABI");
    return expected;
}

TEST_F(FactoryTest, DescribesBothClasses) {
    ASSERT_EQ(factory->countClasses(), 2);
    for (int32 index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        const ExpectedClass& c = kExpectedClasses[index];

        PClassInfo expected1{};
        std::memcpy(expected1.cid, c.cid, sizeof(TUID));
        expected1.cardinality = PClassInfo::kManyInstances;
        put(expected1.category, c.category);
        put(expected1.name, c.name);
        PClassInfo info1;
        poison(info1);
        ASSERT_EQ(factory->getClassInfo(index, &info1), kResultOk);
        expectSameBytes(info1, expected1);
        // Pins the number behind kManyInstances, which the comparison above takes from the header
        // on both sides.
        EXPECT_EQ(info1.cardinality, 0x7FFFFFFF);

        const PClassInfo2 expected2 = expectedInfo2<PClassInfo2>(c);
        PClassInfo2 info2;
        poison(info2);
        ASSERT_EQ(factory->getClassInfo2(index, &info2), kResultOk);
        expectSameBytes(info2, expected2);
        EXPECT_EQ(info2.classFlags, 0u);

        // Category and sub-categories stay 8-bit in the Unicode description.
        const PClassInfoW expectedW = expectedInfo2<PClassInfoW>(c);
        PClassInfoW infoW;
        poison(infoW);
        ASSERT_EQ(factory->getClassInfoUnicode(index, &infoW), kResultOk);
        expectSameBytes(infoW, expectedW);
    }
}

TEST_F(FactoryTest, ClassIdentifiersAreTheirGuidTexts) {
#ifdef _WIN32
    // On Windows a GUID's first three fields are stored little-endian (COM layout).
    const unsigned char processor[16] = {0x4B, 0x86, 0x78, 0x7F, 0x2E, 0xD9, 0x18, 0x4C,
                                         0x9B, 0x41, 0xC2, 0x6F, 0xAF, 0xAA, 0x6B, 0x72};
    // The first field 0x1DCAA7DB is stored as DB A7 CA 1D, the next two, 0x5814 and 0x4E25, as 14
    // 58 and 25 4E. The last eight bytes keep their order.
    const unsigned char controller[16] = {0xDB, 0xA7, 0xCA, 0x1D, 0x14, 0x58, 0x25, 0x4E,
                                          0x88, 0xD3, 0x86, 0x06, 0x75, 0xD1, 0x4E, 0xAE};
#else
    // On this platform a GUID's bytes are its four words, most significant byte first.
    const unsigned char processor[16] = {0x7F, 0x78, 0x86, 0x4B, 0xD9, 0x2E, 0x4C, 0x18,
                                         0x9B, 0x41, 0xC2, 0x6F, 0xAF, 0xAA, 0x6B, 0x72};
    const unsigned char controller[16] = {0x1D, 0xCA, 0xA7, 0xDB, 0x58, 0x14, 0x4E, 0x25,
                                          0x88, 0xD3, 0x86, 0x06, 0x75, 0xD1, 0x4E, 0xAE};
#endif
    PClassInfo info{};
    ASSERT_EQ(factory->getClassInfo(0, &info), kResultOk);
    EXPECT_EQ(std::memcmp(info.cid, processor, 16), 0);
    ASSERT_EQ(factory->getClassInfo(1, &info), kResultOk);
    EXPECT_EQ(std::memcmp(info.cid, controller, 16), 0);
}

TEST_F(FactoryTest, RefusesBadClassIndexesAndNullOutputsWithoutWriting) {
    // With two classes, 2 is the first index past the end. The negative and extreme values catch a
    // check that tests one bound only or overflows.
    for (int32 index : {-1, 2, 3, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(index);
        PClassInfo info1;
        PClassInfo2 info2;
        PClassInfoW infoW;
        poison(info1);
        poison(info2);
        poison(infoW);
        EXPECT_EQ(factory->getClassInfo(index, &info1), kInvalidArgument);
        EXPECT_EQ(factory->getClassInfo2(index, &info2), kInvalidArgument);
        EXPECT_EQ(factory->getClassInfoUnicode(index, &infoW), kInvalidArgument);
        EXPECT_TRUE(untouched(info1));
        EXPECT_TRUE(untouched(info2));
        EXPECT_TRUE(untouched(infoW));
    }
    for (int32 index : {0, 1}) {
        EXPECT_EQ(factory->getClassInfo(index, nullptr), kInvalidArgument);
        EXPECT_EQ(factory->getClassInfo2(index, nullptr), kInvalidArgument);
        EXPECT_EQ(factory->getClassInfoUnicode(index, nullptr), kInvalidArgument);
    }
}

TEST_F(FactoryTest, CreateInstanceRefusesUnknownClassesAndNullOutputs) {
    // An identifier that belongs to no class of the module.
    const TUID unknown = INLINE_UID(0x01234567, 0x89ABCDEF, 0x01234567, 0x89ABCDEF);
    // The last entry is a valid interface identifier, which must still not be accepted as a class.
    const char* cids[] = {unknown, nullptr, IPluginFactory3_iid};
    for (const char* cid : cids) {
        void* out = &out;
        EXPECT_EQ(factory->createInstance(cid, FUnknown_iid, &out), kNoInterface);
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(factory->createInstance(kProcessorClassId, Vst::IComponent_iid, nullptr), kInvalidArgument);
    // Both arguments are bad here; the result shows that the null output is reported in preference
    // to the unknown class.
    EXPECT_EQ(factory->createInstance(unknown, FUnknown_iid, nullptr), kInvalidArgument);
}

class HostContextTest : public LoadedModule {
protected:
    // As fixture members, the contexts outlive TearDown, where the factory may still release the
    // one it holds.
    CountingContext first;
    CountingContext second;
};

TEST_F(HostContextTest, HoldsExactlyOneReferenceOnTheCurrentContext) {
    EXPECT_EQ(factory->setHostContext(&first), kResultOk);
    EXPECT_EQ(first.refs, 2);
    // With the factory's reference the only one left, setting the same context
    // again must not let it go in between.
    first.release();
    // Releasing the old pointer before referencing the new one would go 1, 0, 1: refs would look
    // right afterwards, and only timesAtZero would reveal it.
    EXPECT_EQ(factory->setHostContext(&first), kResultOk);
    EXPECT_EQ(first.refs, 1);
    EXPECT_EQ(first.timesAtZero, 0);
    // Restores the test's own reference, so the switch to the second context brings this one from
    // 2 to 1 and not to 0.
    first.addRef();
    EXPECT_EQ(factory->setHostContext(&second), kResultOk);
    EXPECT_EQ(first.refs, 1);
    EXPECT_EQ(second.refs, 2);
    EXPECT_EQ(factory->setHostContext(nullptr), kResultOk);
    EXPECT_EQ(second.refs, 1);
    // Clearing when nothing is held must succeed and release nothing a second time.
    EXPECT_EQ(factory->setHostContext(nullptr), kResultOk);
    EXPECT_EQ(first.queries + second.queries, 0);
}

TEST_F(HostContextTest, FinalReleaseDropsTheContext) {
    ASSERT_EQ(factory->setHostContext(&first), kResultOk);
    EXPECT_EQ(factory->addRef(), 2u);
    EXPECT_EQ(factory->release(), 1u);
    // Still 2, because a release that is not the last one must keep the context.
    EXPECT_EQ(first.refs, 2);
    EXPECT_EQ(factory->release(), 0u);
    // The factory is gone after the release that returned 0, so the pointer is cleared to make
    // TearDown skip its own release.
    factory = nullptr;
    EXPECT_EQ(first.refs, 1);
    EXPECT_EQ(first.queries, 0);
}

}  // namespace
}  // namespace plomir::test

/*
 * Implements the factory through which a VST 3 host lists the module's classes and creates them.
 * The class queries read the kClassDescriptions table by index, while createInstance searches the
 * same table by class id and passes the index it finds to createClassInstance. The factory counts
 * its own references and lives in a block from allocZeroed, so its last release destroys and frees
 * it by hand. It also holds a reference to the host context while one is set.
 */
#include "module/plugin_factory.h"

#include <new>

#include "module/class_instances.h"
#include "module/interface_ids.h"
#include "module/memory.h"
#include "module/wide_text.h"
#include "module/plugin_info.h"

namespace plomir {

using namespace Steinberg;

namespace {

// Strictly less than N, to leave room for the terminator: a text of 7 characters needs a field of
// at least 8. It runs at compile time, so a longer version text stops the build instead of being
// cut.
template <std::size_t N>
constexpr bool fits(const char* text) {
    std::size_t n = 0;
    while (text[n] != 0) ++n;
    return n < N;
}

// The version texts are written whole; the others are cut to their fields by
// the bounded copies.
static_assert(fits<PClassInfo2::kVendorSize>(kVendorName));
static_assert(fits<PClassInfo2::kVersionSize>(kPluginVersion));
static_assert(fits<PClassInfo2::kVersionSize>(kSdkVersionText));
static_assert(fits<PFactoryInfo::kNameSize>(kVendorName));

// Class indexes arrive as signed values from the host; compared unsigned, a
// negative index is out of range too.
bool validClassIndex(int32 index) {
    return static_cast<uint32>(index) < static_cast<uint32>(kClassCount);
}

// Does not check the index, so callers run validClassIndex first. Both the narrow and the wide
// class queries go through here and so report the same data.
void fillClassInfo2(int32 index, PClassInfo2& info) {
    const ClassDescription& c = kClassDescriptions[index];
    info = PClassInfo2();
    for (int i = 0; i < 16; ++i) info.cid[i] = c.cid[i];
    info.cardinality = c.cardinality;
    // Each limit is the field size less one, because copyBounded writes its terminator after the
    // last copied character.
    copyBounded(info.category, c.category, PClassInfo::kCategorySize - 1);
    copyBounded(info.name, c.name, PClassInfo::kNameSize - 1);
    info.classFlags = c.classFlags;
    copyBounded(info.subCategories, c.subCategories, PClassInfo2::kSubCategoriesSize - 1);
    copyBounded(info.vendor, kVendorName, PClassInfo2::kVendorSize - 1);
    copyBounded(info.version, kPluginVersion, PClassInfo2::kVersionSize - 1);
    copyBounded(info.sdkVersion, kSdkVersionText, PClassInfo2::kVersionSize - 1);
}

}  // namespace

// The count starts at 1, the reference that createPluginFactory's caller receives and must
// release.
PluginFactory::PluginFactory() : refCount(1), hostContext(nullptr) {}

tresult PLUGIN_API PluginFactory::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    // A name before :: is looked up among namespaces and types only, so iid:: still means the
    // namespace although the parameter is also called iid.
    if (sameId(iid::kFUnknown, iid) || sameId(iid::kIPluginFactory, iid) || sameId(iid::kIPluginFactory2, iid) ||
        sameId(iid::kIPluginFactory3, iid)) {
        *obj = static_cast<IPluginFactory3*>(this);
        // The returned pointer carries its own reference, which the caller has to release.
        refCount.fetch_add(1);
        return kResultOk;
    }
    return kNoInterface;
}

uint32 PLUGIN_API PluginFactory::addRef() {
    return static_cast<uint32>(refCount.fetch_add(1) + 1);
}

uint32 PLUGIN_API PluginFactory::release() {
    // The atomic subtraction gives each caller its own result, so exactly one of several threads
    // releasing at once sees 0 and does the destruction.
    const int32_t count = refCount.fetch_sub(1) - 1;
    if (count == 0) {
        if (hostContext) hostContext->release();
        // The object was built by placement new, so its destructor is called explicitly and the
        // block goes back through freeBlock, not delete.
        this->~PluginFactory();
        freeBlock(this);
    }
    return static_cast<uint32>(count);
}

tresult PLUGIN_API PluginFactory::getFactoryInfo(PFactoryInfo* info) {
    if (!info) return kInvalidArgument;
    *info = PFactoryInfo();
    copyBounded(info->vendor, kVendorName, PFactoryInfo::kNameSize - 1);
    copyBounded(info->url, kVendorUrl, PFactoryInfo::kURLSize - 1);
    copyBounded(info->email, kVendorEmail, PFactoryInfo::kEmailSize - 1);
    info->flags = kFactoryFlags;
    return kResultOk;
}

int32 PLUGIN_API PluginFactory::countClasses() {
    return kClassCount;
}

tresult PLUGIN_API PluginFactory::getClassInfo(int32 index, PClassInfo* info) {
    if (!validClassIndex(index) || !info) return kInvalidArgument;
    const ClassDescription& c = kClassDescriptions[index];
    *info = PClassInfo();
    for (int i = 0; i < 16; ++i) info->cid[i] = c.cid[i];
    info->cardinality = c.cardinality;
    copyBounded(info->category, c.category, PClassInfo::kCategorySize - 1);
    copyBounded(info->name, c.name, PClassInfo::kNameSize - 1);
    return kResultOk;
}

// Finds the class, builds the object and asks it for the requested interface. On any failure past
// the null check, *obj is left null unless the object's own queryInterface sets it.
tresult PLUGIN_API PluginFactory::createInstance(FIDString cid, FIDString iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    int32 index = -1;
    for (int32 i = 0; i < kClassCount; ++i)
        if (sameId(kClassDescriptions[i].cid, cid)) {
            index = i;
            break;
        }
    if (index < 0) return kNoInterface;

    FUnknown* object = nullptr;
    const tresult created = createClassInstance(index, &object);
    if (created != kResultOk) return created;

    const tresult result = object->queryInterface(iid, obj);
    // Drops the creation reference. After a successful query the count goes from 2 to 1, owned by
    // the host; after a failed one it goes from 1 to 0 and the object is gone.
    object->release();
    return result;
}

tresult PLUGIN_API PluginFactory::getClassInfo2(int32 index, PClassInfo2* info) {
    if (!validClassIndex(index) || !info) return kInvalidArgument;
    fillClassInfo2(index, *info);
    return kResultOk;
}

// Builds the narrow description first and widens the name, vendor and version texts from it; the
// category fields stay narrow in PClassInfoW too.
tresult PLUGIN_API PluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
    if (!validClassIndex(index) || !info) return kInvalidArgument;
    PClassInfo2 ascii;
    fillClassInfo2(index, ascii);
    *info = PClassInfoW();
    for (int i = 0; i < 16; ++i) info->cid[i] = ascii.cid[i];
    info->cardinality = ascii.cardinality;
    copyBounded(info->category, ascii.category, PClassInfo::kCategorySize - 1);
    widenBounded(info->name, ascii.name, PClassInfo::kNameSize - 1);
    info->classFlags = ascii.classFlags;
    copyBounded(info->subCategories, ascii.subCategories, PClassInfoW::kSubCategoriesSize - 1);
    widenBounded(info->vendor, ascii.vendor, PClassInfoW::kVendorSize - 1);
    widenBounded(info->version, ascii.version, PClassInfoW::kVersionSize - 1);
    widenBounded(info->sdkVersion, ascii.sdkVersion, PClassInfoW::kVersionSize - 1);
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::setHostContext(FUnknown* context) {
    // Taking the new reference before dropping the old one keeps the context alive when the host
    // passes the same one again. Null just clears the stored context.
    if (context) context->addRef();
    if (hostContext) hostContext->release();
    hostContext = context;
    return kResultOk;
}

// Returns null when the block cannot be allocated, and GetPluginFactory passes that on to the
// host.
PluginFactory* createPluginFactory() {
    void* block = allocZeroed(sizeof(PluginFactory));
    if (!block) return nullptr;
    return new (block) PluginFactory();
}

}  // namespace plomir

/*
 * Prints a report on one VST 3 bundle: its factory, its classes, its parameters and the installed
 * copies of the plug-in. infoCommand chooses and loads the bundle, then passes the borrowed
 * factory from one printing step to the next and stops with status 1 at the first that fails. The
 * report goes to stdout and errors go to stderr, so a failure midway leaves the sections before it
 * printed. The list of installed copies comes from the disk and does not depend on the loaded
 * bundle.
 */
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "tools/bundle_loader.h"
#include "tools/clap_probe.h"
#include "tools/commands.h"

namespace plomir::tool {

using namespace Steinberg;

namespace {

// Joins the names of the set bits, so kClassesDiscardable with kUnicode gives "Classes
// Discardable, Unicode". A bit outside the table adds no name, but it still shows in the hex value
// printFactory puts beside the text.
std::string factoryFlagNames(int32 flags) {
    struct Flag {
        int32 bit;
        const char* name;
    };
    constexpr Flag kFlags[] = {
        {PFactoryInfo::kClassesDiscardable, "Classes Discardable"},
        {PFactoryInfo::kLicenseCheck, "License Check"},
        {PFactoryInfo::kComponentNonDiscardable, "Component Non Discardable"},
        {PFactoryInfo::kUnicode, "Unicode"},
    };
    std::string names;
    for (const Flag& f : kFlags)
        if (flags & f.bit) names += (names.empty() ? "" : ", ") + std::string(f.name);
    return names.empty() ? "none" : names;
}

bool printFactory(IPluginFactory3& factory) {
    // Zeroed first, so a field the factory leaves alone prints as empty text or 0.
    PFactoryInfo info{};
    if (factory.getFactoryInfo(&info) != kResultOk) {
        std::fprintf(stderr, "plomir info: getFactoryInfo failed\n");
        return false;
    }
    std::printf("factory\n");
    std::printf("  vendor          \"%s\"\n", info.vendor);
    std::printf("  url             \"%s\"\n", info.url);
    std::printf("  e-mail          \"%s\"\n", info.email);
    std::printf("  flags           0x%X (%s)\n", static_cast<unsigned>(info.flags), factoryFlagNames(info.flags).c_str());
    std::printf("  classes         %d\n", factory.countClasses());
    return true;
}

// A class as the host sees it through the richest description the factory gives.
struct ClassText {
    // Owned copies, because the description structs they are filled from are locals of
    // describeClass.
    std::string cid, category, name, subCategories, vendor, version, sdkVersion;
    uint32 classFlags = 0;
    int32 cardinality = 0;
    // Names the factory call that supplied the data; it points at a string literal, so nothing has
    // to free it.
    const char* source = "";
};

// Asks for the Unicode description first and falls back to the 8-bit one; false means the factory
// gave neither.
bool describeClass(IPluginFactory3& factory, int32 index, ClassText& out) {
    PClassInfoW w{};
    if (factory.getClassInfoUnicode(index, &w) == kResultOk) {
        // The values fill ClassText by position. The first seven are all strings, so swapping two
        // members or two values would still compile and print under the wrong label.
        out = {guidText(w.cid),
               w.category,
               narrowText(w.name, PClassInfo::kNameSize),
               w.subCategories,
               narrowText(w.vendor, PClassInfoW::kVendorSize),
               narrowText(w.version, PClassInfoW::kVersionSize),
               narrowText(w.sdkVersion, PClassInfoW::kVersionSize),
               w.classFlags,
               w.cardinality,
               "getClassInfoUnicode"};
        return true;
    }
    PClassInfo2 a{};
    if (factory.getClassInfo2(index, &a) == kResultOk) {
        // These fields are 8-bit already and need no narrowText.
        out = {guidText(a.cid), a.category, a.name,      a.subCategories, a.vendor, a.version,
               a.sdkVersion,    a.classFlags, a.cardinality, "getClassInfo2"};
        return true;
    }
    return false;
}

bool printClass(IPluginFactory3& factory, int32 index) {
    ClassText c;
    if (!describeClass(factory, index, c)) {
        std::fprintf(stderr, "plomir info: class %d has no description\n", index);
        return false;
    }
    std::printf("\nclass %d           \"%s\"   (from %s)\n", index, c.name.c_str(), c.source);
    std::printf("  cid             %s\n", c.cid.c_str());
    std::printf("  category        \"%s\"\n", c.category.c_str());
    std::printf("  sub-categories  \"%s\"\n", c.subCategories.c_str());
    std::printf("  vendor          \"%s\"\n", c.vendor.c_str());
    std::printf("  version         \"%s\"\n", c.version.c_str());
    std::printf("  sdk version     \"%s\"\n", c.sdkVersion.c_str());
    std::printf("  class flags     0x%X\n", static_cast<unsigned>(c.classFlags));
    // kManyInstances is a marker rather than a count, so it is shown in words and hex instead of
    // as a large decimal number.
    if (c.cardinality == PClassInfo::kManyInstances)
        std::printf("  cardinality     many instances (0x%X)\n", static_cast<unsigned>(c.cardinality));
    else
        std::printf("  cardinality     %d\n", c.cardinality);
    return true;
}

// Joins with a bare comma to keep the list one word in its column: kCanAutomate with kIsBypass
// gives "automate,bypass", which just fills the 15 characters printParameters allows. Longer lists
// push the later columns right.
std::string parameterFlagNames(int32 flags) {
    struct Flag {
        int32 bit;
        const char* name;
    };
    constexpr Flag kFlags[] = {
        {Vst::ParameterInfo::kCanAutomate, "automate"},   {Vst::ParameterInfo::kIsReadOnly, "read-only"},
        {Vst::ParameterInfo::kIsWrapAround, "wrap"},      {Vst::ParameterInfo::kIsList, "list"},
        {Vst::ParameterInfo::kIsHidden, "hidden"},        {Vst::ParameterInfo::kIsProgramChange, "program"},
        {Vst::ParameterInfo::kIsBypass, "bypass"},
    };
    std::string names;
    for (const Flag& f : kFlags)
        if (flags & f.bit) {
            if (!names.empty()) names += ',';
            names += f.name;
        }
    return names.empty() ? "-" : names;
}

// The host context handed to the controller; it answers no interface.
struct InfoHost : FUnknown {
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        // The out pointer is cleared before the refusal, so a caller that looks at it without
        // checking the result finds null.
        if (obj) *obj = nullptr;
        return obj ? kNoInterface : kInvalidArgument;
    }
    // The count is fixed because the object lives on the stack of printParameters; no release may
    // delete it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// Every parameter as a host lists it: created through the controller class,
// as a host does before it shows a generic editor.
bool printParameters(IPluginFactory3& factory) {
    // Stops at the first class in the controller category. A factory without one is no error: the
    // section is left out and the result is true.
    for (int32 i = 0; i < factory.countClasses(); ++i) {
        PClassInfo info{};
        if (factory.getClassInfo(i, &info) != kResultOk || std::strcmp(info.category, kVstComponentControllerClass) != 0)
            continue;
        void* obj = nullptr;
        if (factory.createInstance(info.cid, Vst::IEditController_iid, &obj) != kResultOk || !obj) {
            std::fprintf(stderr, "plomir info: the controller class could not be created\n");
            return false;
        }
        auto* controller = static_cast<Vst::IEditController*>(obj);
        // Declared in the same block as the controller's use, so it outlives terminate and release
        // below; the controller may hold the pointer until then.
        InfoHost host;
        controller->initialize(&host);
        const int32 count = controller->getParameterCount();
        std::printf("\nparameters        %d\n", count);
        std::printf("  %3s  %-17s %-9s %-5s %5s  %-15s %8s  %s\n", "id", "title", "short", "units", "steps", "flags",
                    "default", "default text");
        // A failure is noted here instead of returned at once, so that the controller is still
        // terminated and released after the loop.
        bool ok = true;
        for (int32 k = 0; k < count; ++k) {
            Vst::ParameterInfo p{};
            if (controller->getParameterInfo(k, p) != kResultOk) {
                std::fprintf(stderr, "plomir info: parameter %d has no description\n", k);
                ok = false;
                break;
            }
            Vst::String128 text{};
            // Stays "?" if the controller gives no text for the default value; units are then left
            // off, while "0.5" with units "dB" becomes "0.5 dB".
            std::string shown = "?";
            // Vst::String128 holds 128 UTF-16 units, which is the capacity given to narrowText
            // here and for the title and units.
            if (controller->getParamStringByValue(p.id, p.defaultNormalizedValue, text) == kResultOk)
                shown = narrowText(text, 128);
            const std::string units = narrowText(p.units, 128);
            if (!units.empty() && shown != "?") shown += " " + units;
            std::printf("  %3u  %-17s %-9s %-5s %5d  %-15s %8.6g  %s\n", static_cast<unsigned>(p.id),
                        narrowText(p.title, 128).c_str(), narrowText(p.shortTitle, 128).c_str(),
                        units.empty() ? "-" : units.c_str(), p.stepCount, parameterFlagNames(p.flags).c_str(),
                        p.defaultNormalizedValue, shown.c_str());
        }
        // terminate comes before release, undoing initialize while the controller and its host
        // context both still exist.
        controller->terminate();
        controller->release();
        return ok;
    }
    return true;
}

// Every copy of the plug-in a host of each format would find, for this user
// and for all users, in the order hosts search.
void printInstalledFormats() {
    struct Format {
        const char* name;
        std::vector<std::string> folders;
        const char* bundle;
    };
    const std::string home = homeFolder();
    const Format formats[] = {
        {"VST 3", vst3Folders(home), "PLOMIR.vst3"},
        {"LV2", lv2Folders(home), "PLOMIR.lv2"},
    };
    std::printf("\ninstalled formats\n");
    bool any = false;
    for (const Format& f : formats) {
        for (const std::string& folder : f.folders) {
            const std::string path = folder + "/" + f.bundle;
            std::error_code error;
            // The error_code overload does not throw, so a missing or unreadable folder is simply
            // passed over. Only the folder's presence is tested; the bundle is not loaded.
            if (!std::filesystem::is_directory(path, error)) continue;
            std::printf("  %-6s %s\n", f.name, path.c_str());
            any = true;
        }
    }
    // Prints its own lines under the same heading, so it has to run before the check that may
    // print "none".
    if (printClapInstalls() > 0) any = true;
    if (!any) std::printf("  none\n");
}

}  // namespace

int infoCommand(int argc, char** argv) {
    if (argc > 1) {
        std::fprintf(stderr, "usage: plomir info [BUNDLE]\n");
        return 2;
    }
    BundleChoice choice;
    // Its destructor unloads the module on every return below, so no factory or controller pointer
    // may leave this function.
    LoadedBundle bundle;
    std::string error;
    // argv starts after the command's name, so argv[0] is the bundle; the empty string asks for
    // the search. load runs only when a choice was made, and whichever of the two fails has filled
    // error.
    if (!chooseBundle(argc == 1 ? argv[0] : "", choice, error) || !bundle.load(choice.path, error)) {
        std::fprintf(stderr, "plomir info: %s\n", error.c_str());
        return 1;
    }
    std::printf("bundle            %s (%s)\n", choice.path.c_str(), choice.origin.c_str());
    std::printf("module            %s\n\n", bundle.modulePath().c_str());

    // Borrowed without addRef, and not null here because load has succeeded.
    IPluginFactory3& factory = *bundle.factory();
    if (!printFactory(factory)) return 1;
    for (int32 i = 0; i < factory.countClasses(); ++i)
        if (!printClass(factory, i)) return 1;
    if (!printParameters(factory)) return 1;
    printInstalledFormats();
    return 0;
}

}  // namespace plomir::tool

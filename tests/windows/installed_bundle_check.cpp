// An installed copy as a Windows host meets it: the bundle's module loaded from
// where the setup program put it, both classes created and initialised, and an
// installed preset file recalled the way a host's "load preset" does (Comp to
// the processor and the controller, Cont to the controller).
//
//   installed_bundle_check.exe <bundle folder> <preset file>...
//
// Prints what it did; exits non-zero, naming the step, at the first failure.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "tests/processor/host_doubles.h"
#include "tests/support/module_loader.h"
#include "tools/guid_text.h"
#include "tools/vst_preset_file.h"

namespace {

using namespace Steinberg;

// Hands back 1 so that `return failed(...)` in main both names the step on stderr and sets the
// exit status.
int failed(const std::string& step) {
    std::fprintf(stderr, "installed_bundle_check: %s\n", step.c_str());
    return 1;
}

// Decimal and signed, so a COM failure value prints as a negative number: 0x80004002 appears as
// -2147467262.
std::string resultText(tresult r) { return std::to_string(static_cast<long>(r)); }

// A stream holding one chunk of the preset file, read from its start.
plomir::test::MemoryStream chunkStream(const std::vector<uint8_t>& bytes) {
    plomir::test::MemoryStream stream;
    stream.bytes = bytes;
    return stream;
}

}  // namespace

int main(int argc, char** argv) {
    // argc counts the program name, so 3 means a bundle and at least one preset. With fewer
    // presets the loop below would not run and nothing would be recalled.
    if (argc < 3) return failed("usage: installed_bundle_check <bundle folder> <preset file>...");
    const std::string bundle = argv[1];
    // The bundle folder may have any name, but the module inside it has to be called PLOMIR.vst3.
    const std::string modulePath = bundle + "\\Contents\\x86_64-win\\PLOMIR.vst3";

    plomir::test::ModuleLibrary module(modulePath.c_str());
    if (!module.loaded()) return failed(modulePath + ": " + module.error());
    if (!module.enter()) return failed(modulePath + ": InitDll refused");
    IPluginFactory* factory = module.createFactory();
    if (!factory) return failed(modulePath + ": GetPluginFactory gave no factory");
    std::printf("loaded %s\n", modulePath.c_str());

    PClassInfo processorInfo{}, controllerInfo{};
    // The count comes first, so indices 0 and 1 are asked for only when both exist. The order is
    // part of the check: class 0 has to be the processor and class 1 the controller.
    if (factory->countClasses() != 2 || factory->getClassInfo(0, &processorInfo) != kResultOk ||
        factory->getClassInfo(1, &controllerInfo) != kResultOk)
        return failed("the factory does not describe exactly two classes");
    if (std::strcmp(processorInfo.category, kVstAudioEffectClass) != 0 ||
        std::strcmp(controllerInfo.category, kVstComponentControllerClass) != 0)
        return failed(std::string("unexpected class categories ") + processorInfo.category + ", " +
                      controllerInfo.category);

    // Both start null so that a success code that delivers no object is still caught by the tests
    // below.
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    plomir::test::HostContext context;
    tresult r = factory->createInstance(processorInfo.cid, Vst::IComponent_iid, reinterpret_cast<void**>(&component));
    if (r != kResultOk || !component) return failed("creating the processor gave " + resultText(r));
    r = factory->createInstance(controllerInfo.cid, Vst::IEditController_iid, reinterpret_cast<void**>(&controller));
    if (r != kResultOk || !controller) return failed("creating the controller gave " + resultText(r));
    // Both objects share one host context, which as a local of main outlives the terminate calls
    // at the end. If the processor refuses, the controller is not initialised at all.
    if (component->initialize(&context) != kResultOk || controller->initialize(&context) != kResultOk)
        return failed("initialize refused");
    std::printf("created %s (%s) and %s (%s)\n", processorInfo.name, processorInfo.category, controllerInfo.name,
                controllerInfo.category);

    // Taken once, as text, because the preset's class id is compared as a string in the loop.
    const std::string classId = plomir::tool::guidText(processorInfo.cid);
    for (int i = 2; i < argc; ++i) {
        const std::string presetPath = argv[i];
        std::vector<uint8_t> bytes;
        std::string reason;
        plomir::tool::PresetFile preset;
        // reason serves both steps and tells of the first one that failed. The parser takes the
        // bytes by move, so they are not to be used after this.
        if (!plomir::tool::readWholeFile(presetPath, bytes, reason) ||
            !plomir::tool::parsePresetFile(std::move(bytes), preset, reason))
            return failed(presetPath + ": " + reason);
        // A preset belongs to the processor's class id, even though part of its content goes to
        // the controller.
        if (preset.classId != classId)
            return failed(presetPath + ": class " + preset.classId + ", the processor is " + classId);
        // Comp is required and Cont is optional: an empty Cont only skips the controller's own
        // setState further down.
        const std::vector<uint8_t> comp = preset.chunkBytes("Comp");
        const std::vector<uint8_t> cont = preset.chunkBytes("Cont");
        if (comp.empty()) return failed(presetPath + ": no Comp chunk");

        // Processor and controller each get their own stream over the same Comp bytes, because
        // reading moves a stream's position and a shared one would leave the second reader at the
        // end.
        auto toProcessor = chunkStream(comp);
        auto toController = chunkStream(comp);
        auto controllerState = chunkStream(cont);
        // The order is the host's: the processor's state, then the same state shown to the
        // controller, then the controller's own.
        if ((r = component->setState(&toProcessor)) != kResultOk)
            return failed(presetPath + ": processor setState gave " + resultText(r));
        if ((r = controller->setComponentState(&toController)) != kResultOk)
            return failed(presetPath + ": controller setComponentState gave " + resultText(r));
        if (!cont.empty() && (r = controller->setState(&controllerState)) != kResultOk)
            return failed(presetPath + ": controller setState gave " + resultText(r));

        // The factory presets are what the plug-in saves right after the
        // material is recalled, so saving again gives the file's chunk back.
        plomir::test::MemoryStream saved;
        if ((r = component->getState(&saved)) != kResultOk)
            return failed(presetPath + ": processor getState gave " + resultText(r));
        // Compared byte for byte, length included. The same two objects take every preset in turn,
        // so a value left over from the preset before would show here too, if the processor saves
        // it.
        if (saved.bytes != comp) return failed(presetPath + ": the processor saves another state than the file's");
        // The name serves only the line printed below; it is not checked.
        const std::vector<uint8_t> info = preset.chunkBytes("Info");
        const std::string name = plomir::tool::presetInfoAttribute(std::string(info.begin(), info.end()), "Name");
        std::printf("recalled \"%s\" from %s: Comp %zu bytes saved back unchanged, Cont %zu bytes\n", name.c_str(),
                    presetPath.c_str(), comp.size(), cont.size());
    }

    // Both objects are terminated before either is released, and the factory goes after them.
    // These calls run code inside the module, so ExitDll comes last.
    component->terminate();
    controller->terminate();
    component->release();
    controller->release();
    factory->release();
    if (!module.exit()) return failed("ExitDll refused");
    return 0;
}

/*
 * Builds the processor and controller pair of a plug-in and takes it apart again. open() picks the
 * first audio effect class, initializes it, asks it which controller belongs to it, and connects
 * the two when both offer a connection point. Each step leaves its pointer or flag in the session,
 * so close() can undo an open() that stopped halfway. open() overwrites those members without
 * releasing them and therefore expects a closed session.
 */
#include "tools/host_session.h"

namespace plomir::tool {

bool Session::open(IPluginFactory3& factory, std::string& error) {
    TUID processorCid{};
    bool found = false;
    for (int32 k = 0; k < factory.countClasses() && !found; ++k) {
        PClassInfo info{};
        if (factory.getClassInfo(k, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0) {
            std::memcpy(processorCid, info.cid, sizeof(TUID));
            found = true;
        }
    }
    if (!found) return fail(error, "the bundle offers no audio effect class");
    void* obj = nullptr;
    if (factory.createInstance(processorCid, IComponent_iid, &obj) != kResultOk || !obj)
        return fail(error, "the factory did not create the processor");
    component = static_cast<IComponent*>(obj);
    if (component->initialize(&context) != kResultOk) return fail(error, "the processor refused initialize");
    // Set after initialize() has succeeded, so close() calls terminate() just for a component that
    // got that far.
    componentInitialized = true;
    // The query returns a counted reference of its own, often to the same object, which is why
    // close() releases audio and component separately.
    if (component->queryInterface(IAudioProcessor_iid, &obj) != kResultOk || !obj)
        return fail(error, "the processor has no IAudioProcessor");
    audio = static_cast<IAudioProcessor*>(obj);

    TUID controllerCid{};
    if (component->getControllerClassId(controllerCid) != kResultOk)
        return fail(error, "the processor names no controller class");
    if (factory.createInstance(controllerCid, IEditController_iid, &obj) != kResultOk || !obj)
        return fail(error, "the factory did not create the controller");
    controller = static_cast<IEditController*>(obj);
    if (controller->initialize(&context) != kResultOk) return fail(error, "the controller refused initialize");
    controllerInitialized = true;
    controller->setComponentHandler(&handler);

    // Connected both ways, as hosts do, although no message is exchanged.
    if (component->queryInterface(IConnectionPoint_iid, &obj) == kResultOk)
        componentPoint = static_cast<IConnectionPoint*>(obj);
    if (controller->queryInterface(IConnectionPoint_iid, &obj) == kResultOk)
        controllerPoint = static_cast<IConnectionPoint*>(obj);
    if (componentPoint && controllerPoint) {
        componentPoint->connect(controllerPoint);
        controllerPoint->connect(componentPoint);
    }
    return true;
}

void Session::close() {
    // The reverse of starting up: processing stops before the component is made inactive, and both
    // before anything is disconnected or released.
    if (processing) audio->setProcessing(false);
    processing = false;
    if (activeState) component->setActive(false);
    activeState = false;
    if (componentPoint && controllerPoint) {
        componentPoint->disconnect(controllerPoint);
        controllerPoint->disconnect(componentPoint);
    }
    // A point may exist on one side alone, so each is released by its own test, not by the test
    // for a connection.
    if (componentPoint) componentPoint->release();
    if (controllerPoint) controllerPoint->release();
    componentPoint = controllerPoint = nullptr;
    if (controllerInitialized) controller->terminate();
    controllerInitialized = false;
    if (controller) controller->release();
    controller = nullptr;
    if (audio) audio->release();
    audio = nullptr;
    if (componentInitialized) component->terminate();
    componentInitialized = false;
    if (component) component->release();
    component = nullptr;
}

}  // namespace plomir::tool

#pragma once

#include "pluginterfaces/base/funknown.h"

// The identifier of every interface the plug-in answers or asks for, defined
// once in interface_ids.cpp from the published declarations. Compare with sameId.
namespace plomir::iid {

extern const Steinberg::TUID& kFUnknown;
extern const Steinberg::TUID& kIPluginBase;
extern const Steinberg::TUID& kIPluginFactory;
extern const Steinberg::TUID& kIPluginFactory2;
extern const Steinberg::TUID& kIPluginFactory3;
extern const Steinberg::TUID& kIComponent;
extern const Steinberg::TUID& kIAudioProcessor;
extern const Steinberg::TUID& kIProcessContextRequirements;
extern const Steinberg::TUID& kIConnectionPoint;
extern const Steinberg::TUID& kIEditController;
extern const Steinberg::TUID& kIComponentHandler;
extern const Steinberg::TUID& kIComponentHandler2;
extern const Steinberg::TUID& kIBStream;
extern const Steinberg::TUID& kIPlugView;
extern const Steinberg::TUID& kIPlugFrame;
extern const Steinberg::TUID& kIPlugViewContentScaleSupport;
extern const Steinberg::TUID& kITimerHandler;
extern const Steinberg::TUID& kIEventHandler;
extern const Steinberg::TUID& kIRunLoop;

}  // namespace plomir::iid

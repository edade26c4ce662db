/*
 * Binds the plug-in's own names to the identifiers that the VST 3 headers declare, so code that
 * only compares ids can include interface_ids.h instead of all those headers. Each constant is a
 * reference, so no identifier bytes are copied or typed again here.
 */
#include "module/interface_ids.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "module/vst3_linux_faces.h"

namespace plomir::iid {

using namespace Steinberg;

// A reference to an object with static storage is bound during constant initialization, so these
// names are usable even from another file's static constructors.
const TUID& kFUnknown = FUnknown_iid;
const TUID& kIPluginBase = IPluginBase_iid;
const TUID& kIPluginFactory = IPluginFactory_iid;
const TUID& kIPluginFactory2 = IPluginFactory2_iid;
const TUID& kIPluginFactory3 = IPluginFactory3_iid;
const TUID& kIComponent = Vst::IComponent_iid;
const TUID& kIAudioProcessor = Vst::IAudioProcessor_iid;
const TUID& kIProcessContextRequirements = Vst::IProcessContextRequirements_iid;
const TUID& kIConnectionPoint = Vst::IConnectionPoint_iid;
const TUID& kIEditController = Vst::IEditController_iid;
const TUID& kIComponentHandler = Vst::IComponentHandler_iid;
const TUID& kIComponentHandler2 = Vst::IComponentHandler2_iid;
const TUID& kIBStream = IBStream_iid;
const TUID& kIPlugView = IPlugView_iid;
const TUID& kIPlugFrame = IPlugFrame_iid;
const TUID& kIPlugViewContentScaleSupport = IPlugViewContentScaleSupport_iid;
// These three names resolve on Linux through iplugview.h and elsewhere through vst3_linux_faces.h.
const TUID& kITimerHandler = Linux::ITimerHandler_iid;
const TUID& kIEventHandler = Linux::IEventHandler_iid;
const TUID& kIRunLoop = Linux::IRunLoop_iid;

}  // namespace plomir::iid

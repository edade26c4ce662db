#pragma once

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "processor/material_processor.h"

namespace plomir {

// One block of audio and automation through the processor's engine.
Steinberg::tresult processBlock(MaterialProcessor& p, Steinberg::Vst::ProcessData& data);

}  // namespace plomir

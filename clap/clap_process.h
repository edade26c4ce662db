#pragma once

#include "clap/clap_abi.h"

namespace plomir {

struct ClapPlugin;

// One block of an active instance: the buffers checked and handed to the block
// runner with the value events as steps at their frames, the meters pushed as
// output values at the block's last frame.
int32_t processClapBlock(ClapPlugin& p, const clap::Process& process);

// The two meter values as output events at frame `time`, Damage first.
void pushMeters(const clap::OutputEvents* out, uint32_t time, double damage, double strain);

}  // namespace plomir

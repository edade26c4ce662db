#pragma once

#include "clap/clap_abi.h"

namespace plomir {

struct ClapPlugin;

// One block of an active instance: the buffers checked and handed to the block
// runner with the value events as steps at their frames, the meters pushed as
// output values at the block's last frame.
int32_t processClapBlock(ClapPlugin& p, const clap::Process& process);

class ClapEventLanes;
struct StateValues;

// After a block or flush: where the host picked a new material, every value
// the pick changed and the host did not set itself goes out as an output value
// event at the pick's frame, and a values rescan is asked for on the main
// thread.
void reportMaterialPick(ClapPlugin& p, const StateValues& before, const ClapEventLanes& lanes,
                        const clap::OutputEvents* out, uint32_t lastFrame);

// The two meter values as output events at frame `time`, Damage first.
void pushMeters(const clap::OutputEvents* out, uint32_t time, double damage, double strain);

}  // namespace plomir

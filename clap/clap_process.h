#pragma once

#include "clap/clap_abi.h"

namespace plomir {

struct ClapPlugin;

// One block of an active instance: the buffers checked and handed to the block
// runner with the value events as steps at their frames, the meters pushed as
// output values at the block's last frame.
int32_t processClapBlock(ClapPlugin& p, const clap::Process& process);

class ChangeSource;
class ClapEventLanes;
struct ClapModulation;
struct StateValues;

// After a block or flush: where the host picked a new material, every value
// the pick changed and the host did not set itself goes out as an output value
// event at the pick's frame, and a values rescan is asked for on the main
// thread.
// True when there was a new pick; the modulated parameters then take the
// material's values as theirs first.
bool reportMaterialPick(ClapPlugin& p, const StateValues& before, const ClapEventLanes& lanes,
                        const clap::OutputEvents* out, uint32_t lastFrame);
// After a flush: the modulated parameters the host set take those values, and
// their modulation reaches the engine again at the next block.
void takeFlushedValues(ClapPlugin& p, ChangeSource& lanes);
// The editor's queued edits: told to the host as output events at frame 0
// (gesture begin, values, gesture end, in the order they were made) and
// handed to the core before the host's own events.
void takeEditorEdits(ClapPlugin& p, const clap::OutputEvents* out);
// After a pick: the modulated parameters take the material's values as theirs.
void adoptPickedValues(ClapPlugin& p, const ClapEventLanes& lanes);
// The host's own values of the parameters in mask become what get_value and
// state.save report for them; every other parameter reports currentValues.
void showModulatedValues(ClapPlugin& p, const ClapModulation& m, uint32_t mask);

// The two meter values as output events at frame `time`, Damage first.
void pushMeters(const clap::OutputEvents* out, uint32_t time, double damage, double strain);

}  // namespace plomir

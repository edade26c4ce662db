#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "tools/host_session.h"
#include "tools/live_queue.h"

namespace plomir::tool {

// An edit on its way from the editor (the main thread) to the processor.
struct LiveEdit {
    ParamID id = 0;
    ParamValue value = 0.0;
};

// What the audio thread saw in one block, on its way back to the main thread.
struct LiveMeters {
    ParamValue damage = -1.0;  // negative: the plug-in reported none this block
    ParamValue strain = -1.0;
    float inputPeak = 0.0f;
    float outputPeak = 0.0f;
};

// The plug-in's processor driven in real time: the main thread sets it up,
// starts and stops it and hands edits in; the audio thread calls process for
// every period of the server. The audio side allocates nothing, locks nothing
// and never waits: edits and meters pass through rings, and a stop waits on
// the main thread until the audio thread has left the processor.
class LiveEngine {
public:
    static constexpr int kChannels = 2;

    // The processor of an open session; it is set up and activated by start.
    explicit LiveEngine(Session& session) : session_(session) {}

    // setupProcessing for the period, setActive, the settings as a flush
    // before the first sample (as render passes them), setProcessing; then
    // the audio thread may enter. On failure error says which call was refused.
    bool start(double sampleRate, int32 maxBlock, Changes* settings, std::string& error);
    // Keeps the audio thread out (it plays silence meanwhile), then
    // setProcessing and setActive off. Edits stay queued for the next start.
    void stop();
    bool running() const { return running_.load(std::memory_order_acquire); }
    double sampleRate() const { return sampleRate_; }
    int32 maxBlock() const { return maxBlock_; }

    // Main thread: queues an edit for the next block; false when the ring is full.
    bool edit(ParamID id, ParamValue value) { return edits_.push({id, value}); }
    // Main thread, engine stopped: edits the audio thread has not taken yet go
    // to the processor in a flush, so its saved state holds them.
    bool flushEdits();
    // Main thread: the next block's meters, oldest first.
    bool meters(LiveMeters& out) { return meters_.pop(out); }

    // Audio thread: one period. in and out hold kChannels buffers of frames
    // samples each; a period longer than the set-up block goes in several
    // calls. Without a started processor the output is silence.
    void process(const float* const* in, float* const* out, int32 frames);

    // Frames the processor has processed since the engine was made.
    uint64_t framesProcessed() const { return frames_.load(std::memory_order_relaxed); }

private:
    void processSpan(const float* const* in, float* const* out, int32 offset, int32 frames);
    void takeEdits();

    Session& session_;
    double sampleRate_ = 0.0;
    int32 maxBlock_ = 0;
    std::atomic<bool> running_{false};
    std::atomic<bool> inside_{false};
    std::atomic<uint64_t> frames_{0};

    LiveQueue<LiveEdit, 1024> edits_;
    LiveQueue<LiveMeters, 256> meters_;

    // The audio thread's own: the block's changes, its meters and buffers.
    Changes changes_;
    Changes reported_;
    ProcessContext context_{};
    float* inPtr_[kChannels] = {};
    float* outPtr_[kChannels] = {};
    AudioBusBuffers inBus_{};
    AudioBusBuffers outBus_{};
    ProcessData data_{};
};

// The peak of |x| over a buffer, and whether it is all zeros.
float peakOf(const float* samples, int32 frames, bool& silent);

}  // namespace plomir::tool

/*
 * Drives the plug-in's processor from two threads: the main thread sets it up, starts and stops
 * it, and the audio thread runs each period through it. The flags running_ and inside_ form the
 * handshake that lets stop wait until the audio thread has left. While running, edits come in
 * through one ring and meters go out through another; once stopped, the main thread may flush
 * leftover edits itself. A period longer than the set-up block is cut into spans, each with its
 * own edits, meters and time position.
 */
#include "tools/live_engine.h"

#include <thread>

#include "params/param_table.h"
#include "pluginterfaces/vst/vstspeaker.h"

namespace plomir::tool {

// Samples 0.25, -0.5 and 0 give peak 0.5 and silent false. An empty buffer gives peak 0 and silent
// true.
float peakOf(const float* samples, int32 frames, bool& silent) {
    float peak = 0.0f;
    silent = true;
    for (int32 i = 0; i < frames; ++i) {
        const float v = samples[i];
        silent = silent && v == 0.0f;
        const float magnitude = v < 0.0f ? -v : v;
        if (magnitude > peak) peak = magnitude;
    }
    return peak;
}

bool LiveEngine::start(double sampleRate, int32 maxBlock, Changes* settings, std::string& error) {
    // Bus arrangements and set-up may change only while the processor is inactive, and the fields
    // below only while the audio thread is kept out.
    stop();
    SpeakerArrangement inputs[1] = {SpeakerArr::kStereo};
    SpeakerArrangement outputs[1] = {SpeakerArr::kStereo};
    if (session_.audio->setBusArrangements(inputs, 1, outputs, 1) != kResultOk)
        return Session::fail(error, "the plug-in refused the stereo buses");
    for (BusDirection dir : {kInput, kOutput})
        for (int32 k = 0; k < session_.component->getBusCount(kAudio, dir); ++k)
            session_.component->activateBus(kAudio, dir, k, true);
    ProcessSetup setup{kRealtime, kSample32, maxBlock, sampleRate};
    if (session_.audio->setupProcessing(setup) != kResultOk)
        return Session::fail(error, "the plug-in refused the set-up (" + std::to_string(maxBlock) + " samples at " +
                                        std::to_string(static_cast<int>(sampleRate)) + " Hz)");
    if (session_.component->setActive(true) != kResultOk) return Session::fail(error, "the plug-in refused to activate");
    // Noted at once, so that a later refusal leaves stop knowing what to undo.
    session_.activeState = true;
    if (settings) {
        // With no samples and no buses, this call carries parameter changes only.
        ProcessData flush{};
        flush.processMode = kRealtime;
        flush.symbolicSampleSize = kSample32;
        flush.inputParameterChanges = settings;
        if (session_.audio->process(flush) != kResultOk) return Session::fail(error, "the plug-in refused the settings");
    }
    if (session_.audio->setProcessing(true) != kResultOk) return Session::fail(error, "the plug-in refused to start");
    session_.processing = true;
    sampleRate_ = sampleRate;
    maxBlock_ = maxBlock;

    inBus_.numChannels = outBus_.numChannels = kChannels;
    inBus_.channelBuffers32 = inPtr_;
    outBus_.channelBuffers32 = outPtr_;
    context_.sampleRate = sampleRate;
    data_ = ProcessData{};
    data_.processMode = kRealtime;
    data_.symbolicSampleSize = kSample32;
    data_.numInputs = 1;
    data_.numOutputs = 1;
    data_.inputs = &inBus_;
    data_.outputs = &outBus_;
    data_.inputParameterChanges = &changes_;
    data_.outputParameterChanges = &reported_;
    data_.processContext = &context_;
    // Comes last: it publishes the fields written above to the audio thread. A start that failed
    // earlier leaves the flag false and the output silent.
    running_.store(true, std::memory_order_seq_cst);
    return true;
}

void LiveEngine::stop() {
    // With both flags sequentially consistent, either the audio thread sees
    // running cleared before it enters, or this thread sees it inside and waits.
    running_.store(false, std::memory_order_seq_cst);
    while (inside_.load(std::memory_order_seq_cst)) std::this_thread::yield();
    // Reverse order of start; the two session flags make a second stop, or one after a failed
    // start, skip what is not on.
    if (session_.processing) session_.audio->setProcessing(false);
    session_.processing = false;
    if (session_.activeState) session_.component->setActive(false);
    session_.activeState = false;
}

bool LiveEngine::flushEdits() {
    // The ring's reading end and changes_ belong to the audio thread while it runs.
    if (running()) return false;
    bool ok = true;
    for (;;) {
        changes_.clear();
        takeEdits();
        if (changes_.count == 0) break;
        ProcessData flush{};
        flush.processMode = kRealtime;
        flush.symbolicSampleSize = kSample32;
        flush.inputParameterChanges = &changes_;
        // process stands left of the && so that later batches are still sent after one was
        // refused.
        ok = session_.audio->process(flush) == kResultOk && ok;
    }
    changes_.clear();
    return ok;
}

// As many queued edits as the block's queues hold, each at the block's first
// sample; the rest wait in the ring for the next block.
void LiveEngine::takeEdits() {
    LiveEdit e;
    while (edits_.peek(e)) {
        // The edit is only peeked at until perform accepts it, so one that does not fit keeps its
        // place in the ring.
        if (!changes_.perform(e.id, e.value)) break;
        edits_.drop();
    }
}

void LiveEngine::process(const float* const* in, float* const* out, int32 frames) {
    // Raised before running_ is read. The other way round, stop could find nobody inside and go on
    // while this thread enters.
    inside_.store(true, std::memory_order_seq_cst);
    // A block size of zero would also keep the loop below from advancing.
    if (!running_.load(std::memory_order_seq_cst) || maxBlock_ <= 0) {
        for (int ch = 0; ch < kChannels; ++ch)
            for (int32 i = 0; i < frames; ++i) out[ch][i] = 0.0f;
        inside_.store(false, std::memory_order_release);
        return;
    }
    // 1024 frames with a block of 480 go as spans of 480, 480 and 64.
    for (int32 offset = 0; offset < frames; offset += maxBlock_) {
        const int32 span = frames - offset < maxBlock_ ? frames - offset : maxBlock_;
        processSpan(in, out, offset, span);
    }
    // The release makes this period's writes visible to the main thread once stop sees the flag
    // cleared.
    inside_.store(false, std::memory_order_release);
}

void LiveEngine::processSpan(const float* const* in, float* const* out, int32 offset, int32 frames) {
    LiveMeters m;
    inBus_.silenceFlags = 0;
    for (int ch = 0; ch < kChannels; ++ch) {
        // The processor reads its inputs only; the server's buffers are lent as they are.
        inPtr_[ch] = const_cast<float*>(in[ch]) + offset;
        outPtr_[ch] = out[ch] + offset;
        bool silent = true;
        const float peak = peakOf(inPtr_[ch], frames, silent);
        if (peak > m.inputPeak) m.inputPeak = peak;
        // One bit per channel: only the second silent gives 2, both give 3.
        if (silent) inBus_.silenceFlags |= uint64(1) << ch;
    }
    changes_.clear();
    takeEdits();
    reported_.clear();
    data_.numSamples = frames;
    // On refusal the span is overwritten with zeros, so nothing half-written is played.
    if (session_.audio->process(data_) != kResultOk) {
        for (int ch = 0; ch < kChannels; ++ch)
            for (int32 i = 0; i < frames; ++i) outPtr_[ch][i] = 0.0f;
    }
    for (int32 k = 0; k < reported_.count; ++k) {
        const Queue& q = reported_.queues[k];
        // An empty queue has no last point, and its index would be -1. Otherwise the last point
        // counts, being the newest value in the span.
        if (q.count == 0) continue;
        if (q.id == kParamDamage) m.damage = q.values[q.count - 1];
        if (q.id == kParamStrain) m.strain = q.values[q.count - 1];
    }
    for (int ch = 0; ch < kChannels; ++ch) {
        bool silent = true;
        const float peak = peakOf(outPtr_[ch], frames, silent);
        if (peak > m.outputPeak) m.outputPeak = peak;
    }
    // The result is not checked: the audio thread goes on whether or not the main thread keeps up.
    meters_.push(m);
    // Advances per span, so the second span of a split period starts at its true position.
    context_.projectTimeSamples += frames;
    frames_.fetch_add(static_cast<uint64_t>(frames), std::memory_order_relaxed);
}

}  // namespace plomir::tool

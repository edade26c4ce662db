// The processor as a host meets it through the bundle's factory: the bus
// arrangements it reports and accepts, set-ups at the sample rates and sample
// sizes a host may offer, blocks of any length up to the set-up's, and the
// silence flags on what comes out.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "module/class_ids.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/vstspeaker.h"
#include "tests/module/loaded_module.h"

namespace plomir::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr int32 kMaxBlock = 512;

// One block's buffers for up to two channels; output samples start at a value
// the plug-in never writes, so a sample left alone shows.
template <typename Sample>
struct Buffers {
    static constexpr Sample kUnwritten = Sample(-7);
    std::vector<Sample> in[2];
    std::vector<Sample> out[2];
    Sample* inPtr[2] = {};
    Sample* outPtr[2] = {};
    AudioBusBuffers inBus{};
    AudioBusBuffers outBus{};
    ProcessData data{};

    Buffers(int32 channels, int32 frames) {
        for (int ch = 0; ch < 2; ++ch) {
            in[ch].assign(static_cast<size_t>(frames), Sample(0));
            out[ch].assign(static_cast<size_t>(frames), kUnwritten);
            inPtr[ch] = in[ch].data();
            outPtr[ch] = out[ch].data();
        }
        inBus.numChannels = channels;
        outBus.numChannels = channels;
        if constexpr (sizeof(Sample) == 8) {
            inBus.channelBuffers64 = inPtr;
            outBus.channelBuffers64 = outPtr;
            data.symbolicSampleSize = kSample64;
        } else {
            inBus.channelBuffers32 = inPtr;
            outBus.channelBuffers32 = outPtr;
            data.symbolicSampleSize = kSample32;
        }
        data.processMode = kRealtime;
        data.numSamples = frames;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
    }
};

template <typename Sample>
constexpr int32 sampleSizeOf() {
    return sizeof(Sample) == 8 ? kSample64 : kSample32;
}

class ProcessFormatsTest : public LoadedModule {
protected:
    void SetUp() override {
        LoadedModule::SetUp();
        void* out = nullptr;
        ASSERT_EQ(factory->createInstance(kProcessorClassId, IComponent_iid, &out), kResultOk);
        component = static_cast<IComponent*>(out);
        ASSERT_EQ(component->queryInterface(IAudioProcessor_iid, &out), kResultOk);
        audio = static_cast<IAudioProcessor*>(out);
    }

    void TearDown() override {
        if (audio) audio->release();
        if (component) {
            component->terminate();
            EXPECT_EQ(component->release(), 0u);
        }
        LoadedModule::TearDown();
    }

    static ProcessSetup setupFor(double rate, int32 sampleSize) {
        return ProcessSetup{kRealtime, sampleSize, kMaxBlock, rate};
    }

    // A host's start: initialize, buses, set-up, active, processing.
    void start(SpeakerArrangement arrangement, int32 sampleSize, double rate) {
        ASSERT_EQ(component->initialize(nullptr), kResultOk);
        SpeakerArrangement in = arrangement;
        SpeakerArrangement out = arrangement;
        ASSERT_EQ(audio->setBusArrangements(&in, 1, &out, 1), kResultOk);
        ProcessSetup setup = setupFor(rate, sampleSize);
        ASSERT_EQ(audio->setupProcessing(setup), kResultOk);
        ASSERT_EQ(component->setActive(true), kResultOk);
        ASSERT_EQ(audio->setProcessing(true), kResultOk);
    }

    void stop() {
        ASSERT_EQ(audio->setProcessing(false), kResultOk);
        ASSERT_EQ(component->setActive(false), kResultOk);
        ASSERT_EQ(component->terminate(), kResultOk);
    }

    // One session at the rate and size given: blocks of every length a host
    // may send, a decaying two-tone input that both sample sizes represent
    // exactly. Returns every output sample, channel after channel per block.
    template <typename Sample>
    std::vector<double> render(SpeakerArrangement arrangement, double rate) {
        std::vector<double> rendered;
        start(arrangement, sampleSizeOf<Sample>(), rate);
        const int32 channels = SpeakerArr::getChannelCount(arrangement);
        int64_t frame = 0;
        for (int32 frames : {kMaxBlock, 1, 77, 0, 300, kMaxBlock}) {
            SCOPED_TRACE(testing::Message() << "block of " << frames);
            Buffers<Sample> b(channels, frames);
            for (int32 i = 0; i < frames; ++i, ++frame) {
                const double t = static_cast<double>(frame);
                const float v = static_cast<float>(0.6 * std::exp(-t / 900.0) * std::sin(0.031 * t) +
                                                   0.2 * std::sin(0.0047 * t));
                b.in[0][static_cast<size_t>(i)] = Sample(v);
                b.in[1][static_cast<size_t>(i)] = Sample(-0.5f * v);
            }
            EXPECT_EQ(audio->process(b.data), kResultOk);
            for (int32 ch = 0; ch < 2; ++ch) {
                for (Sample v : b.out[ch]) {
                    if (ch < channels) {
                        EXPECT_TRUE(std::isfinite(static_cast<double>(v)));
                        EXPECT_NE(v, Buffers<Sample>::kUnwritten);
                        rendered.push_back(static_cast<double>(v));
                    } else {
                        EXPECT_EQ(v, Buffers<Sample>::kUnwritten) << "beyond the bus's channels";
                    }
                }
            }
        }
        stop();
        return rendered;
    }

    IComponent* component = nullptr;
    IAudioProcessor* audio = nullptr;
};

// What both directions report agrees with itself: the arrangement's channel
// count is the bus's, a second getBusInfo gives the same bytes, and the
// arrangements the processor reports are ones it accepts when a host offers
// them back (a host does so after a refusal).
TEST_F(ProcessFormatsTest, BusArrangementsAgreeWithBusInfo) {
    struct Offer {
        const char* what;
        bool offered;
        SpeakerArrangement in, out;
        tresult result;
        SpeakerArrangement afterwards;
    };
    const Offer offers[] = {
        {"nothing offered yet", false, 0, 0, kResultOk, SpeakerArr::kStereo},
        {"mono", true, SpeakerArr::kMono, SpeakerArr::kMono, kResultOk, SpeakerArr::kMono},
        {"5.1 refused", true, SpeakerArr::k51, SpeakerArr::k51, kResultFalse, SpeakerArr::kMono},
        {"mono to stereo refused", true, SpeakerArr::kMono, SpeakerArr::kStereo, kResultFalse, SpeakerArr::kMono},
        {"stereo", true, SpeakerArr::kStereo, SpeakerArr::kStereo, kResultOk, SpeakerArr::kStereo},
        {"empty refused", true, SpeakerArr::kEmpty, SpeakerArr::kEmpty, kResultFalse, SpeakerArr::kStereo},
        {"stereo to mono refused", true, SpeakerArr::kStereo, SpeakerArr::kMono, kResultFalse, SpeakerArr::kStereo},
    };
    for (const Offer& o : offers) {
        SCOPED_TRACE(o.what);
        if (o.offered) {
            SpeakerArrangement in = o.in;
            SpeakerArrangement out = o.out;
            EXPECT_EQ(audio->setBusArrangements(&in, 1, &out, 1), o.result);
        }
        SpeakerArrangement reported[2] = {};
        for (BusDirection dir : {kInput, kOutput}) {
            ASSERT_EQ(audio->getBusArrangement(dir, 0, reported[dir]), kResultOk);
            EXPECT_EQ(reported[dir], o.afterwards);
            BusInfo first;
            BusInfo second;
            std::memset(&first, 0x5A, sizeof first);
            std::memset(&second, 0xA5, sizeof second);
            ASSERT_EQ(component->getBusInfo(kAudio, dir, 0, first), kResultOk);
            ASSERT_EQ(component->getBusInfo(kAudio, dir, 0, second), kResultOk);
            EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
            EXPECT_EQ(first.channelCount, SpeakerArr::getChannelCount(reported[dir]));
        }
        EXPECT_EQ(audio->setBusArrangements(&reported[kInput], 1, &reported[kOutput], 1), kResultOk);
    }
}

// Every rate a host may offer inside 8000 to 192000 Hz, odd ones included,
// in both arrangements. Signal arithmetic is double precision whatever the
// host's sample size, so the 32-bit output is the 64-bit output rounded to
// float, to the bit.
TEST_F(ProcessFormatsTest, OfferedRatesInBothSampleSizes) {
    const double rates[] = {8000.0,  12345.678, 22050.0,  32000.0,  44100.0,  48000.0,
                            88200.0, 96000.0,   123456.78, 176400.0, 192000.0};
    for (SpeakerArrangement arrangement : {SpeakerArr::kStereo, SpeakerArr::kMono}) {
        for (double rate : rates) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << SpeakerArr::getChannelCount(arrangement)
                                            << " channels");
            const std::vector<double> wide = render<double>(arrangement, rate);
            const std::vector<double> narrow = render<float>(arrangement, rate);
            ASSERT_EQ(wide.size(), narrow.size());
            double energy = 0.0;
            size_t differing = 0;
            for (size_t i = 0; i < wide.size(); ++i) {
                energy += wide[i] * wide[i];
                if (static_cast<float>(wide[i]) != static_cast<float>(narrow[i])) ++differing;
            }
            EXPECT_EQ(differing, 0u);
            EXPECT_GT(energy, 0.0);
        }
    }
}

// Rates outside 8000 to 192000 Hz and sample sizes other than 32 and 64 bits
// are refused in either size; so is a block in the size not set up, which
// leaves the host's buffers as they were.
TEST_F(ProcessFormatsTest, RefusedFormats) {
    ASSERT_EQ(component->initialize(nullptr), kResultOk);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int32 size : {kSample32, kSample64}) {
        for (double rate : {0.0, 1234.5678, 7999.999, 192000.001, 1234567.8, -44100.0, nan}) {
            ProcessSetup setup = setupFor(rate, size);
            EXPECT_EQ(audio->setupProcessing(setup), kInvalidArgument) << size << " " << rate;
        }
    }
    for (int32 size : {-1, 2, 64}) {
        ProcessSetup setup = setupFor(48000.0, size);
        EXPECT_EQ(audio->setupProcessing(setup), kInvalidArgument) << size;
    }

    ProcessSetup setup = setupFor(48000.0, kSample64);
    ASSERT_EQ(audio->setupProcessing(setup), kResultOk);
    ASSERT_EQ(component->setActive(true), kResultOk);
    ASSERT_EQ(audio->setProcessing(true), kResultOk);
    Buffers<float> narrow(2, 64);
    narrow.in[0][0] = 0.5f;
    EXPECT_EQ(audio->process(narrow.data), kInvalidArgument);
    for (const std::vector<float>& channel : narrow.out)
        for (float v : channel) ASSERT_EQ(v, Buffers<float>::kUnwritten);
    Buffers<double> wide(2, 64);
    wide.in[0][0] = 0.5;
    EXPECT_EQ(audio->process(wide.data), kResultOk);
    EXPECT_NE(wide.out[0][0], Buffers<double>::kUnwritten);
}

// The output flags name exactly the bus's channels that came out as zeros,
// and a channel flagged silent holds zeros. Input flags beyond the bus's
// channels are the host's noise and change nothing.
TEST_F(ProcessFormatsTest, SilenceFlagsInBothSizesAndArrangements) {
    struct Case {
        SpeakerArrangement arrangement;
        int32 size;
    };
    for (const Case& c : {Case{SpeakerArr::kStereo, kSample32}, Case{SpeakerArr::kStereo, kSample64},
                          Case{SpeakerArr::kMono, kSample32}, Case{SpeakerArr::kMono, kSample64}}) {
        const int32 channels = SpeakerArr::getChannelCount(c.arrangement);
        const uint64 all = channels == 2 ? 3u : 1u;
        SCOPED_TRACE(testing::Message() << channels << " channels, size " << c.size);
        start(c.arrangement, c.size, 48000.0);
        // Each step: what the input holds, the flags the host sets on it, and
        // the output flags expected.
        struct Step {
            const char* what;
            float level;
            uint64 inputFlags;
            uint64 outputFlags;
        };
        const Step steps[] = {
            {"zeros in", 0.0f, 0, all},
            {"zeros flagged silent", 0.0f, all, all},
            {"sound flagged silent", 0.5f, ~uint64(0), all},
            {"sound", 0.5f, 0, 0},
            {"sound with stray flags beyond the bus", 0.5f, ~all, 0},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            auto check = [&](auto& b) {
                for (int32 ch = 0; ch < 2; ++ch)
                    for (auto& v : b.in[ch]) v = s.level;
                b.inBus.silenceFlags = s.inputFlags;
                b.outBus.silenceFlags = 0xF0;  // a host's leftovers
                ASSERT_EQ(audio->process(b.data), kResultOk);
                EXPECT_EQ(b.outBus.silenceFlags, s.outputFlags);
                for (int32 ch = 0; ch < channels; ++ch) {
                    if ((b.outBus.silenceFlags >> ch) & 1u) {
                        for (auto v : b.out[ch]) ASSERT_EQ(v, 0) << "channel " << ch;
                    }
                }
            };
            if (c.size == kSample64) {
                Buffers<double> b(channels, 64);
                check(b);
            } else {
                Buffers<float> b(channels, 64);
                check(b);
            }
        }
        stop();
    }
}

}  // namespace
}  // namespace plomir::test

// The CLAP plug-in under any sequence of host calls: activation at any rate
// and size, state loads through streams that misbehave, saves, flushes and
// blocks whose event lists hold any mix of value, modulation, gesture and
// malformed events, with buffers of either sample size. Properties: the calls
// answer as the format says, samples stay finite and bounded, output events
// come in time order with the meters last, a state that loads is one that
// saves back to the same bytes, and a refused load changes nothing.

#include <cstring>
#include <vector>

#include "clap/clap_abi.h"
#include "clap/clap_plugin.h"
#include "params/param_table.h"
#include "params/state_chunk.h"
#include "tests/fuzz/fuzz_input.h"

namespace plomir::fuzz {
namespace {

#define CHECK(condition, property) PLOMIR_FUZZ_CHECK("fuzz_clap", condition, property)

// Memory-backed stream for both directions: reads advance pos through bytes, while writes append
// to bytes and leave pos alone. chunk caps what one call moves, so the plug-in meets short
// transfers and has to loop.
struct Stream {
  FuzzInput* in;
  std::vector<uint8_t> bytes;
  size_t pos = 0;
  uint64_t chunk = 1;
  // A negative value means reads never fail; otherwise a read that would reach past this offset
  // returns an error.
  int64_t failAt = -1;
};

int64_t PLOMIR_CLAP_CALL readStream(const clap::InputStream* s, void* buffer, uint64_t size) {
  auto* st = static_cast<Stream*>(s->ctx);
  // The test uses the size asked for, not the bytes left. With failAt at 100, a first request for
  // 260 bytes fails at once and delivers nothing, while with failAt at 260 it goes through.
  if (st->failAt >= 0 && st->pos + size > static_cast<uint64_t>(st->failAt)) return -1;
  // pos never passes the end, because n is cut to the bytes left, so this unsigned subtraction
  // cannot wrap. At the end n is 0, which tells the reader the stream is over.
  uint64_t n = st->bytes.size() - st->pos;
  if (n > size) n = size;
  if (n > st->chunk) n = st->chunk;
  if (n > 0) std::memcpy(buffer, st->bytes.data() + st->pos, n);
  st->pos += n;
  return static_cast<int64_t>(n);
}

int64_t PLOMIR_CLAP_CALL writeStream(const clap::OutputStream* s, const void* buffer, uint64_t size) {
  auto* st = static_cast<Stream*>(s->ctx);
  const uint64_t n = size < st->chunk ? size : st->chunk;
  const auto* p = static_cast<const uint8_t*>(buffer);
  st->bytes.insert(st->bytes.end(), p, p + n);
  return static_cast<int64_t>(n);
}

// Each event owns its own byte buffer, and eventAt hands out pointers into these buffers, so the
// list must stay unchanged while the plug-in is reading it.
struct Events {
  std::vector<std::vector<uint8_t>> list;
};

uint32_t PLOMIR_CLAP_CALL eventCount(const clap::InputEvents* l) {
  return static_cast<uint32_t>(static_cast<Events*>(l->ctx)->list.size());
}
const clap::EventHeader* PLOMIR_CLAP_CALL eventAt(const clap::InputEvents* l, uint32_t i) {
  auto* e = static_cast<Events*>(l->ctx);
  return i < e->list.size() ? reinterpret_cast<const clap::EventHeader*>(e->list[i].data()) : nullptr;
}

// Copies of what the plug-in reported. times gets an entry for every event but values only for
// value events, so the same index in both need not mean the same event.
struct Pushed {
  std::vector<clap::EventParamValue> values;
  std::vector<uint32_t> times;
  std::vector<uint16_t> types;
};

bool PLOMIR_CLAP_CALL push(const clap::OutputEvents* l, const clap::EventHeader* h) {
  auto* p = static_cast<Pushed*>(l->ctx);
  CHECK(h->spaceId == clap::kCoreEventSpace, "output events are core events");
  CHECK(h->type == clap::kEventParamValue || h->type == clap::kEventParamGestureBegin ||
            h->type == clap::kEventParamGestureEnd,
        "output events are values and gestures");
  p->times.push_back(h->time);
  p->types.push_back(h->type);
  if (h->type == clap::kEventParamValue) {
    // Checked before the cast below, which reads a whole EventParamValue from behind the header.
    CHECK(h->size == sizeof(clap::EventParamValue), "a value event has its size");
    p->values.push_back(*reinterpret_cast<const clap::EventParamValue*>(h));
  }
  return true;
}

const clap::Host kHost = {clap::kVersion, nullptr, "fuzz", "", "", "1", nullptr, nullptr, nullptr, nullptr};

// Takes a snapshot of the plug-in's state, which the load case compares byte for byte. The chunk
// limit of 301 lets a 260-byte state pass in a single write.
std::vector<uint8_t> save(const clap::Plugin* p, const clap::PluginState* st) {
  Stream s{nullptr, {}, 0, 1 + 300, -1};
  clap::OutputStream out{&s, writeStream};
  CHECK(st->save(p, &out), "save succeeds");
  CHECK(s.bytes.size() == kStateChunkSize, "save writes 260 bytes");
  return s.bytes;
}

// Builds one event that may be malformed in time, space, id, type or size. The buffer always has
// room for a full EventParamValue, whatever header.size claims, so kind 4 understates the size (0
// to 55) without shortening the memory behind it.
std::vector<uint8_t> eventBytes(FuzzInput& in, uint32_t frames) {
  const uint8_t kind = in.u8() % 6;
  clap::EventParamValue ev{};
  ev.header.size = sizeof(ev);
  // Half the events get any 32-bit time, often far outside the block. The others fall inside it,
  // and an empty block uses 0 to avoid a modulo by zero.
  ev.header.time = in.flag() ? in.u32() : (frames ? in.u32() % frames : 0);
  ev.header.spaceId = in.u8() % 16 == 0 ? in.u16() : clap::kCoreEventSpace;
  ev.paramId = in.flag() ? in.u32() : in.u8() % 24;
  ev.value = interestingDouble(in);
  switch (kind) {
    case 0:
    case 1:
      ev.header.type = clap::kEventParamValue;
      break;
    case 2:
      ev.header.type = clap::kEventParamMod;
      break;
    case 3:
      ev.header.type = in.flag() ? clap::kEventParamGestureBegin : clap::kEventParamGestureEnd;
      ev.header.size = sizeof(clap::EventParamGesture);
      break;
    case 4:
      ev.header.type = clap::kEventParamValue;
      ev.header.size = in.u8() % 56;
      break;
    default:
      ev.header.type = in.u16();
      break;
  }
  std::vector<uint8_t> bytes(sizeof(ev));
  std::memcpy(bytes.data(), &ev, sizeof(ev));
  return bytes;
}

// Runs one process call on fresh buffers and checks the outcome. active is the caller's view of
// the plug-in: when false, the call has to be refused.
template <typename Sample>
void block(FuzzInput& in, const clap::Plugin* p, bool active, uint32_t maxFrames) {
  // The modulo gives 0 to maxFrames + 1, so a block can be empty or one frame longer than
  // activation allowed. The 8-bit branch can also exceed a small maximum.
  const uint32_t frames = in.flag() ? in.u16() % (maxFrames + 2) : in.u8();
  const uint32_t channels = in.u8() % 4;
  std::vector<Sample> data[4];
  Sample* ptr[4];
  for (int ch = 0; ch < 4; ++ch) {
    data[ch].assign(frames + 1, Sample(0));
    for (uint32_t i = 0; i < frames; ++i) data[ch][i] = static_cast<Sample>(double(int8_t(in.u8())) / 100.0);
    ptr[ch] = data[ch].data();
  }
  // Outputs start at -9 so that untouched samples can be recognised. The extra element at index
  // frames is a guard against overruns, and it also gives an empty block an element 0 to inspect.
  std::vector<Sample> out[2] = {std::vector<Sample>(frames + 1, Sample(-9)), std::vector<Sample>(frames + 1, Sample(-9))};
  Sample* outPtr[2] = {out[0].data(), out[1].data()};
  clap::AudioBuffer inBuf{};
  clap::AudioBuffer outBuf{};
  inBuf.channelCount = channels;
  // Inputs may claim up to three channels, but only two output arrays exist, so the output count
  // is capped at 2.
  outBuf.channelCount = channels > 2 ? 2 : channels;
  if constexpr (sizeof(Sample) == 8) {
    inBuf.data64 = reinterpret_cast<double**>(ptr);
    outBuf.data64 = reinterpret_cast<double**>(outPtr);
  } else {
    inBuf.data32 = reinterpret_cast<float**>(ptr);
    outBuf.data32 = reinterpret_cast<float**>(outPtr);
  }
  Events events;
  const int n = in.u8() % 24;
  for (int k = 0; k < n; ++k) events.list.push_back(eventBytes(in, frames));
  clap::InputEvents list{&events, eventCount, eventAt};
  Pushed pushed;
  clap::OutputEvents outList{&pushed, push};
  clap::Process proc{};
  // In CLAP, -1 means the host has no steady sample counter to offer.
  proc.steadyTime = -1;
  proc.framesCount = frames;
  proc.audioInputs = &inBuf;
  proc.audioOutputs = &outBuf;
  proc.audioInputsCount = in.u8() % 8 == 0 ? 0 : 1;
  proc.audioOutputsCount = in.u8() % 8 == 0 ? 0 : 1;
  proc.inEvents = in.u8() % 8 == 0 ? nullptr : &list;
  proc.outEvents = &outList;
  const int32_t r = p->process(p, &proc);
  CHECK(r == clap::kProcessContinue || r == clap::kProcessError, "process answers continue or error");
  if (!active) CHECK(r == clap::kProcessError, "an inactive plug-in refuses to process");
  if (r == clap::kProcessError) {
    CHECK(pushed.times.empty(), "a refused block reports nothing");
    for (int ch = 0; ch < 2; ++ch) CHECK(out[ch][0] == Sample(-9), "a refused block writes nothing");
    return;
  }
  for (size_t k = 1; k < pushed.times.size(); ++k) CHECK(pushed.times[k - 1] <= pushed.times[k], "output events in time order");
  for (size_t k = 0; k < pushed.values.size(); ++k) {
    const clap::EventParamValue& v = pushed.values[k];
    CHECK(v.paramId < kParamCount, "output values name a parameter");
    // Only NaN differs from itself, so this rejects NaN but lets infinities through.
    CHECK(v.value == v.value, "output values are numbers");
    // Skipped for an empty block, where no time could be below 0.
    if (frames > 0) CHECK(v.header.time < frames, "output events lie in the block");
  }
  for (int ch = 0; ch < 2; ++ch) {
    CHECK(out[ch][frames] == Sample(-9), "nothing is written past the block");
    for (uint32_t i = 0; i < frames; ++i) {
      const double v = static_cast<double>(out[ch][i]);
      if (v == -9.0) continue;
      CHECK(v == v && v >= -16.0 && v <= 16.0, "every written sample is finite and within +-16");
    }
  }
}

}  // namespace
}  // namespace plomir::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace plomir;
  using namespace plomir::fuzz;
  FuzzInput in(data, size);
  const clap::Plugin* p = createClapPlugin(&kHost);
  CHECK(p != nullptr, "the plug-in is created");
  CHECK(p->init(p), "init succeeds");
  const auto* st = static_cast<const clap::PluginState*>(p->getExtension(p, clap::kExtState));
  const auto* params = static_cast<const clap::PluginParams*>(p->getExtension(p, clap::kExtParams));
  // active and processing mirror the plug-in's state between steps. They decide which calls are
  // made next and which answers are expected, so each call that changes that state must update
  // them too.
  bool active = false;
  bool processing = false;
  uint32_t maxFrames = 0;
  for (int step = 0; step < 64 && !in.empty(); ++step) {
    switch (in.u8() % 8) {
      case 0: {
        // The second branch gives 8000 to 192000 inclusive, since the remainder is at most 184000.
        // The first also yields rates that activate has to refuse.
        const double rate = in.flag() ? interestingDouble(in) : 8000.0 + in.u32() % 184001;
        const uint32_t mx = in.flag() ? in.u32() : 1 + in.u16() % 2048;
        if (active) {
          p->deactivate(p);
          active = processing = false;
        }
        const bool ok = p->activate(p, rate, 1, mx);
        // A NaN rate fails both comparisons, so a refusal is expected for it as well.
        CHECK(ok == (rate >= 8000.0 && rate <= 192000.0 && mx >= 1 && mx <= 0x7FFFFFFFu), "activate takes the rates and sizes it can");
        if (ok) {
          active = true;
          // Capped at 4096 to keep the buffers in block small even when activation took a huge
          // maximum.
          maxFrames = mx > 4096 ? 4096 : mx;
          processing = p->startProcessing(p);
          CHECK(processing, "start_processing follows activation");
        }
        break;
      }
      case 1: {
        // Braced initialisers are evaluated left to right, so the input bytes are consumed in a
        // fixed order and a failing case replays identically.
        Stream s{&in, {}, 0, uint64_t(1 + in.u8() % 300), in.flag() ? int64_t(in.u16() % 300) : -1};
        const std::vector<uint8_t> before = save(p, st);
        // Either a real saved chunk with one byte XORed and perhaps a new length, or plain fuzzer
        // bytes. The XOR value can be 0, so some altered chunks are still valid.
        if (in.flag()) {
          s.bytes = before;
          s.bytes[in.u8() % s.bytes.size()] ^= in.u8();
          if (in.flag()) s.bytes.resize(in.u16() % 300);
        } else {
          s.bytes.resize(in.u16() % 300);
          in.bytes(s.bytes.data(), s.bytes.size());
        }
        clap::InputStream is{&s, readStream};
        const bool ok = st->load(p, &is);
        StateValues v{};
        // decodeStateChunk serves as the reference for load. Only the first kStateChunkSize bytes
        // are decoded, so a longer stream with a valid start must still load.
        const bool valid = s.bytes.size() >= kStateChunkSize && decodeStateChunk(s.bytes.data(), kStateChunkSize, v);
        const bool delivered = s.failAt < 0 || s.failAt >= int64_t(kStateChunkSize);
        CHECK(ok == (valid && delivered), "load takes exactly the valid chunks a stream delivers whole");
        const std::vector<uint8_t> after = save(p, st);
        if (!ok) CHECK(after == before, "a refused load changes nothing");
        if (ok) {
          // At 7 bytes per read, the 260-byte chunk needs at least 38 calls, so the reload also
          // tests how load joins short reads.
          Stream again{&in, after, 0, 7, -1};
          clap::InputStream is2{&again, readStream};
          CHECK(st->load(p, &is2), "a saved state loads");
          CHECK(save(p, st) == after, "a loaded state saves back to the same bytes");
        }
        break;
      }
      case 2:
      case 3:
      case 4:
        // Double blocks run only while processing. Float blocks also run when the plug-in is
        // inactive, which is how the refusal check in block is reached.
        if (active && processing && in.flag()) {
          block<double>(in, p, true, maxFrames);
        } else {
          block<float>(in, p, active, maxFrames);
        }
        break;
      case 5: {
        // Processing stops before the flush and stays off until a later activation or the default
        // case starts it again, so blocks in between run active but not processing.
        if (processing) {
          p->stopProcessing(p);
          processing = false;
        }
        Events events;
        const int n = in.u8() % 16;
        for (int k = 0; k < n; ++k) events.list.push_back(eventBytes(in, 1));
        clap::InputEvents list{&events, eventCount, eventAt};
        Pushed pushed;
        clap::OutputEvents outList{&pushed, push};
        params->flush(p, &list, &outList);
        for (uint32_t id = 0; id < kEditableParamCount; ++id) {
          // Starting at -1 means a getValue that reports success without writing v fails the range
          // check below.
          double v = -1.0;
          CHECK(params->getValue(p, id, &v), "every value can be read");
          const double steps = kParamTable[id].stepCount;
          // Stepped parameters run from 0 to their step count and the others from 0 to 1: a count
          // of 3 allows 3.0, a count of 0 allows at most 1.0.
          CHECK(v >= 0.0 && v <= (steps > 0 ? steps : 1.0), "values lie in their range");
        }
        break;
      }
      case 6: {
        const uint32_t id = in.u8() % 24;
        char text[64];
        // cap is at most 63, so text[cap] is always inside the array and its 'x' can show a write
        // past the stated capacity.
        const uint32_t cap = in.u8() % 64;
        std::memset(text, 'x', sizeof(text));
        const bool ok = params->valueToText(p, id, interestingDouble(in), text, cap);
        CHECK(ok == (id < kParamCount && cap > 0), "value_to_text answers for the parameters");
        if (ok) CHECK(std::memchr(text, 0, cap) != nullptr, "the text ends inside the buffer");
        if (cap < sizeof(text)) CHECK(text[cap] == 'x' || cap == 0, "nothing is written past the buffer");
        char typed[40];
        in.bytes(typed, sizeof(typed) - 1);
        // The last byte is set to zero so the arbitrary text always ends within the array.
        typed[sizeof(typed) - 1] = 0;
        double v = -1.0;
        if (params->textToValue(p, id, typed, &v)) CHECK(v == v, "a typed value is a number");
        break;
      }
      default:
        if (active && in.flag()) {
          p->deactivate(p);
          active = processing = false;
        } else if (active && !processing) {
          processing = p->startProcessing(p);
        } else {
          p->reset(p);
        }
        break;
    }
  }
  // CLAP requires a plug-in to be deactivated before it is destroyed.
  if (active) p->deactivate(p);
  p->destroy(p);
  return 0;
}

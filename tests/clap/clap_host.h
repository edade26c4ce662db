/*
 * Supplies what a CLAP host hands to a plug-in: event lists, streams, audio buffers and a host
 * structure with its extensions. Each C structure carries a pointer back to the C++ object holding
 * it, and static callbacks turn that pointer into the object again, so these objects must stay in
 * place while the plug-in can reach them. ClapModule loads the binary once, and ClapInstance puts
 * entry init, creation and plug-in init around each test and undoes them afterwards. Tests then
 * read the results from the output list, the stream bytes or the host's record of calls.
 */
#pragma once

// A CLAP host double around the built PLOMIR.clap: loads the file with the
// platform's loader, finds clap_entry, and drives the plug-in the way a host
// does, recording every call the plug-in makes back into it.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "clap/clap_abi.h"
#include "tests/support/module_loader.h"

namespace plomir::test {

// One event of any kind, as a host's list holds it.
struct StoredEvent {
  // Events of different sizes share this storage; the header's size field tells how much of it is
  // used. The alignment lets the bytes be read in place as an event structure with a double in it.
  alignas(8) unsigned char bytes[64];
  const clap::EventHeader* header() const { return reinterpret_cast<const clap::EventHeader*>(bytes); }
};

// The same layout serves modulation events: passing kEventParamMod as type makes the value an
// offset and not a new setting.
inline StoredEvent valueEvent(uint32_t time, uint32_t id, double value, uint16_t type = clap::kEventParamValue) {
  clap::EventParamValue ev{};
  ev.header.size = sizeof(ev);
  ev.header.time = time;
  ev.header.spaceId = clap::kCoreEventSpace;
  ev.header.type = type;
  ev.paramId = id;
  // In CLAP, -1 in the note, port, channel and key fields matches anything, so the event addresses
  // the parameter as a whole and not a single voice.
  ev.noteId = -1;
  ev.portIndex = -1;
  ev.channel = -1;
  ev.key = -1;
  ev.value = value;
  StoredEvent s{};
  std::memcpy(s.bytes, &ev, sizeof(ev));
  return s;
}

inline StoredEvent gestureEvent(uint32_t time, uint32_t id, bool begin) {
  // The braces zero the fields not set below, among them spaceId, and zero is CLAP's core event
  // space.
  clap::EventParamGesture ev{};
  ev.header.size = sizeof(ev);
  ev.header.time = time;
  ev.header.type = begin ? clap::kEventParamGestureBegin : clap::kEventParamGestureEnd;
  ev.paramId = id;
  StoredEvent s{};
  std::memcpy(s.bytes, &ev, sizeof(ev));
  return s;
}

// The input list of one block.
struct InputList {
  std::vector<StoredEvent> events;
  // The context pointer is this object's own address. A copied InputList would still hand out the
  // events of the one it was copied from.
  clap::InputEvents list{this, &InputList::sizeOf, &InputList::getAt};

  static uint32_t PLOMIR_CLAP_CALL sizeOf(const clap::InputEvents* l) {
    return static_cast<uint32_t>(static_cast<const InputList*>(l->ctx)->events.size());
  }
  // Events come out in the order they were pushed and nothing sorts them, so a test must push them
  // by rising time, as CLAP requires. The pointer goes into the vector and is lost if a later
  // push_back reallocates it.
  static const clap::EventHeader* PLOMIR_CLAP_CALL getAt(const clap::InputEvents* l, uint32_t i) {
    const auto* self = static_cast<const InputList*>(l->ctx);
    return i < self->events.size() ? self->events[i].header() : nullptr;
  }
};

// What the plug-in pushed.
struct OutputList {
  std::vector<StoredEvent> events;
  // Acts as a full list: push answers false and stores nothing.
  bool refuse = false;
  clap::OutputEvents list{this, &OutputList::push};

  static bool PLOMIR_CLAP_CALL push(const clap::OutputEvents* l, const clap::EventHeader* ev) {
    auto* self = static_cast<OutputList*>(l->ctx);
    // The size comes from the plug-in, so it is checked against the 64 bytes of storage before the
    // copy.
    if (self->refuse || ev->size > sizeof(StoredEvent::bytes)) return false;
    StoredEvent s{};
    std::memcpy(s.bytes, ev, ev->size);
    self->events.push_back(s);
    return true;
  }
  // Neither the index nor the event type is checked: the caller must know that entry k exists and
  // is a value event.
  const clap::EventParamValue& value(size_t k) const {
    return *reinterpret_cast<const clap::EventParamValue*>(events[k].bytes);
  }
};

// A stream moving at most chunk bytes per call; fail: the call that would move
// byte failAt and every later one return -1.
struct OutStream {
  std::vector<uint8_t> bytes;
  // The largest 64-bit value, so by default a write is taken whole. A small chunk forces the
  // plug-in to loop over partial writes.
  uint64_t chunk = ~uint64_t(0);
  int64_t failAt = -1;
  bool claimMore = false;  // reports one byte more than it moved
  clap::OutputStream stream{this, &OutStream::write};
  static int64_t PLOMIR_CLAP_CALL write(const clap::OutputStream* s, const void* buffer, uint64_t size) {
    auto* self = static_cast<OutStream*>(s->ctx);
    // The size asked for counts here, not the chunk. With 90 bytes held and failAt at 100, a write
    // of 10 passes, while a write of 20 returns -1 and stores nothing, even if chunk is 5.
    if (self->failAt >= 0 && self->bytes.size() + size > static_cast<uint64_t>(self->failAt)) return -1;
    const uint64_t n = size < self->chunk ? size : self->chunk;
    const auto* p = static_cast<const uint8_t*>(buffer);
    self->bytes.insert(self->bytes.end(), p, p + n);
    // With claimMore a write that stored 10 bytes reports 11, an answer the plug-in's writer has
    // to cope with.
    return static_cast<int64_t>(n) + (self->claimMore ? 1 : 0);
  }
};

// The reading counterpart of OutStream: it serves the given bytes in pieces of at most chunk and
// can fail in the same way.
struct InStream {
  std::vector<uint8_t> bytes;
  size_t position = 0;
  uint64_t chunk = ~uint64_t(0);
  int64_t failAt = -1;
  clap::InputStream stream{this, &InStream::read};
  explicit InStream(std::vector<uint8_t> b = {}) : bytes(std::move(b)) {}
  static int64_t PLOMIR_CLAP_CALL read(const clap::InputStream* s, void* buffer, uint64_t size) {
    auto* self = static_cast<InStream*>(s->ctx);
    if (self->failAt >= 0 && self->position + size > static_cast<uint64_t>(self->failAt)) return -1;
    // position moves on only by what was copied, at most the bytes left, so reading does not make
    // this subtraction wrap below zero.
    uint64_t n = self->bytes.size() - self->position;
    if (n > size) n = size;
    if (n > self->chunk) n = self->chunk;
    // At the end n is 0, which CLAP readers take as end of stream. The copy is skipped then
    // because an empty vector may have a null data pointer.
    if (n > 0) std::memcpy(buffer, self->bytes.data() + self->position, n);
    self->position += n;
    return static_cast<int64_t>(n);
  }
};

// The host: its extensions, each call into it written to `calls` in order.
struct HostDouble {
  clap::Host host{};
  clap::HostParams params{};
  clap::HostState state{};
  clap::HostThreadCheck threadCheck{};
  clap::HostPresetLoad presetLoad{};
  clap::HostGui gui{};
  clap::HostTimerSupport timers{};
  clap::HostPosixFdSupport fds{};
  std::vector<std::string> calls;
  // The timers and descriptors registered now, and what request_resize answers.
  std::vector<std::pair<clap::Id, uint32_t>> liveTimers;
  std::vector<int> liveFds;
  clap::Id nextTimer = 7;
  bool acceptResize = true;
  // The two offer switches are read in getExtension, so they only matter if set before the plug-in
  // asks. mainThread and audioThread are read on every check and take effect at once.
  bool offerTimers = true;
  bool mainThread = true;
  bool audioThread = false;
  bool offerThreadCheck = true;

  // Fills the function tables with lambdas that capture nothing, since only those convert to plain
  // C function pointers; each finds its object through hostData. A test may replace a single entry
  // afterwards, for instance to avoid the allocation that recording a call can make.
  HostDouble() {
    host.clapVersion = clap::kVersion;
    host.hostData = this;
    host.name = "PLOMIR test host";
    host.vendor = "PLOMIR Audio";
    host.url = "";
    host.version = "1.0";
    host.getExtension = &HostDouble::getExtension;
    host.requestRestart = [](const clap::Host* h) { self(h)->calls.push_back("request_restart"); };
    host.requestProcess = [](const clap::Host* h) { self(h)->calls.push_back("request_process"); };
    host.requestCallback = [](const clap::Host* h) { self(h)->calls.push_back("request_callback"); };
    // Arguments are written into the text in decimal, so a rescan with flags 1 is recorded as
    // "params.rescan 1", and tests compare plain strings.
    params.rescan = [](const clap::Host* h, uint32_t flags) {
      self(h)->calls.push_back("params.rescan " + std::to_string(flags));
    };
    params.clear = [](const clap::Host* h, clap::Id id, uint32_t) {
      self(h)->calls.push_back("params.clear " + std::to_string(id));
    };
    params.requestFlush = [](const clap::Host* h) { self(h)->calls.push_back("params.request_flush"); };
    state.markDirty = [](const clap::Host* h) { self(h)->calls.push_back("state.mark_dirty"); };
    threadCheck.isMainThread = [](const clap::Host* h) { return self(h)->mainThread; };
    threadCheck.isAudioThread = [](const clap::Host* h) { return self(h)->audioThread; };
    gui.resizeHintsChanged = [](const clap::Host* h) { self(h)->calls.push_back("gui.resize_hints_changed"); };
    gui.requestResize = [](const clap::Host* h, uint32_t w, uint32_t hh) {
      self(h)->calls.push_back("gui.request_resize " + std::to_string(w) + "x" + std::to_string(hh));
      // A refused resize is recorded like an accepted one; only the answer differs.
      return self(h)->acceptResize;
    };
    gui.requestShow = [](const clap::Host* h) { self(h)->calls.push_back("gui.request_show"); return true; };
    gui.requestHide = [](const clap::Host* h) { self(h)->calls.push_back("gui.request_hide"); return true; };
    gui.closed = [](const clap::Host* h, bool) { self(h)->calls.push_back("gui.closed"); };
    // Ids count up from nextTimer and are not handed out again: the first timer gets 7, the second
    // 8, even if the first was removed in between.
    timers.registerTimer = [](const clap::Host* h, uint32_t period, clap::Id* id) {
      HostDouble* d = self(h);
      *id = d->nextTimer++;
      d->liveTimers.push_back({*id, period});
      d->calls.push_back("timer.register " + std::to_string(period));
      return true;
    };
    timers.unregisterTimer = [](const clap::Host* h, clap::Id id) {
      HostDouble* d = self(h);
      // Recorded before the search, so an attempt to remove an unknown id still shows in calls,
      // though it answers false.
      d->calls.push_back("timer.unregister");
      for (size_t k = 0; k < d->liveTimers.size(); ++k)
        if (d->liveTimers[k].first == id) {
          // Erasing shifts the later entries, so the function returns at once and does not go on
          // with the loop.
          d->liveTimers.erase(d->liveTimers.begin() + static_cast<long>(k));
          return true;
        }
      return false;
    };
    // Duplicates are not filtered: a descriptor registered twice is held twice, and each
    // unregister removes one entry.
    fds.registerFd = [](const clap::Host* h, int fd, uint32_t flags) {
      self(h)->liveFds.push_back(fd);
      self(h)->calls.push_back("fd.register " + std::to_string(flags));
      return true;
    };
    fds.modifyFd = [](const clap::Host* h, int, uint32_t) { self(h)->calls.push_back("fd.modify"); return true; };
    fds.unregisterFd = [](const clap::Host* h, int fd) {
      HostDouble* d = self(h);
      d->calls.push_back("fd.unregister");
      for (size_t k = 0; k < d->liveFds.size(); ++k)
        if (d->liveFds[k] == fd) {
          d->liveFds.erase(d->liveFds.begin() + static_cast<long>(k));
          return true;
        }
      return false;
    };
    // Only the kind and the key are kept. A null key is written as "-", since it cannot be
    // appended to a string.
    presetLoad.onError = [](const clap::Host* h, uint32_t kind, const char*, const char* key, int32_t,
                            const char*) {
      self(h)->calls.push_back("preset_load.on_error " + std::to_string(kind) + " " + (key ? key : "-"));
    };
    presetLoad.loaded = [](const clap::Host* h, uint32_t kind, const char*, const char* key) {
      self(h)->calls.push_back("preset_load.loaded " + std::to_string(kind) + " " + (key ? key : "-"));
    };
  }
  // A copy's hostData and the pointers given out by getExtension would still lead to the original,
  // so copying is ruled out.
  HostDouble(const HostDouble&) = delete;
  HostDouble& operator=(const HostDouble&) = delete;

  static HostDouble* self(const clap::Host* h) { return static_cast<HostDouble*>(h->hostData); }

  // The structures returned are members of this object, so the plug-in may use them only while the
  // host double lives. A null id is replaced first, because building a std::string from a null
  // pointer is undefined.
  static const void* PLOMIR_CLAP_CALL getExtension(const clap::Host* h, const char* id) {
    HostDouble* d = self(h);
    const std::string name = id ? id : "";
    if (name == clap::kExtParams) return &d->params;
    if (name == clap::kExtState) return &d->state;
    if (name == clap::kExtThreadCheck && d->offerThreadCheck) return &d->threadCheck;
    if (name == clap::kExtPresetLoad) return &d->presetLoad;
    if (name == clap::kExtGui) return &d->gui;
    if (name == clap::kExtTimerSupport && d->offerTimers) return &d->timers;
    if (name == clap::kExtPosixFdSupport) return &d->fds;
    return d->extraExtension(name);
  }
  // Where a test adds extensions of its own.
  const void* (*extra)(HostDouble*, const std::string&) = nullptr;
  // Reached only after the built-in names, so extra cannot replace an extension that is offered.
  // It is asked for timers or the thread check when their switch is off.
  const void* extraExtension(const std::string& name) { return extra ? extra(this, name) : nullptr; }
};

// The built module, loaded once per test program.
class ClapModule {
 public:
  // The static is built on the first call, so the binary is loaded when a test first needs it and
  // then stays shared.
  static ClapModule& get() {
    static ClapModule module;
    return module;
  }
  bool loaded() const { return entry != nullptr; }
  const clap::PluginEntry* entry = nullptr;
  ModuleLibrary library{PLOMIR_CLAP_PATH};

 private:
  // The library member is built before this body runs, so the lookup has a library to search. A
  // null result is what loaded() reports as failure.
  ClapModule() { entry = static_cast<const clap::PluginEntry*>(library.symbol("clap_entry")); }
};

// The cast is unchecked: T must be the structure that belongs to id. An extension the plug-in
// lacks comes back as null, which callers test for.
template <typename T>
const T* pluginExtension(const clap::Plugin* p, const char* id) {
  return static_cast<const T*>(p->getExtension(p, id));
}

// One instance, created through the factory and initialized; the module's init
// and deinit around it.
class ClapInstance : public ::testing::Test {
 protected:
  // A failed assertion ends SetUp early and leaves the later pointers null, which is why TearDown
  // checks them before use.
  void SetUp() override {
    ClapModule& m = ClapModule::get();
    ASSERT_TRUE(m.loaded()) << m.library.error();
    entry = m.entry;
    ASSERT_TRUE(entry->init(PLOMIR_CLAP_PATH));
    factory = static_cast<const clap::PluginFactory*>(entry->getFactory(clap::kPluginFactoryId));
    ASSERT_NE(factory, nullptr);
    plugin = factory->createPlugin(factory, &host.host, "com.plomir-audio.plomir");
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->init(plugin));
    params = pluginExtension<clap::PluginParams>(plugin, clap::kExtParams);
    state = pluginExtension<clap::PluginState>(plugin, clap::kExtState);
    ASSERT_NE(params, nullptr);
    ASSERT_NE(state, nullptr);
  }

  // Undoes SetUp in reverse: an active instance is deactivated before it is destroyed, and the
  // module's deinit comes last.
  void TearDown() override {
    if (plugin) {
      if (active) plugin->deactivate(plugin);
      plugin->destroy(plugin);
    }
    if (entry) entry->deinit();
  }

  void activate(double rate = 48000.0, uint32_t maxFrames = 512) {
    ASSERT_TRUE(plugin->activate(plugin, rate, 1, maxFrames));
    // Set before startProcessing is tried, so TearDown still deactivates the instance if that call
    // fails.
    active = true;
    ASSERT_TRUE(plugin->startProcessing(plugin));
  }

  std::vector<uint8_t> saved() {
    OutStream out;
    EXPECT_TRUE(state->save(plugin, &out.stream));
    return out.bytes;
  }

  double value(uint32_t id) {
    // Starts at -1 so that a failed read does not look like a plausible value of zero.
    double v = -1.0;
    EXPECT_TRUE(params->getValue(plugin, id, &v));
    return v;
  }

  std::string text(uint32_t id, double v) {
    char buffer[256];
    EXPECT_TRUE(params->valueToText(plugin, id, v, buffer, sizeof(buffer)));
    return buffer;
  }

  HostDouble host;
  const clap::PluginEntry* entry = nullptr;
  const clap::PluginFactory* factory = nullptr;
  const clap::Plugin* plugin = nullptr;
  const clap::PluginParams* params = nullptr;
  const clap::PluginState* state = nullptr;
  bool active = false;
};

// Buffers of one block for a CLAP process call, 32- or 64-bit.
template <typename Sample>
struct ClapBlock {
  std::vector<Sample> in[2];
  std::vector<Sample> out[2];
  Sample* inPtr[2];
  Sample* outPtr[2];
  clap::AudioBuffer inBuffer{};
  clap::AudioBuffer outBuffer{};
  InputList events;
  OutputList outEvents;
  clap::Process process{};

  // Two channels are allocated whatever channels says; the count only limits what the plug-in is
  // told. With channels at 1, the second output should keep its fill.
  explicit ClapBlock(uint32_t frames, uint32_t channels = 2) {
    for (int ch = 0; ch < 2; ++ch) {
      in[ch].assign(frames, Sample(0));
      // Inputs start silent and outputs at -7, a level silence would not produce, so samples the
      // plug-in did not write can be told apart.
      out[ch].assign(frames, Sample(-7));
      inPtr[ch] = in[ch].data();
      outPtr[ch] = out[ch].data();
    }
    inBuffer.channelCount = channels;
    outBuffer.channelCount = channels;
    // Only the pointer of the matching width is set and the other stays null from the initializer,
    // which is how the plug-in can tell 32-bit from 64-bit samples.
    if constexpr (sizeof(Sample) == 8) {
      inBuffer.data64 = inPtr;
      outBuffer.data64 = outPtr;
    } else {
      inBuffer.data32 = inPtr;
      outBuffer.data32 = outPtr;
    }
    // CLAP uses -1 for a host that has no steady sample clock.
    process.steadyTime = -1;
    process.framesCount = frames;
    process.audioInputs = &inBuffer;
    process.audioOutputs = &outBuffer;
    process.audioInputsCount = 1;
    process.audioOutputsCount = 1;
    // process points at this block's own members, so a block must not be copied or moved. Events
    // can still be added between calls, since the lists read their vectors anew each time.
    process.inEvents = &events.list;
    process.outEvents = &outEvents.list;
  }
};

}  // namespace plomir::test

#pragma once

// A test host for the built LV2 binary: dlopen, lv2_descriptor, a URID map, the
// port buffers and a state store, driven through the LV2 C API only.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "lv2/lv2_ports.h"
#include "tests/lv2/urid_map.h"

namespace plomir::test {

// PLOMIR_LV2_BINARY is set by the CMake target of a test that loads it.
#ifdef PLOMIR_LV2_BINARY
inline constexpr const char* kLv2BinaryPath = PLOMIR_LV2_BINARY;

class Lv2Library {
 public:
  Lv2Library() {
    handle_ = dlopen(kLv2BinaryPath, RTLD_NOW | RTLD_LOCAL);
    if (handle_) entry_ = reinterpret_cast<LV2_Descriptor_Function>(dlsym(handle_, "lv2_descriptor"));
  }
  Lv2Library(const Lv2Library&) = delete;
  Lv2Library& operator=(const Lv2Library&) = delete;
  ~Lv2Library() {
    if (handle_) dlclose(handle_);
  }
  void* handle() const { return handle_; }
  LV2_Descriptor_Function entry() const { return entry_; }
  const LV2_Descriptor* find(const char* uri) const {
    if (!entry_) return nullptr;
    for (uint32_t i = 0;; ++i) {
      const LV2_Descriptor* d = entry_(i);
      if (!d) return nullptr;
      if (std::strcmp(d->URI, uri) == 0) return d;
    }
  }

 private:
  void* handle_ = nullptr;
  LV2_Descriptor_Function entry_ = nullptr;
};
#endif


// Properties as a host keeps them; the failure switches model a host that
// cannot store or hands back what it should not.
struct StateStore {
  struct Property {
    std::vector<uint8_t> bytes;
    uint32_t type;
    uint32_t flags;
  };
  std::map<uint32_t, Property> properties;
  LV2_State_Status storeResult = LV2_STATE_SUCCESS;
  std::vector<uint32_t> retrievedKeys;

  static LV2_State_Status store(LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type,
                                uint32_t flags) {
    auto* self = static_cast<StateStore*>(h);
    if (self->storeResult != LV2_STATE_SUCCESS) return self->storeResult;
    const auto* b = static_cast<const uint8_t*>(value);
    self->properties[key] = Property{std::vector<uint8_t>(b, b + size), type, flags};
    return LV2_STATE_SUCCESS;
  }
  static const void* retrieve(LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) {
    auto* self = static_cast<StateStore*>(h);
    self->retrievedKeys.push_back(key);
    auto it = self->properties.find(key);
    if (it == self->properties.end()) return nullptr;
    *size = it->second.bytes.size();
    *type = it->second.type;
    *flags = it->second.flags;
    static const uint8_t nothing = 0;
    return it->second.bytes.empty() ? &nothing : it->second.bytes.data();
  }
};

// One instance with its own buffers; control inputs start at the defaults the
// .ttl files give.
class Lv2Instance {
 public:
  Lv2Instance(const LV2_Descriptor* d, UridMap& map, int32_t channels, double rate = 48000.0)
      : d_(d), channels_(channels) {
    const LV2_Feature* features[] = {&map.feature, nullptr};
    if (d_) handle_ = d_->instantiate(d_, rate, "/nonexistent/PLOMIR.lv2/", features);
    const uint32_t first = lv2FirstControlPort(channels);
    for (uint32_t i = 0; i < kLv2ControlInCount + kLv2ControlOutCount; ++i) {
      const Lv2Port& port = lv2Port(channels, first + i);
      controls_[i] = port.kind == Lv2PortKind::kControlIn ? static_cast<float>(lv2PortDefault(port.paramId)) : -1.0f;
      if (handle_) d_->connect_port(handle_, first + i, &controls_[i]);
    }
  }
  Lv2Instance(const Lv2Instance&) = delete;
  Lv2Instance& operator=(const Lv2Instance&) = delete;
  ~Lv2Instance() {
    if (handle_) d_->cleanup(handle_);
  }
  LV2_Handle handle() const { return handle_; }
  // The control input or output of a parameter.
  float& control(uint32_t paramId) {
    const uint32_t first = lv2FirstControlPort(channels_);
    for (uint32_t i = 0; i < kLv2ControlInCount + kLv2ControlOutCount; ++i)
      if (lv2Port(channels_, first + i).paramId == paramId) return controls_[i];
    ADD_FAILURE() << "no port for parameter " << paramId;
    return controls_[0];
  }
  void activate() { d_->activate(handle_); }
  void runEmpty() { d_->run(handle_, 0); }
  void deactivate() { d_->deactivate(handle_); }
  // Runs in blocks of at most block frames over in, writing out; in and out
  // hold channels_ interleaved-free planes of equal length.
  // emptyRuns: a run of no frames after each block, as some hosts make.
  void process(const std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out, uint32_t block,
               bool emptyRuns = false) {
    const size_t n = in[0].size();
    out.resize(static_cast<size_t>(channels_));
    for (std::vector<float>& plane : out) plane.assign(n, -7.0f);
    for (size_t at = 0; at < n; at += block) {
      const uint32_t frames = static_cast<uint32_t>(std::min<size_t>(block, n - at));
      for (int32_t ch = 0; ch < channels_; ++ch) {
        d_->connect_port(handle_, static_cast<uint32_t>(ch), const_cast<float*>(in[ch].data() + at));
        d_->connect_port(handle_, static_cast<uint32_t>(channels_ + ch), out[ch].data() + at);
      }
      d_->run(handle_, frames);
      if (emptyRuns) d_->run(handle_, 0);
    }
  }
  const LV2_State_Interface* state() const {
    return d_->extension_data ? static_cast<const LV2_State_Interface*>(d_->extension_data(LV2_STATE__interface))
                              : nullptr;
  }
  LV2_State_Status save(StateStore& s) const {
    return state()->save(handle_, &StateStore::store, &s, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
  }
  LV2_State_Status restore(StateStore& s) const {
    return state()->restore(handle_, &StateStore::retrieve, &s, 0, nullptr);
  }

 private:
  const LV2_Descriptor* d_;
  int32_t channels_;
  LV2_Handle handle_ = nullptr;
  float controls_[kLv2ControlInCount + kLv2ControlOutCount];
};

// A signal that makes the material bend and crack: clicks and a decaying tone.
inline std::vector<std::vector<float>> testSignal(int32_t channels, size_t frames) {
  std::vector<std::vector<float>> in(static_cast<size_t>(channels), std::vector<float>(frames, 0.0f));
  uint32_t seed = 12345;
  for (size_t i = 0; i < frames; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float noise = static_cast<float>(static_cast<int32_t>(seed >> 8) - (1 << 23)) / static_cast<float>(1 << 23);
    const float click = i % 4000 < 40 ? 0.8f : 0.0f;
    for (int32_t ch = 0; ch < channels; ++ch) in[static_cast<size_t>(ch)][i] = click + 0.2f * noise * (ch ? -1.0f : 1.0f);
  }
  return in;
}

}  // namespace plomir::test

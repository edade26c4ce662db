// The LV2 plug-in through its descriptor, as any host may drive it: instances
// at any rate, any port value (any float bit pattern) on any control input,
// runs of any length with separate or shared buffers, empty runs, activation
// in any order, and state restores of anything a store may hand back (a
// mutated saved chunk, any bytes, any type, any material property).
//
// Properties: an instance exists exactly for the rates 8000 to 192000 Hz;
// every output sample is finite; the meters stay in their ranges and Material
// Preset on a whole material; a refused restore leaves the saved state as it
// was, bit for bit; every saved state is a valid chunk with its stepped
// values on their steps, and restoring it is accepted.

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lv2/lv2_ports.h"
#include "params/param_table.h"
#include "params/state_chunk.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/lv2/urid_map.h"

extern "C" const LV2_Descriptor* lv2_descriptor(uint32_t index);

namespace {

using namespace plomir;
using namespace plomir::fuzz;

#define CHECK(condition, property) PLOMIR_FUZZ_CHECK("fuzz_lv2", condition, property)

constexpr uint32_t kMaxFrames = 1024;


struct Property {
  uint32_t key = 0;
  std::vector<uint8_t> bytes;
  uint32_t type = 0;
  bool present = false;
};

struct Store {
  Property props[2];
  std::vector<uint8_t> saved;
  uint32_t savedType = 0;
  int saves = 0;
  static LV2_State_Status store(LV2_State_Handle h, uint32_t, const void* value, size_t size, uint32_t type,
                                uint32_t) {
    auto* self = static_cast<Store*>(h);
    const auto* b = static_cast<const uint8_t*>(value);
    self->saved.assign(b, b + size);
    self->savedType = type;
    ++self->saves;
    return LV2_STATE_SUCCESS;
  }
  static const void* retrieve(LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) {
    auto* self = static_cast<Store*>(h);
    static const uint8_t nothing = 0;
    for (Property& p : self->props) {
      if (!p.present || p.key != key) continue;
      *size = p.bytes.size();
      *type = p.type;
      *flags = 0;
      return p.bytes.empty() ? &nothing : p.bytes.data();
    }
    return nullptr;
  }
};

float interestingFloat(FuzzInput& in, uint32_t paramId) {
  static const float table[] = {0.0f, 1.0f, 100.0f, -100.0f, 0.5f, -0.0f, 1e30f, -1e30f, 3.0e38f, 1e-45f,
                                __builtin_nanf(""), __builtin_inff(), -__builtin_inff(), 8.0f, 1800.0f, 0.08f};
  const uint8_t k = in.u8();
  if (k < 64) return static_cast<float>(lv2NormalizedToPort(paramId, static_cast<double>(k) / 63.0));
  if (k < 128) return table[k % 16];
  float v;
  const uint32_t bits = in.u32();
  std::memcpy(&v, &bits, sizeof(v));
  return v;
}

std::vector<uint8_t> save(const LV2_State_Interface* state, LV2_Handle h) {
  Store s;
  CHECK(state->save(h, &Store::store, &s, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr) == LV2_STATE_SUCCESS,
        "save succeeds");
  CHECK(s.saves == 1, "save stores one property");
  StateValues v;
  CHECK(decodeStateChunk(s.saved.data(), s.saved.size(), v), "the saved state is a valid chunk");
  for (uint32_t id = 0; id < kEditableParamCount; ++id)
    CHECK(v.values[id] == snapParamValue(id, v.values[id]), "saved values lie on their steps");
  return s.saved;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const LV2_Descriptor* d = lv2_descriptor(in.u8() & 1);
  const int32_t channels = std::strcmp(d->URI, kLv2MonoUri) == 0 ? 1 : 2;
  static const double rates[] = {48000.0, 44100.0, 8000.0, 192000.0, 7999.0, 192001.0, 0.0, -1.0};
  const double rate = in.pick(rates, [&in] { return in.f64(); });
  plomir::test::UridMap map;
  const LV2_Feature* features[] = {&map.feature, nullptr};
  LV2_Handle h = d->instantiate(d, rate, "/", features);
  CHECK((h != nullptr) == (rate >= 8000.0 && rate <= 192000.0), "an instance exactly inside the rate range");
  if (!h) return 0;
  const auto* state = static_cast<const LV2_State_Interface*>(d->extension_data(LV2_STATE__interface));
  const uint32_t chunkKey = map(kLv2ChunkUri);
  const uint32_t materialKey = map(kLv2MaterialUri);
  const uint32_t chunkType = map(LV2_ATOM__Chunk);
  const uint32_t intType = map(LV2_ATOM__Int);

  std::vector<float> audio[4];
  for (auto& a : audio) a.assign(kMaxFrames, 0.0f);
  const uint32_t first = lv2FirstControlPort(channels);
  float controls[kLv2ControlInCount + kLv2ControlOutCount];
  for (uint32_t i = 0; i < kLv2ControlInCount + kLv2ControlOutCount; ++i) {
    controls[i] = static_cast<float>(lv2PortDefault(lv2Port(channels, first + i).paramId));
    d->connect_port(h, first + i, &controls[i]);
  }
  auto connectAudio = [&](bool inPlace) {
    for (int32_t ch = 0; ch < channels; ++ch) {
      d->connect_port(h, static_cast<uint32_t>(ch), audio[ch].data());
      d->connect_port(h, static_cast<uint32_t>(channels + ch), inPlace ? audio[ch].data() : audio[2 + ch].data());
    }
  };
  connectAudio(false);
  if (in.flag()) d->activate(h);

  for (int op = 0; op < 64 && !in.empty(); ++op) {
    switch (in.u8() % 6) {
      case 0: {
        const uint32_t k = in.u8() % kLv2ControlInCount;
        controls[k] = interestingFloat(in, lv2Port(channels, first + k).paramId);
        break;
      }
      case 1: {
        const bool inPlace = in.flag();
        connectAudio(inPlace);
        const uint32_t frames = in.u16() % (kMaxFrames + 1);
        for (int32_t ch = 0; ch < channels; ++ch)
          for (uint32_t i = 0; i < frames; ++i) audio[ch][i] = static_cast<float>(static_cast<int8_t>(in.u8())) / 100.0f;
        d->run(h, frames);
        for (int32_t ch = 0; ch < channels; ++ch) {
          const float* out = inPlace ? audio[ch].data() : audio[2 + ch].data();
          for (uint32_t i = 0; i < frames; ++i) CHECK(std::isfinite(out[i]), "every output sample is finite");
        }
        const float material = controls[kLv2ControlInCount];
        CHECK(material >= 0.0f && material <= 7.0f && material == std::floor(material), "Material Preset is a material");
        for (uint32_t k = 1; k < kLv2ControlOutCount; ++k) {
          const float meter = controls[kLv2ControlInCount + k];
          CHECK(meter >= 0.0f && meter <= 100.0f, "meters stay within 0 to 100 %");
        }
        break;
      }
      case 2: {
        // What a store may hand back: a saved chunk with some bytes changed,
        // or any bytes, under any type, and maybe a material.
        Store s;
        const std::vector<uint8_t> before = save(state, h);
        for (int k = 0; k < 2; ++k) {
          Property& p = s.props[k];
          p.present = in.flag();
          p.key = in.u8() < 240 ? (k == 0 ? chunkKey : materialKey) : in.u32();
          const uint8_t t = in.u8();
          p.type = t < 100 ? chunkType : t < 200 ? intType : in.u32();
          if (k == 0 && in.flag()) {
            p.bytes = before;
            for (int flips = in.u8() % 4; flips > 0; --flips) p.bytes[in.u16() % p.bytes.size()] ^= in.u8();
          } else {
            p.bytes.resize(k == 0 ? in.u16() % 300 : in.u8() % 8);
            in.bytes(p.bytes.data(), p.bytes.size());
          }
        }
        const LV2_State_Status result = state->restore(h, &Store::retrieve, &s, 0, nullptr);
        if (result != LV2_STATE_SUCCESS) CHECK(save(state, h) == before, "a refused restore changes nothing");
        break;
      }
      case 3: {
        Store s;
        s.props[0] = Property{chunkKey, save(state, h), chunkType, true};
        CHECK(state->restore(h, &Store::retrieve, &s, 0, nullptr) == LV2_STATE_SUCCESS, "a saved state is accepted");
        break;
      }
      case 4:
        d->deactivate(h);
        d->activate(h);
        break;
      default:
        d->run(h, 0);
        break;
    }
  }
  d->cleanup(h);
  return 0;
}

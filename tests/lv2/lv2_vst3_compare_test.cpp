// The same signal and the same values through the LV2 binary and through the
// VST 3 bundle's processor (each loaded through its own entry) give the same
// output. Bit for bit where the LV2 port's float maps to the normalized value
// the VST 3 gets; where it does not, the difference is that of the float
// port's rounding alone, and it is reported.

#include <cmath>
#include <cstdio>

#include "params/param_table.h"
#include "tests/lv2/lv2_host.h"
#include "tests/processor/processor_host.h"

namespace plomir::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

using Planes = std::vector<std::vector<float>>;

// Values set at a block: normalized, for every editable parameter but Material
// Preset; a material index >= 0 is picked first.
struct Change {
  size_t block;
  int32_t material;
  std::vector<std::pair<uint32_t, double>> values;
};

std::vector<std::pair<uint32_t, double>> materialValues(int32_t k, double mix, double output) {
  std::vector<std::pair<uint32_t, double>> v;
  for (uint32_t id = 0; id < kEditableParamCount; ++id) {
    if (id == kParamMaterialPreset) continue;
    const double x = id == kParamMix ? mix : id == kParamOutput ? output : kMaterialPresets[k].values[id];
    v.emplace_back(id, x);
  }
  return v;
}

// The normalized value a port set from x holds after the float rounding.
double throughPort(uint32_t id, double x) {
  return lv2PortToNormalized(id, static_cast<float>(lv2NormalizedToPort(id, x)));
}

class Lv2Vst3Compare : public ProcessorHost {
 protected:
  static constexpr uint32_t kBlock = 512;

  Planes runLv2(int32_t channels, const Planes& in, const std::vector<Change>& changes, StateStore* saved = nullptr) {
    Lv2Library lib;
    UridMap map;
    Lv2Instance p(lib.find(channels == 2 ? kLv2StereoUri : kLv2MonoUri), map, channels);
    EXPECT_NE(p.handle(), nullptr);
    p.activate();
    Planes out(static_cast<size_t>(channels), std::vector<float>(in[0].size()));
    const size_t blocks = in[0].size() / kBlock;
    for (size_t b = 0; b < blocks; ++b) {
      for (const Change& c : changes) {
        if (c.block != b) continue;
        if (c.material >= 0) {
          StateStore pick;
          pick.properties[map(kLv2MaterialUri)] = {{uint8_t(c.material), 0, 0, 0}, map(LV2_ATOM__Int), 0};
          EXPECT_EQ(p.restore(pick), LV2_STATE_SUCCESS);
        }
        for (auto [id, x] : c.values) p.control(id) = static_cast<float>(lv2NormalizedToPort(id, x));
      }
      Planes blockIn(static_cast<size_t>(channels)), blockOut;
      for (int32_t ch = 0; ch < channels; ++ch)
        blockIn[ch].assign(in[ch].begin() + b * kBlock, in[ch].begin() + (b + 1) * kBlock);
      p.process(blockIn, blockOut, kBlock);
      for (int32_t ch = 0; ch < channels; ++ch) std::copy(blockOut[ch].begin(), blockOut[ch].end(), out[ch].begin() + b * kBlock);
    }
    if (saved) {
      EXPECT_EQ(p.save(*saved), LV2_STATE_SUCCESS);
    }
    return out;
  }

  // exact: the VST 3 gets what the LV2 ports map to, else the values as given.
  Planes runVst3(int32_t channels, const Planes& in, const std::vector<Change>& changes, bool exact) {
    start(kSample32, channels == 2 ? SpeakerArr::kStereo : SpeakerArr::kMono, kBlock);
    Planes out(static_cast<size_t>(channels), std::vector<float>(in[0].size()));
    const size_t blocks = in[0].size() / kBlock;
    for (size_t b = 0; b < blocks; ++b) {
      ParamChanges params;
      for (const Change& c : changes) {
        if (c.block != b) continue;
        if (c.material >= 0) params.add(kParamMaterialPreset, {{0, c.material / 7.0}});
        for (auto [id, x] : c.values) params.add(id, {{0, exact ? throughPort(id, x) : x}});
      }
      AudioBlock<float> block(kBlock, channels, channels);
      for (int32_t ch = 0; ch < channels; ++ch)
        std::copy(in[ch].begin() + b * kBlock, in[ch].begin() + (b + 1) * kBlock, block.in[ch].begin());
      block.data.inputParameterChanges = &params;
      EXPECT_EQ(audio->process(block.data), kResultOk);
      for (int32_t ch = 0; ch < channels; ++ch) std::copy(block.out[ch].begin(), block.out[ch].end(), out[ch].begin() + b * kBlock);
    }
    return out;
  }

  static double maxDifference(const Planes& a, const Planes& b) {
    double d = 0.0;
    for (size_t ch = 0; ch < a.size(); ++ch)
      for (size_t i = 0; i < a[ch].size(); ++i) d = std::max(d, std::fabs(double(a[ch][i]) - double(b[ch][i])));
    return d;
  }
  static double peak(const Planes& a) { return maxDifference(a, Planes(a.size(), std::vector<float>(a[0].size(), 0.0f))); }
};

// The LV2 instance applies every port on its first block; the VST 3 gets the
// same values at frame 0 of its first block.
std::vector<Change> scenario(int32_t material, bool pick) {
  std::vector<Change> changes;
  changes.push_back({0, -1, materialValues(0, 0.62, 0.75)});
  auto second = materialValues(material, 0.8, 0.7);
  second.emplace_back(kParamHoldShape, 1.0);
  changes.push_back({40, pick ? material : -1, second});
  changes.push_back({60, -1, {{kParamBypass, 1.0}}});
  changes.push_back({80, -1, {{kParamBypass, 0.0}, {kParamRepairNow, 1.0}}});
  changes.push_back({81, -1, {{kParamRepairNow, 0.0}, {kParamBend, 0.1}, {kParamMix, 1.0}}});
  return changes;
}

TEST_F(Lv2Vst3Compare, BitIdenticalWherePortsMapToTheSameValues) {
  for (int32_t channels : {2, 1}) {
    const Planes in = testSignal(channels, 100 * kBlock);
    for (int32_t k : {0, 3, 7}) {
      for (bool pick : {false, true}) {
        const auto changes = scenario(k, pick);
        StateStore saved;
        const Planes lv2 = runLv2(channels, in, changes, &saved);
        const Planes vst3 = runVst3(channels, in, changes, true);
        ASSERT_GT(peak(lv2), 0.01);
        EXPECT_EQ(maxDifference(lv2, vst3), 0.0) << channels << " channels, material " << k << (pick ? " picked" : "");
        // The state each saves holds the same bytes.
        MemoryStream stream;
        ASSERT_EQ(component->getState(&stream), kResultOk);
        ASSERT_EQ(saved.properties.size(), 1u);
        EXPECT_EQ(saved.properties.begin()->second.bytes, stream.bytes);
        TearDown();
        SetUp();
      }
    }
  }
}

// Against the values themselves: which of the materials' values survive the
// float port exactly, and how far the sound moves where one does not.
TEST_F(Lv2Vst3Compare, WithinThePortRoundingElsewhere) {
  int exact = 0, total = 0;
  for (int32_t k = 0; k < kPresetCount; ++k) {
    for (auto [id, x] : materialValues(k, 0.62, 0.75)) {
      ++total;
      exact += throughPort(id, x) == snapParamValue(id, x) ? 1 : 0;
    }
  }
  std::printf("material values kept exactly by a float port: %d of %d\n", exact, total);
  const Planes in = testSignal(2, 100 * kBlock);
  for (int32_t k = 0; k < kPresetCount; ++k) {
    const auto changes = scenario(k, true);
    const Planes lv2 = runLv2(2, in, changes);
    const Planes vst3 = runVst3(2, in, changes, false);
    const double d = maxDifference(lv2, vst3);
    std::printf("%-15s largest output difference %.3g (peak %.3g)\n", kMaterialPresets[k].name, d, peak(vst3));
    EXPECT_LT(d, 1e-3 * peak(vst3)) << kMaterialPresets[k].name;
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace plomir::test

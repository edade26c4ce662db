// A host session through PLOMIR.clap: the audio thread processes blocks with
// automation, modulation and material picks while the main thread saves and
// loads states, loads presets, reads values and texts and serves the plug-in's
// callbacks. Short by default, shorter in sanitizer builds; CI runs it under
// ThreadSanitizer. PLOMIR_SOAK_SECONDS makes it as long as wanted.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "params/param_table.h"
#include "params/state_chunk.h"
#include "tests/clap/clap_host.h"

#ifndef PLOMIR_SOAK_DEFAULT_SECONDS
#define PLOMIR_SOAK_DEFAULT_SECONDS 2
#endif

namespace plomir::test {
namespace {

class ClapSoakTest : public ClapInstance {};

double soakSeconds() {
  const char* s = std::getenv("PLOMIR_SOAK_SECONDS");
  return s ? std::atof(s) : PLOMIR_SOAK_DEFAULT_SECONDS;
}

std::atomic<long> hostCalls{0};

TEST_F(ClapSoakTest, MainThreadCallsWhileTheAudioThreadProcesses) {
  // The host answers from both threads here, so it only counts.
  host.host.requestCallback = [](const clap::Host*) { hostCalls.fetch_add(1); };
  host.params.rescan = [](const clap::Host*, uint32_t) { hostCalls.fetch_add(1); };
  host.presetLoad.loaded = [](const clap::Host*, uint32_t, const char*, const char*) { hostCalls.fetch_add(1); };
  activate(48000.0, 256);
  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0};
  std::atomic<long> errors{0};
  std::thread audio([&] {
    uint64_t s = 1;
    ClapBlock<float> b(256);
    while (!stop.load()) {
      s = s * 6364136223846793005ull + 1442695040888963407ull;
      b.events.events.clear();
      b.outEvents.events.clear();
      const uint32_t id = static_cast<uint32_t>((s >> 33) % 20);
      const double v = double((s >> 40) % 1000) / 1000.0;
      b.events.events.push_back(valueEvent(static_cast<uint32_t>((s >> 20) % 256), id,
                                           kParamTable[id].stepCount ? double((s >> 45) % 2) : v));
      if (kParamTable[id].stepCount == 0) b.events.events.push_back(valueEvent(200, id, v - 0.5, clap::kEventParamMod));
      if ((s >> 50) % 16 == 0) b.events.events.push_back(valueEvent(250, kParamMaterialPreset, double((s >> 52) % 8)));
      for (uint32_t i = 0; i < 256; ++i) b.in[0][i] = b.in[1][i] = float(((i * 13 + s) % 97) / 97.0 - 0.5);
      if (plugin->process(plugin, &b.process) != clap::kProcessContinue) errors.fetch_add(1);
      blocks.fetch_add(1);
    }
  });
  const auto* load = pluginExtension<clap::PluginPresetLoad>(plugin, clap::kExtPresetLoad);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(soakSeconds());
  int k = 0;
  while (std::chrono::steady_clock::now() < end) {
    std::vector<uint8_t> chunk = saved();
    if (chunk.size() != kStateChunkSize) errors.fetch_add(1);
    StateValues v{};
    if (!decodeStateChunk(chunk.data(), chunk.size(), v)) errors.fetch_add(1);
    InStream in(chunk);
    if (!state->load(plugin, &in.stream)) errors.fetch_add(1);
    if (k % 7 == 0 && !load->fromLocation(plugin, clap::kPresetLocationPlugin, nullptr, std::to_string(k % 8).c_str()))
      errors.fetch_add(1);
    for (uint32_t id = 0; id < 22; ++id) {
      const double x = value(id);
      text(id, x);
    }
    plugin->onMainThread(plugin);
    ++k;
  }
  stop.store(true);
  audio.join();
  EXPECT_EQ(errors.load(), 0);
  EXPECT_GT(blocks.load(), 10);
  EXPECT_GT(hostCalls.load(), 0);
  std::printf("[ soak ] %ld blocks, %d rounds of main-thread calls, %ld host calls\n", blocks.load(), k,
              hostCalls.load());
}

}  // namespace
}  // namespace plomir::test

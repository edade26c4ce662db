#include "clap/clap_state.h"

#include "clap/clap_plugin.h"
#include "params/param_table.h"
#include "params/state_chunk.h"

namespace plomir {

namespace {

bool PLOMIR_CLAP_CALL save(const clap::Plugin* plugin, const clap::OutputStream* stream) {
  ClapPlugin* p = clapPluginOf(plugin);
  if (!p || !stream || !stream->write || !onMainThread(*p)) return false;
  StateValues values;
  copyEditedState(*p, values);
  uint8_t bytes[kStateChunkSize];
  encodeStateChunk(values, bytes);
  uint64_t done = 0;
  while (done < kStateChunkSize) {
    const uint64_t asked = kStateChunkSize - done;
    const int64_t n = stream->write(stream, bytes + done, asked);
    // -1 is an error; a write that moves nothing, or claims more than it was
    // given, can never be trusted to finish.
    if (n <= 0 || static_cast<uint64_t>(n) > asked) return false;
    done += static_cast<uint64_t>(n);
  }
  return true;
}

bool PLOMIR_CLAP_CALL load(const clap::Plugin* plugin, const clap::InputStream* stream) {
  ClapPlugin* p = clapPluginOf(plugin);
  if (!p || !stream || !stream->read || !onMainThread(*p)) return false;
  uint8_t bytes[kStateChunkSize] = {};
  uint64_t done = 0;
  while (done < kStateChunkSize) {
    const uint64_t asked = kStateChunkSize - done;
    const int64_t n = stream->read(stream, bytes + done, asked);
    // 0 is the end of the stream before the chunk's end, -1 an error.
    if (n <= 0 || static_cast<uint64_t>(n) > asked) return false;
    done += static_cast<uint64_t>(n);
  }
  // A chunk that is refused leaves the editor's edits as they were; one that
  // is taken replaces what they set.
  StateValues decoded;
  if (!decodeStateChunk(bytes, kStateChunkSize, decoded)) return false;
  editsGiveWayToLoad(p->edits);
  if (!loadStateBytes(p->core, bytes, kStateChunkSize)) return false;
  // The loaded values are the host's own: what it reads back until the next
  // block hands them to the modulated parameters.
  const uint32_t mask = p->shownMask.load();
  for (uint32_t id = 0; id < kEditableParamCount; ++id)
    if ((mask >> id) & 1u) storeStateValue(p->shownValues[id], loadStateValue(p->core.currentValues.values[id]));
  return true;
}

}  // namespace

const clap::PluginState kClapState = {save, load};

}  // namespace plomir

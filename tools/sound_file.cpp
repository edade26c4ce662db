#include "tools/sound_file.h"

namespace plomir::tool {

int outputFormat(const SF_INFO& in) {
    const int subtype = in.format & SF_FORMAT_SUBMASK;
    SF_INFO probe{};
    probe.samplerate = in.samplerate;
    probe.channels = in.channels;
    probe.format = SF_FORMAT_WAV | subtype;
    if (sf_format_check(&probe)) return probe.format;
    return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
}

}  // namespace plomir::tool

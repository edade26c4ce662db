#pragma once

#include <sndfile.h>

namespace plomir::tool {

struct InputFile {
    SNDFILE* file = nullptr;
    SF_INFO info{};
    ~InputFile() {
        if (file) sf_close(file);
    }
};

struct OutputFile {
    SNDFILE* file = nullptr;
    ~OutputFile() {
        if (file) sf_close(file);
    }
};

// The WAV format closest to the input's: its sample format where WAV has it, else float.
int outputFormat(const SF_INFO& in);

}  // namespace plomir::tool

#pragma once

#include <sndfile.h>

#include <string>

#include "tools/safe_output.h"

namespace plomir::tool {

// A sound file read from the start, a block of interleaved frames at a time.
struct InputFile {
    SNDFILE* file = nullptr;
    SF_INFO info{};
    std::string path;
    long long position = 0;

    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() {
        if (file) sf_close(file);
    }

    bool open(const std::string& name, std::string& error);
    // got is 0 at the end. A file that cannot be read on, or that ends before
    // the length its header gives, is an error.
    bool read(double* interleaved, long long frames, long long& got, std::string& error);
};

// A sound file that appears at its place only once finish has written all of
// it; until then, and after any failure, the file there is left as it was.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() {
        if (file_) sf_close(file_);
    }

    bool open(const std::string& path, SF_INFO& info, std::string& error);
    bool write(const double* interleaved, long long frames, std::string& error);
    bool finish(std::string& error);

private:
    SafeOutput target_;  // declared first so the sound file is closed before its target goes
    SNDFILE* file_ = nullptr;
};

// The WAV format closest to the input's: its sample format where WAV has it, else float.
int outputFormat(const SF_INFO& in);

}  // namespace plomir::tool

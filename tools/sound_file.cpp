/*
 * Reads sound files through libsndfile and writes them through it into a SafeOutput. InputFile
 * counts the frames delivered, to tell a normal end from a file that stops early. OutputFile hands
 * libsndfile callbacks that act on target_, so finish must close the sound file before it commits
 * the target.
 */
#include "tools/sound_file.h"

namespace plomir::tool {

namespace {

SafeOutput& target(void* user) { return *static_cast<SafeOutput*>(user); }

sf_count_t lengthOf(void* user) { return target(user).length(); }
sf_count_t seekTo(sf_count_t offset, int whence, void* user) { return target(user).seek(offset, whence); }
sf_count_t readFrom(void* data, sf_count_t count, void* user) {
    return target(user).read(data, static_cast<std::size_t>(count));
}
// libsndfile takes a count below the one requested as failure, so a partial write counts as 0; the
// reason stays in the SafeOutput.
sf_count_t writeTo(const void* data, sf_count_t count, void* user) {
    return target(user).write(data, static_cast<std::size_t>(count)) ? count : 0;
}
sf_count_t tellOf(void* user) { return target(user).tell(); }

SF_VIRTUAL_IO kSafeOutputIo = {lengthOf, seekTo, readFrom, writeTo, tellOf};

}  // namespace

bool InputFile::open(const std::string& name, std::string& error) {
    path = name;
    position = 0;
    file = sf_open(name.c_str(), SFM_READ, &info);
    if (!file) {
        error = "cannot read " + name + ": " + sf_strerror(nullptr);
        return false;
    }
    return true;
}

bool InputFile::read(double* interleaved, long long frames, long long& got, std::string& error) {
    got = sf_readf_double(file, interleaved, frames);
    if (got < 0) got = 0;
    // Added before the error check, so the message includes frames delivered by the failing call.
    position += got;
    if (sf_error(file) != SF_ERR_NO_ERROR) {
        error = "cannot read " + path + " after frame " + std::to_string(position) + ": " + sf_strerror(file);
        return false;
    }
    // A short block is normal only at the end: 1000 frames read by 512 give 512, then 488, then 0.
    // Stopping at 900 is an error.
    if (got < frames && position < info.frames) {
        error = "cannot read " + path + ": it ended after " + std::to_string(position) + " of its " +
                std::to_string(info.frames) + " frames";
        return false;
    }
    return true;
}

bool OutputFile::open(const std::string& path, SF_INFO& info, std::string& error) {
    if (!target_.open(path, error)) return false;
    // libsndfile keeps the address of target_, so this object must stay where it is while file_ is
    // open.
    file_ = sf_open_virtual(&kSafeOutputIo, SFM_WRITE, &info, &target_);
    if (!file_) {
        error = target_.failed() ? target_.failure() : "cannot write " + path + ": " + sf_strerror(nullptr);
        target_.discard();
        return false;
    }
    // Makes samples beyond full scale clip in integer formats instead of wrapping round.
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return true;
}

bool OutputFile::write(const double* interleaved, long long frames, std::string& error) {
    if (sf_writef_double(file_, interleaved, frames) == frames) return true;
    error = target_.failed() ? target_.failure() : "cannot write " + target_.path() + ": " + sf_strerror(file_);
    return false;
}

bool OutputFile::finish(std::string& error) {
    // Closing can still write through target_, as the header needs the final length.
    const int closed = sf_close(file_);
    file_ = nullptr;
    // If the target itself failed, commit below reports that reason and cleans up.
    if (closed != SF_ERR_NO_ERROR && !target_.failed()) {
        error = "cannot write " + target_.path() + ": " + sf_error_number(closed);
        target_.discard();
        return false;
    }
    return target_.commit(error);
}

int outputFormat(const SF_INFO& in) {
    const int subtype = in.format & SF_FORMAT_SUBMASK;
    SF_INFO probe{};
    probe.samplerate = in.samplerate;
    probe.channels = in.channels;
    // 24-bit PCM stays 24-bit, while signed 8-bit, which WAV lacks, falls through to float.
    probe.format = SF_FORMAT_WAV | subtype;
    if (sf_format_check(&probe)) return probe.format;
    return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
}

}  // namespace plomir::tool

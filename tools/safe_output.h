#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace plomir::tool {

// Why output may not be written at all, checked before anything is opened
// for writing: it is one of the inputs (by name, through a symbolic link or as
// a hard link of it) or a folder. Empty when the output may go ahead.
std::string outputConflict(const std::string& output, const std::vector<std::string>& inputs);

// An output file that is written under a temporary name in its own folder and
// renamed into place by commit, so the file at that place is always either
// what it was before or the complete new output. An output that is dropped
// before commit, or a SIGINT, SIGTERM or SIGHUP that arrives meanwhile,
// removes the temporary file. Devices and pipes are written directly: they
// hold no file of the user's to keep.
class SafeOutput {
public:
    SafeOutput() = default;
    SafeOutput(const SafeOutput&) = delete;
    SafeOutput& operator=(const SafeOutput&) = delete;
    ~SafeOutput() { discard(); }

    // On failure error names the file and the reason, and nothing was created.
    bool open(const std::string& path, std::string& error);

    // POSIX-like calls on the temporary file. A failure is remembered: failed()
    // turns true and failure() gives the first reason.
    bool write(const void* data, std::size_t size);
    long long read(void* data, std::size_t size);
    long long seek(long long offset, int whence);
    long long tell();
    long long length();

    // Flushes the file to the disk and renames it into place. On failure the
    // temporary file is removed and the file at the place is left as it was.
    bool commit(std::string& error);
    void discard();

    bool failed() const { return errorNumber_ != 0; }
    std::string failure() const;
    const std::string& path() const { return path_; }

private:
    bool fail(int errorNumber);

    int fd_ = -1;
    int slot_ = -1;
    bool direct_ = false;
    int errorNumber_ = 0;
    std::string path_;         // as the user named it
    std::string destination_;  // the file renamed over: path_ with its symbolic links followed
    std::string temporary_;
};

}  // namespace plomir::tool

/*
 * Gives each output a temporary file beside its destination and moves it into place only on
 * commit. open resolves the destination, creates the temporary file and enters it in gSlots, the
 * table that lets onSignal delete it if the process is told to stop. write, read and seek store
 * the first errno in errorNumber_, and commit and failure report it. commit syncs, closes and
 * renames, in that order; discard undoes whatever open left behind. SignalsHeld keeps the handler
 * out while a slot and the disk are changed together.
 */
#include "tools/safe_output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace plomir::tool {

namespace {

// Temporary files a signal must remove, kept in plain memory so the handler
// reaches them with async-signal-safe calls only.
struct TemporarySlot {
    // takeSlot sets this last, once both paths are in place, so the handler does not act on a
    // half-written slot.
    volatile sig_atomic_t used;
    char temporary[PATH_MAX];
    char output[PATH_MAX];
};

// Bounds how many temporary files can exist at once; with all slots in use takeSlot returns -1 and
// open fails.
constexpr int kSlotCount = 16;
TemporarySlot gSlots[kSlotCount];

// Runs inside the signal handler, so it counts the length itself and uses nothing but write, with
// no stdio and no allocation.
void say(const char* text) {
    std::size_t n = 0;
    while (text[n] != 0) ++n;
    while (n > 0) {
        const ssize_t put = ::write(2, text, n);
        // A failing standard error ends the message, since the handler must still go on to the
        // other slots and exit.
        if (put <= 0) return;
        text += put;
        n -= static_cast<std::size_t>(put);
    }
}

void onSignal(int signo) {
    const char* what = signo == SIGINT ? "interrupted" : signo == SIGTERM ? "terminated" : "hung up";
    for (TemporarySlot& slot : gSlots) {
        if (!slot.used) continue;
        ::unlink(slot.temporary);
        say("plomir: ");
        say(what);
        say(" before ");
        say(slot.output);
        say(" was complete; it is left as it was\n");
    }
    // _exit skips destructors and stdio flushing, which a handler must not run. The status follows
    // the shell's convention: SIGINT is 2, so it gives 130.
    _exit(128 + signo);
}

void installSignalHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = onSignal;
    // Blocks other signals while the handler runs, so a second one cannot cut the clean-up short.
    sigfillset(&action.sa_mask);
    for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        // A signal the caller chose to ignore (nohup, a background job) stays ignored.
        if (sigaction(signo, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        sigaction(signo, &action, nullptr);
    }
    // A file size limit then fails the write with EFBIG instead of killing the
    // tool with the temporary file still there.
    signal(SIGXFSZ, SIG_IGN);
}

// Signals wait while a slot and the file system disagree.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int signo : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signo);
        sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    // Puts back the saved mask instead of unblocking the three signals, so one the caller had
    // blocked stays blocked.
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_;
};

// Returns the slot's index, or -1 when no slot is free or the temporary path does not fit. That
// path is refused, not cut, because a shortened one would make the handler unlink another name.
int takeSlot(const std::string& temporary, const std::string& output) {
    if (temporary.size() >= PATH_MAX) return -1;
    for (int k = 0; k < kSlotCount; ++k) {
        if (gSlots[k].used) continue;
        std::memcpy(gSlots[k].temporary, temporary.c_str(), temporary.size() + 1);
        // The output path serves only the message, so a long one is cut. With a PATH_MAX of 4096,
        // 5000 bytes become 4095 and the terminator.
        const std::size_t n = output.size() < PATH_MAX - 1 ? output.size() : PATH_MAX - 1;
        std::memcpy(gSlots[k].output, output.c_str(), n);
        gSlots[k].output[n] = 0;
        gSlots[k].used = 1;
        return k;
    }
    return -1;
}

// "a/b.wav" gives "a", "b.wav" gives "." and "/b.wav" gives "/".
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The absolute path a name stands for, whether or not the file exists yet:
// its folder's links resolved, and a dangling link of its own followed.
std::string resolvedPath(std::string path) {
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer)) return buffer;
    // The limit ends a loop of links; readlink fails on anything that is not a link, which is the
    // usual way out.
    for (int hops = 0; hops < 40; ++hops) {
        const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
        if (n < 0) break;
        buffer[n] = 0;
        // A relative link counts from the folder it lies in: "out/a" pointing to "b.wav" becomes
        // "out/b.wav".
        path = buffer[0] == '/' ? std::string(buffer) : folderOf(path) + "/" + buffer;
    }
    if (!realpath(folderOf(path).c_str(), buffer)) return path;
    const std::string folder = buffer;
    return (folder == "/" ? folder : folder + "/") + nameOf(path);
}

}  // namespace

std::string outputConflict(const std::string& output, const std::vector<std::string>& inputs) {
    struct stat out {};
    const bool exists = stat(output.c_str(), &out) == 0;
    if (exists && S_ISDIR(out.st_mode)) return "cannot write " + output + ": it is a folder";
    for (const std::string& input : inputs) {
        struct stat in {};
        // Inode numbers are unique only within a device, so both must match. With no output file
        // yet there is no inode, and resolved paths are compared instead.
        const bool same = exists ? stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino
                                 : resolvedPath(output) == resolvedPath(input);
        if (!same) continue;
        if (output == input) return "will not write " + output + " over itself: it is the input; choose another output";
        return "will not write " + output + ": it is the same file as the input " + input +
               ", which would be lost; choose another output";
    }
    return {};
}

bool SafeOutput::open(const std::string& path, std::string& error) {
    discard();
    installSignalHandlers();
    path_ = path;
    errorNumber_ = 0;
    direct_ = false;
    destination_ = path;
    // Writing through a link replaces the file it leads to, not the link.
    struct stat info {};
    char resolved[PATH_MAX];
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && realpath(path.c_str(), resolved))
        destination_ = resolved;

    mode_t mode = 0;
    if (stat(destination_.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            error = "cannot write " + path + ": it is a folder";
            return false;
        }
        // A device or pipe cannot be replaced by rename, so it is opened as it is. direct_ then
        // makes commit skip the sync and the rename.
        if (!S_ISREG(info.st_mode)) {
            fd_ = ::open(destination_.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd_ < 0) {
                error = "cannot write " + path + ": " + std::strerror(errno);
                return false;
            }
            direct_ = true;
            return true;
        }
        mode = info.st_mode & 07777;
    } else {
        // The mask can only be read by setting it, hence the second call to restore it. A mask of
        // 022 gives a new file mode 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }

    const std::string name = nameOf(destination_);
    // Staying in the destination's folder keeps the rename within one file system. The dot and
    // suffix add 15 characters, so a name over 200 is dropped to stay within the usual limit of
    // 255.
    std::string pattern = folderOf(destination_) + "/." + (name.size() > 200 ? "" : name) + ".plomir-XXXXXX";
    int openError = 0;
    {
        // A signal between creating the file and filling its slot would leave the file behind.
        SignalsHeld held;
        fd_ = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ < 0) {
            openError = errno;
        } else {
            slot_ = takeSlot(pattern, path);
            if (slot_ < 0) {
                ::close(fd_);
                ::unlink(pattern.c_str());
                fd_ = -1;
                openError = ENAMETOOLONG;
            }
        }
    }
    if (fd_ < 0) {
        error = "cannot write " + path + ": " + std::strerror(openError);
        return false;
    }
    temporary_ = pattern;
    // mkostemp creates the file for its owner only, so the replaced file's mode, or the default
    // one, is set here.
    fchmod(fd_, mode);
    return true;
}

// Later errors are often consequences of the first, so the first is kept. Zero becomes EIO,
// because errorNumber_ must be nonzero for failed() to hold.
bool SafeOutput::fail(int errorNumber) {
    if (errorNumber_ == 0) errorNumber_ = errorNumber != 0 ? errorNumber : EIO;
    return false;
}

std::string SafeOutput::failure() const {
    return "cannot write " + path_ + ": " + std::strerror(errorNumber_ != 0 ? errorNumber_ : EIO);
}

bool SafeOutput::write(const void* data, std::size_t size) {
    // Nothing more is written after a failure, so no data can follow a gap.
    if (fd_ < 0 || failed()) return false;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(fd_, bytes, size);
        if (put < 0 && errno == EINTR) continue;
        // A write that accepts no bytes sets no errno, so it is reported as a full disk; without
        // this the loop could spin.
        if (put <= 0) return fail(put < 0 ? errno : ENOSPC);
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

long long SafeOutput::read(void* data, std::size_t size) {
    if (fd_ < 0) return -1;
    ssize_t got;
    do got = ::read(fd_, data, size);
    while (got < 0 && errno == EINTR);
    if (got < 0) fail(errno);
    return got;
}

long long SafeOutput::seek(long long offset, int whence) {
    if (fd_ < 0) return -1;
    const off_t at = lseek(fd_, static_cast<off_t>(offset), whence);
    if (at < 0) fail(errno);
    return at;
}

long long SafeOutput::tell() { return fd_ < 0 ? -1 : lseek(fd_, 0, SEEK_CUR); }

long long SafeOutput::length() {
    struct stat info {};
    return fd_ >= 0 && fstat(fd_, &info) == 0 ? info.st_size : -1;
}

bool SafeOutput::commit(std::string& error) {
    if (fd_ < 0) {
        error = "cannot write " + path_ + ": it was not opened";
        return false;
    }
    // The data reaches the disk before the rename, so a crash cannot leave the final name on
    // unwritten contents.
    if (!failed() && !direct_ && fsync(fd_) != 0) fail(errno);
    if (::close(fd_) != 0) fail(errno);
    fd_ = -1;
    if (!failed() && !direct_) {
        // The rename and the freeing of the slot must look like one step, or the handler could
        // report a finished output as incomplete.
        SignalsHeld held;
        if (rename(temporary_.c_str(), destination_.c_str()) == 0) {
            gSlots[slot_].used = 0;
            slot_ = -1;
            temporary_.clear();
        } else {
            fail(errno);
        }
    }
    if (failed()) {
        error = failure();
        discard();
        return false;
    }
    return true;
}

// Does nothing after a successful commit, which leaves fd_ at -1 and temporary_ empty, so the
// destructor and open can call it in any state.
void SafeOutput::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (temporary_.empty()) return;
    SignalsHeld held;
    ::unlink(temporary_.c_str());
    if (slot_ >= 0) gSlots[slot_].used = 0;
    slot_ = -1;
    temporary_.clear();
}

}  // namespace plomir::tool

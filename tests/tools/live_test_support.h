#pragma once

// Processes and a JACK server of a test's own, for the tests of plomir live.

#include <jack/jack.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace plomir::test {

using Clock = std::chrono::steady_clock;

inline std::string testPath(const std::string& name) { return std::string(PLOMIR_TEST_DIR) + "/live-" + name; }

inline std::string readText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A child process with its output in a log file.
inline pid_t spawn(const std::vector<std::string>& arguments, const std::string& log) {
    // A log left by an earlier run must not be read as this one's.
    std::remove(log.c_str());
    const pid_t pid = fork();
    if (pid == 0) {
        std::FILE* out = std::freopen(log.c_str(), "w", stdout);
        if (out) dup2(fileno(out), 2);
        std::vector<char*> argv;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// The exit status, -1 when the process has not ended within seconds, or
// 128 + the signal that ended it.
inline int waitFor(pid_t pid, double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (Clock::now() > until) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

inline bool waitUntil(const std::function<bool()>& done, double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A JACK server of this test's own: the dummy driver under a name no other
// server on the machine uses, at 48 kHz with a 256-frame period.
class Server {
public:
    bool start(const std::string& tag) {
        // JACK keeps at most eight servers of a user in its registry, and
        // reclaims the entry of a killed one only when a server of the same
        // name starts: a name per test and build folder, the same in every run.
        const size_t folder = std::hash<std::string>{}(PLOMIR_TEST_DIR) % 100000;
        tag_ = tag;
        killed_ = false;
        name_ = "plomir-test-" + std::to_string(folder) + "-" + tag;
        setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
        pid_ = spawn({"jackd", "-n", name_, "-d", "dummy", "-r", "48000", "-p", "256"},
                     testPath(tag + "-jackd.log"));
        const bool answered = waitUntil(
            [] {
                jack_status_t status{};
                jack_client_t* probe = jack_client_open("probe", JackNoStartServer, &status);
                if (probe) jack_client_close(probe);
                return probe != nullptr;
            },
            10.0);
        // The server may still be tearing the probe down; a client arriving
        // meanwhile can be refused.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return answered;
    }
    // Ends the server as a crash would: no chance to say goodbye.
    void kill() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        if (pid_ > 0) waitFor(pid_, 10.0);
        pid_ = -1;
        killed_ = true;
    }
    ~Server() {
        stop();
        // A killed server's entry stays in the registry until a server of its
        // name starts; one started and stopped here frees it for the next test.
        if (killed_ && start(tag_)) stop();
    }

private:
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        if (waitFor(pid_, 10.0) < 0) {
            ::kill(pid_, SIGKILL);
            waitFor(pid_, 10.0);
        }
        pid_ = -1;
    }

    std::string tag_;
    std::string name_;
    pid_t pid_ = -1;
    bool killed_ = false;
};

}  // namespace plomir::test

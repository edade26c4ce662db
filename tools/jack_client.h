#pragma once

#include <jack/jack.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace plomir::tool {

class LiveEngine;

// What the server told the client between two turns of the main loop.
struct JackNews {
    std::atomic<uint32_t> blockSize{0};   // a new period, 0 when unchanged
    std::atomic<uint32_t> sampleRate{0};  // a new rate, 0 when unchanged
    std::atomic<uint32_t> xruns{0};       // counted since the client was opened
    std::atomic<bool> serverGone{false};
    int wakeFd = -1;                      // written to when any of the above changes
};

// The JACK side of plomir live: a client with two input and two output
// ports whose process callback runs the engine. The callbacks other than
// process only note what happened in news; the main loop acts on it.
class JackClient {
public:
    JackClient() = default;
    JackClient(const JackClient&) = delete;
    JackClient& operator=(const JackClient&) = delete;
    ~JackClient() { close(); }

    // Opens the client without starting a server and registers in_1, in_2,
    // out_1 and out_2. On failure error says why and how to start a server.
    bool open(const std::string& name, JackNews& news, std::string& error);
    // The ports of this client as the server names them ("PLOMIR:in_1").
    std::string portName(bool input, int channel) const;
    std::string name() const;
    uint32_t sampleRate() const;
    uint32_t blockSize() const;

    // Every named port must exist before anything is connected.
    bool checkPorts(const std::vector<std::string>& names, std::string& error) const;
    // Starts the process callback on engine.
    bool activate(LiveEngine& engine, std::string& error);
    // Connects sources to in_1, in_2 and out_1, out_2 to destinations, or
    // without either the first physical ones; said gets one line per connection.
    bool connect(const std::vector<std::string>& sources, const std::vector<std::string>& destinations,
                 std::vector<std::string>& said, std::string& error);
    // Deactivates (the process callback has returned for good) and closes.
    void close();
    // Asks the server for another period, as a patchbay would.
    bool requestBlockSize(uint32_t frames);

private:
    static int onProcess(jack_nframes_t frames, void* self);
    static int onBlockSize(jack_nframes_t frames, void* self);
    static int onSampleRate(jack_nframes_t rate, void* self);
    static int onXrun(void* self);
    static void onShutdown(void* self);
    void wake();

    jack_client_t* client_ = nullptr;
    jack_port_t* in_[2] = {};
    jack_port_t* out_[2] = {};
    LiveEngine* engine_ = nullptr;
    JackNews* news_ = nullptr;
    bool active_ = false;
};

}  // namespace plomir::tool

/*
 * Attaches a LiveEngine to a running JACK server as a client with two inputs and two outputs. The
 * calls go in order: open() registers the client, ports and callbacks, activate() hands over the
 * engine and starts the audio, and connect() follows, since JACK links the ports of active clients
 * only. The callbacks pass events on through the shared JackNews and, except for xruns, write a
 * byte to wake whoever waits on it. close() may be called at any stage.
 */
#include "tools/jack_client.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tools/live_engine.h"

namespace plomir::tool {

namespace {

// The library's own complaints (a missing server socket, a refused
// connection) would repeat what the tool says in its own words.
void quiet(const char*) {}

std::string serverName() {
    // Returned with its leading space, so the message reads well both ways: "no JACK server
    // "studio" is running" with a name set, and no double gap without one.
    const char* named = std::getenv("JACK_DEFAULT_SERVER");
    return named && *named ? std::string(" \"") + named + "\"" : std::string();
}

}  // namespace

bool JackClient::open(const std::string& name, JackNews& news, std::string& error) {
    // Comes before news_ is replaced, because close() reads serverGone from the news that the
    // earlier client reported to.
    close();
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    news_ = &news;
    jack_status_t status{};
    // With JackNoStartServer a missing server is an error for the user to see; the library does
    // not launch one by itself.
    client_ = jack_client_open(name.c_str(), JackNoStartServer, &status);
    // A server still busy with a client that just left can fail the request
    // once; a second one a moment later finds it ready.
    for (int retry = 0; !client_ && retry < 3 && (status & JackServerError) && !(status & JackServerFailed); ++retry) {
        ::usleep(200000);
        client_ = jack_client_open(name.c_str(), JackNoStartServer, &status);
    }
    if (!client_) {
        if (status & JackServerFailed)
            error = "no JACK server" + serverName() +
                    " is running. Start one, e.g. \"jackd -d dummy\" (no sound card) or \"jackd -d alsa\", "
                    "or run on a PipeWire desktop with pipewire-jack";
        else if (status & JackInvalidOption)
            error = "the JACK server refused the client name \"" + name + "\"";
        else {
            char code[16];
            std::snprintf(code, sizeof code, "0x%x", static_cast<unsigned>(status));
            error = std::string("the JACK server refused the client (status ") + code + ")";
        }
        return false;
    }
    for (int ch = 0; ch < 2; ++ch) {
        const std::string in = "in_" + std::to_string(ch + 1);
        const std::string out = "out_" + std::to_string(ch + 1);
        // Ports are named from 1 but stored from 0, so in_[0] is "in_1".
        in_[ch] = jack_port_register(client_, in.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        out_[ch] = jack_port_register(client_, out.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        if (!in_[ch] || !out_[ch]) {
            error = "the JACK server refused the client's ports";
            // Closing the client also removes the ports that were registered before the failure.
            close();
            return false;
        }
    }
    // Callbacks have to be in place before the client is activated. They receive this object's
    // address, so it must not move or be destroyed while the client is open.
    jack_set_process_callback(client_, onProcess, this);
    jack_set_buffer_size_callback(client_, onBlockSize, this);
    jack_set_sample_rate_callback(client_, onSampleRate, this);
    jack_set_xrun_callback(client_, onXrun, this);
    jack_on_shutdown(client_, onShutdown, this);
    return true;
}

std::string JackClient::portName(bool input, int channel) const {
    jack_port_t* port = input ? in_[channel] : out_[channel];
    return port ? jack_port_name(port) : std::string();
}

// Asks the server because JACK may change the requested name to keep it unique.
std::string JackClient::name() const { return client_ ? jack_get_client_name(client_) : std::string(); }
uint32_t JackClient::sampleRate() const { return client_ ? jack_get_sample_rate(client_) : 0; }
uint32_t JackClient::blockSize() const { return client_ ? jack_get_buffer_size(client_) : 0; }

// Needs an open client, and reports just the first name that is not found.
bool JackClient::checkPorts(const std::vector<std::string>& names, std::string& error) const {
    for (const std::string& port : names) {
        if (!jack_port_by_name(client_, port.c_str())) {
            error = "no JACK port named \"" + port + "\" (jack_lsp lists the server's ports)";
            return false;
        }
    }
    return true;
}

bool JackClient::activate(LiveEngine& engine, std::string& error) {
    // Stored before activation because onProcess() can run on the audio thread before
    // jack_activate() returns, and it uses engine_ without a test.
    engine_ = &engine;
    if (jack_activate(client_) != 0) {
        error = "the JACK server refused to activate the client";
        return false;
    }
    active_ = true;
    return true;
}

bool JackClient::connect(const std::vector<std::string>& sources, const std::vector<std::string>& destinations,
                         std::vector<std::string>& said, std::string& error) {
    auto link = [&](const std::string& from, const std::string& to) {
        const int result = jack_connect(client_, from.c_str(), to.c_str());
        // EEXIST means that the two ports are already connected, which is the wanted state, so it
        // counts as success.
        if (result != 0 && result != EEXIST) {
            error = "JACK refused to connect " + from + " to " + to;
            return false;
        }
        said.push_back("connected " + from + " -> " + to);
        return true;
    };
    // Without ports named, the first physical ones; a mono device feeds both sides.
    auto physical = [&](unsigned long flags) {
        std::vector<std::string> found;
        const char** ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | flags);
        for (int k = 0; ports && ports[k] && k < 2; ++k) found.push_back(ports[k]);
        // The names have been copied into found by now; the array itself belongs to the caller and
        // goes back through jack_free().
        if (ports) jack_free(ports);
        if (found.size() == 1) found.push_back(found[0]);
        return found;
    };
    // Directions are seen from the server: a capture device puts sound out into the graph, so its
    // ports are outputs, and playback ports are inputs.
    const std::vector<std::string> from = sources.empty() ? physical(JackPortIsOutput) : sources;
    const std::vector<std::string> to = destinations.empty() ? physical(JackPortIsInput) : destinations;
    if (sources.empty() && from.empty()) said.push_back("no physical capture ports: nothing connected to the inputs");
    if (destinations.empty() && to.empty()) said.push_back("no physical playback ports: nothing connected to the outputs");
    // Ports alternate between the two sides, so a third source joins the first on in_1. A single
    // source named by the user reaches in_1 alone. When a link fails, those made before it remain.
    for (size_t k = 0; k < from.size(); ++k)
        if (!link(from[k], portName(true, static_cast<int>(k % 2)))) return false;
    for (size_t k = 0; k < to.size(); ++k)
        if (!link(portName(false, static_cast<int>(k % 2)), to[k])) return false;
    return true;
}

bool JackClient::requestBlockSize(uint32_t frames) { return client_ && jack_set_buffer_size(client_, frames) == 0; }

void JackClient::close() {
    if (!client_) return;
    const bool gone = news_ && news_->serverGone.load();
    // A server that has gone away cannot take a deactivation any more, but the client still has to
    // be closed to free its memory.
    if (active_ && !gone) jack_deactivate(client_);
    active_ = false;
    jack_client_close(client_);
    // Makes a second close() return at the top, and lets the queries above answer with 0 or an
    // empty name.
    client_ = nullptr;
    in_[0] = in_[1] = out_[0] = out_[1] = nullptr;
}

// Runs on JACK's realtime thread, so nothing here may block or allocate. The port buffers are
// fetched in each cycle because JACK does not promise the same addresses for the next one.
int JackClient::onProcess(jack_nframes_t frames, void* self) {
    auto* c = static_cast<JackClient*>(self);
    const float* in[2];
    float* out[2];
    for (int ch = 0; ch < 2; ++ch) {
        in[ch] = static_cast<const float*>(jack_port_get_buffer(c->in_[ch], frames));
        out[ch] = static_cast<float*>(jack_port_get_buffer(c->out_[ch], frames));
    }
    c->engine_->process(in, out, static_cast<int32_t>(frames));
    return 0;
}

int JackClient::onBlockSize(jack_nframes_t frames, void* self) {
    auto* c = static_cast<JackClient*>(self);
    // The value is stored before wake(), so whoever the byte wakes finds it there.
    c->news_->blockSize.store(frames);
    c->wake();
    return 0;
}

int JackClient::onSampleRate(jack_nframes_t rate, void* self) {
    auto* c = static_cast<JackClient*>(self);
    c->news_->sampleRate.store(rate);
    c->wake();
    return 0;
}

int JackClient::onXrun(void* self) {
    auto* c = static_cast<JackClient*>(self);
    // Counted without a wake-up, so a burst of xruns does not cause a burst of writes.
    c->news_->xruns.fetch_add(1);
    return 0;
}

// Just notes the loss; the client must not be closed from inside its own callback, so that is left
// to close().
void JackClient::onShutdown(void* self) {
    auto* c = static_cast<JackClient*>(self);
    c->news_->serverGone.store(true);
    c->wake();
}

void JackClient::wake() {
    // A negative descriptor means that nobody wants to be woken.
    if (news_->wakeFd < 0) return;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(news_->wakeFd, &byte, 1);
}

}  // namespace plomir::tool

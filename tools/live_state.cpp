/*
 * Keeps the plug-in's state in one preset file between runs: restoreState feeds it to a session,
 * saveState writes the session back. A file that fails to load is renamed, so a later save to the
 * same path cannot replace it. Failures come back as text for the caller to print.
 */
#include "tools/live_state.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "tools/preset_state.h"
#include "tools/safe_output.h"
#include "tools/vst_preset_file.h"

namespace plomir::tool {

namespace {

// Makes the folders above file from the top down: "/a/b/c" makes /a, then /a/b, and leaves c
// alone. Starting at 1 skips the root's slash, which would give an empty name.
bool makeFolders(const std::string& file, std::string& error) {
    for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
        const std::string folder = file.substr(0, slash);
        if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
            error = folder + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

}  // namespace

std::string defaultStatePath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask. With HOME unset or empty too,
    // the path starts at the current folder.
    if (config && config[0] == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home && *home ? home : ".") + "/.config";
    }
    return folder + "/plomir/live.vstpreset";
}

bool restoreState(IPluginFactory3& factory, const std::string& path, Session& session, StateRestore& result,
                  std::string& message, std::string& error) {
    result = StateRestore::kNone;
    struct stat info{};
    // Only ENOENT counts as no state. Another failure, such as a folder that may not be searched,
    // goes on to the loader, which has to give the reason.
    if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) return true;

    PresetFile file;
    std::string reason;
    bool ok = loadPresetFile(factory, path, file, reason) &&
              applyPresetFile(file, path, *session.component, *session.controller, reason);
    // A preset without a Cont chunk is accepted. A refusal here comes after applyPresetFile has
    // worked on the session, which is why the caller needs a fresh one after kSetAside.
    if (ok && file.find("Cont")) {
        MemoryStream controllerState;
        controllerState.bytes = file.chunkBytes("Cont");
        if (session.controller->setState(&controllerState) != kResultOk) {
            reason = path + ": the controller refuses its Cont chunk";
            ok = false;
        }
    }
    if (ok) {
        result = StateRestore::kRestored;
        message = "restored the state saved in " + path;
        return true;
    }
    std::string aside = path + ".damaged-" + utcStamp();
    // The stamp counts whole seconds, so a second damaged file within one second gets "-2", the
    // next "-3".
    for (int n = 2; ::access(aside.c_str(), F_OK) == 0; ++n) aside = path + ".damaged-" + utcStamp() + "-" + std::to_string(n);
    if (::rename(path.c_str(), aside.c_str()) != 0) {
        error = reason + "; it cannot be set aside as " + aside + ": " + std::strerror(errno);
        return false;
    }
    result = StateRestore::kSetAside;
    message = reason + "; set aside as " + aside + ", starting from the defaults";
    return true;
}

bool saveState(IPluginFactory3& factory, const std::string& path, Session& session, std::string& error) {
    std::string classId, name, category;
    if (!processorClass(factory, classId, name, category, error)) return false;
    MemoryStream component;
    MemoryStream controller;
    // Both states are in memory before a folder or file is touched, so a plug-in that refuses
    // leaves the old file as it was.
    if (session.component->getState(&component) != kResultOk || session.controller->getState(&controller) != kResultOk) {
        error = "the plug-in did not save its state";
        return false;
    }
    if (!makeFolders(path, error)) return false;
    const std::vector<uint8_t> bytes =
        buildPresetFile(classId, component.bytes, controller.bytes, presetInfoXml(name, category, "live"));
    return writeWholeFile(path, bytes.data(), bytes.size(), error);
}

}  // namespace plomir::tool

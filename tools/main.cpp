/*
 * Starts the plomir program: the first argument picks a row of the command table, and that command
 * gets the remaining arguments and supplies the exit status. The usage text is printed from the
 * same table, so a new row shows up in both.
 */
#include <cstdio>
#include <cstring>

#include "tools/bundle_loader.h"
#include "tools/commands.h"

namespace {

using plomir::tool::Command;

// Rows are listed in the usage in this order. The first matching name runs, so names must differ.
constexpr Command kCommands[] = {
    {"info", "[BUNDLE]", "load a VST 3 bundle as a host does, say which one, and describe its factory and classes",
     plomir::tool::infoCommand},
    {"snapshot", "[options] [NAME=TEXT ...]", "write the editor frame for a given state to a PNG (see plomir snapshot --help)",
     plomir::tool::snapshotCommand},
    {"render", "[options] INPUT.wav OUTPUT.wav", "render a sound file through the plug-in as a host does (see plomir render --help)",
     plomir::tool::renderCommand},
    {"demo", "[--out DIR] [--tail SECONDS] [--bundle PATH]", "synthesise a short input and render it through each of the eight material presets (see plomir demo --help)",
     plomir::tool::demoCommand},
    {"preset", "export DIR | show FILE [--bundle PATH]",
     "write the eight materials as VST 3 preset files, or describe a preset file (see plomir preset --help)",
     plomir::tool::presetCommand},
    {"live", "[options]",
     "play the plug-in in real time on JACK or PipeWire, with its editor in a window (see plomir live --help)",
     plomir::tool::liveCommand},
};

void printUsage(std::FILE* out) {
    std::fprintf(out, "usage: plomir <command> [arguments]\n\ncommands:\n");
    for (const Command& c : kCommands) std::fprintf(out, "  %s %s\n      %s\n", c.name, c.arguments, c.summary);
    std::fprintf(out, "\n%s", plomir::tool::bundleSearchText().c_str());
    std::fprintf(out,
                 "\nEvery output is written under a temporary name beside its place and takes that place only\n"
                 "when complete; an output that is an input is refused.\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        printUsage(stderr);
        return 2;
    }
    const char* name = argv[1];
    // Tested before the table, so a row named "help" would never be reached.
    if (std::strcmp(name, "help") == 0 || std::strcmp(name, "-h") == 0 || std::strcmp(name, "--help") == 0) {
        printUsage(stdout);
        return 0;
    }
    // Program and command names are cut off: "plomir live --name X" calls live with argc 2 and
    // argv[0] "--name". The check above keeps argc - 2 from going below 0.
    for (const Command& c : kCommands)
        if (std::strcmp(name, c.name) == 0) return c.run(argc - 2, argv + 2);
    std::fprintf(stderr, "plomir: unknown command \"%s\"\n\n", name);
    printUsage(stderr);
    return 2;
}

#pragma once

namespace plomir::tool {

// One subcommand of the plomir tool. run receives the arguments after the
// command's name and returns the process exit status (0 done, 1 failed, 2 bad usage).
struct Command {
    const char* name;
    const char* arguments;
    const char* summary;
    int (*run)(int argc, char** argv);
};

// Each command lives in its own <name>_command.cpp and is listed in main.cpp.
int infoCommand(int argc, char** argv);
int snapshotCommand(int argc, char** argv);
int renderCommand(int argc, char** argv);
int demoCommand(int argc, char** argv);
int presetCommand(int argc, char** argv);
int liveCommand(int argc, char** argv);

}  // namespace plomir::tool

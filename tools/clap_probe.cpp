/*
 * Finds installed PLOMIR.clap files and prints what each one says about itself. printClapInstalls
 * walks the folders from clapFolders and has describe load each file it finds, read its first
 * descriptor and unload it again. A file that does not load is still listed and counted, with the
 * reason in place of the version.
 */
#include "tools/clap_probe.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "clap/clap_abi.h"

namespace plomir::tool {

namespace {

std::vector<std::string> clapFolders() {
  std::vector<std::string> folders;
  if (const char* path = std::getenv("CLAP_PATH")) {
    std::string list = path;
    size_t start = 0;
    while (start <= list.size()) {
      // Empty entries are dropped: "/a::/b" yields "/a", then an empty piece between positions 3
      // and 3, then "/b", where find returns npos and ends the loop.
      const size_t end = list.find(':', start);
      const std::string folder = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!folder.empty()) folders.push_back(folder);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  if (const char* home = std::getenv("HOME"); home && *home) folders.push_back(std::string(home) + "/.clap");
  folders.push_back("/usr/lib/clap");
  return folders;
}

// The descriptor's id and version, or why there is none.
std::string describe(const std::string& file) {
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return "does not load";
  std::string text = "has no clap_entry";
  const auto* entry = static_cast<const clap::PluginEntry*>(dlsym(handle, "clap_entry"));
  // deinit is called only after an init that returned true.
  if (entry && entry->init && entry->init(file.c_str())) {
    const auto* factory = static_cast<const clap::PluginFactory*>(entry->getFactory(clap::kPluginFactoryId));
    const clap::PluginDescriptor* d =
        factory && factory->getPluginCount(factory) > 0 ? factory->getPluginDescriptor(factory, 0) : nullptr;
    // The descriptor's strings belong to the library, so they are copied into text before deinit
    // and dlclose.
    text = d ? std::string(d->id) + " \"" + d->name + "\" version \"" + d->version + "\"" : "has no plug-in";
    entry->deinit();
  }
  dlclose(handle);
  return text;
}

}  // namespace

int printClapInstalls() {
  int found = 0;
  for (const std::string& folder : clapFolders()) {
    const std::string file = folder + "/PLOMIR.clap";
    struct stat st {};
    // This CLAP is a single file, so a folder of that name is not counted.
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    std::printf("  %-6s %s (%s)\n", "CLAP", file.c_str(), describe(file).c_str());
    ++found;
  }
  return found;
}

}  // namespace plomir::tool

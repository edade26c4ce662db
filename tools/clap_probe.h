#pragma once

namespace plomir::tool {

// Lists every PLOMIR.clap where Linux CLAP hosts look (each folder of
// CLAP_PATH, ~/.clap, /usr/lib/clap), one line each in the installed-formats
// list, each loaded through clap_entry as a host scans it, with the id and
// version its descriptor reports; returns how many it found.
int printClapInstalls();

}  // namespace plomir::tool

#include <windows.h>

#include "module/module_handle.h"

// Compiled into each Windows module (VST 3 and CLAP): the editor's window
// class belongs to the module's instance, not to the host's executable, so the
// module keeps its handle from attach.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    plomir::setModuleHandle(instance);
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

#pragma once

namespace plomir {

// The module's own handle (the HINSTANCE on Windows), kept from module attach
// so the editor can register its window class; null where no window system
// needs it.
void* moduleHandle();
void setModuleHandle(void* handle);

}  // namespace plomir

/*
 * Keeps one module-wide pointer, which reads as null until setModuleHandle stores another.
 */
#include "module/module_handle.h"

namespace plomir {

namespace {
void* storedModuleHandle = nullptr;
}

void* moduleHandle() {
    return storedModuleHandle;
}

void setModuleHandle(void* handle) {
    storedModuleHandle = handle;
}

}  // namespace plomir

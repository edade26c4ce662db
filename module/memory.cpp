/*
 * Provides zero-filled heap blocks and their release, from the process heap on Windows and the C
 * library elsewhere, plus an identifier comparison and a bounded string copy.
 */
#include "module/memory.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

namespace plomir {

void* allocZeroed(std::size_t size) {
#ifdef _WIN32
    return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size);
#else
    return std::calloc(1, size);
#endif
}

void freeBlock(void* block) {
    if (!block) return;
#ifdef _WIN32
    HeapFree(GetProcessHeap(), 0, block);
#else
    std::free(block);
#endif
}

bool sameId(const void* known, const void* candidate) {
    if (!known || !candidate) return false;
    auto* a = static_cast<const unsigned char*>(known);
    auto* b = static_cast<const unsigned char*>(candidate);
    for (int i = 0; i < 16; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

void copyBounded(char* destination, const char* source, std::size_t limit) {
    std::size_t n = 0;
    // The limit is tested before the character is read: with limit 3, abcd copies abc and the
    // terminator lands at index 3.
    if (source)
        for (; n < limit && source[n] != 0; ++n) destination[n] = source[n];
    destination[n] = 0;
}

}  // namespace plomir

#pragma once

#include <cstddef>

namespace plomir {

// Every object and the engine start from a zero-filled block; freeBlock is the
// only way such a block is returned.
void* allocZeroed(std::size_t size);
void freeBlock(void* block);

// Interface and class identifiers are compared as their 16 raw bytes.
bool sameId(const void* known, const void* candidate);

// Copies at most limit characters and always terminates: the destination field
// holds limit + 1 characters. A null source is copied as the empty string.
void copyBounded(char* destination, const char* source, std::size_t limit);

}  // namespace plomir

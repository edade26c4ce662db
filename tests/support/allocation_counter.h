#pragma once

// Interposes the C allocator (which operator new also ends in): every call
// made while counting is on adds to allocatorCalls. Included by exactly one
// source file of a test binary of its own; under a sanitizer, which owns the
// allocator, nothing is interposed and PLOMIR_COUNTS_ALLOCATIONS is 0.

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PLOMIR_COUNTS_ALLOCATIONS 0
#else
#define PLOMIR_COUNTS_ALLOCATIONS 1
#endif

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocatorCalls{0};

[[maybe_unused]] void countCall(std::atomic<long>& calls) {
  if (counting.load(std::memory_order_relaxed)) calls.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

#if PLOMIR_COUNTS_ALLOCATIONS
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);

void* malloc(size_t size) {
  countCall(allocatorCalls);
  return __libc_malloc(size);
}
void* calloc(size_t n, size_t size) {
  countCall(allocatorCalls);
  return __libc_calloc(n, size);
}
void* realloc(void* block, size_t size) {
  countCall(allocatorCalls);
  return __libc_realloc(block, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  countCall(allocatorCalls);
  return __libc_memalign(alignment, size);
}
void* memalign(size_t alignment, size_t size) {
  countCall(allocatorCalls);
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  countCall(allocatorCalls);
  void* block = __libc_memalign(alignment, size);
  if (!block) return 12;  // ENOMEM
  *out = block;
  return 0;
}
void free(void* block) {
  countCall(allocatorCalls);
  __libc_free(block);
}
}
#endif

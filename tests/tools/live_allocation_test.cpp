// Nothing on plomir live's audio path allocates or takes a lock: this binary
// interposes the C allocator (which operator new also ends in) and
// pthread_mutex_lock, and counts every call made while the engine's period
// callback runs in the loaded bundle, with edits arriving and meters leaving.

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>

#include "params/param_table.h"
#include "tests/support/allocation_counter.h"
#include "tests/tools/live_engine_host.h"

namespace {

std::atomic<long> lockCalls{0};

}  // namespace

#if PLOMIR_COUNTS_ALLOCATIONS
namespace {

using LockCall = int (*)(pthread_mutex_t*);
// Looked up before main, while nothing counts.
const LockCall realLock = reinterpret_cast<LockCall>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
const LockCall realTryLock = reinterpret_cast<LockCall>(dlsym(RTLD_NEXT, "pthread_mutex_trylock"));

}  // namespace

extern "C" {
int pthread_mutex_lock(pthread_mutex_t* mutex) {
    countCall(lockCalls);
    return realLock(mutex);
}
int pthread_mutex_trylock(pthread_mutex_t* mutex) {
    countCall(lockCalls);
    return realTryLock(mutex);
}
}
#endif

namespace plomir::test {
namespace {

// Periods as the server's callback runs them: the set-up block, a longer one
// (in pieces), edits from the handler before each, meters read after.
TEST(LiveAllocationTest, PeriodCallbackAllocatesAndLocksNothing) {
    if (!PLOMIR_COUNTS_ALLOCATIONS) GTEST_SKIP() << "the sanitizer owns the allocator";
    LivePlugin plugin;
    plugin.open();
    plugin.start(256);
    Period p(600, 5);
    // Not counted: the first period may touch pages of the engine for the first time.
    plugin.engine.process(p.inPtr, p.outPtr, 256);

    long allocations = 0;
    long locks = 0;
    LiveMeters m;
    for (int k = 0; k < 32; ++k) {
        for (ParamID id = 0; id < 15; ++id) plugin.handler.performEdit(id, (k + id) % 10 / 10.0);
        plugin.handler.performEdit(kParamMaterialPreset, (k % 8) / 7.0);
        allocatorCalls.store(0);
        lockCalls.store(0);
        counting.store(true);
        plugin.engine.process(p.inPtr, p.outPtr, k % 2 ? 600 : 256);
        counting.store(false);
        allocations += allocatorCalls.load();
        locks += lockCalls.load();
        while (plugin.engine.meters(m)) {
        }
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
    EXPECT_GT(plugin.engine.framesProcessed(), 0u);
}

// The counters themselves work: the main thread's set-up allocates, and a
// mutex taken while counting is seen.
TEST(LiveAllocationTest, CountersSeeAllocationsAndLocks) {
    if (!PLOMIR_COUNTS_ALLOCATIONS) GTEST_SKIP() << "the sanitizer owns the allocator";
    LivePlugin plugin;
    plugin.open();
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    allocatorCalls.store(0);
    lockCalls.store(0);
    counting.store(true);
    std::string error;
    const bool started = plugin.engine.start(48000.0, 256, nullptr, error);
    pthread_mutex_lock(&mutex);
    counting.store(false);
    pthread_mutex_unlock(&mutex);
    ASSERT_TRUE(started) << error;
    EXPECT_GE(allocatorCalls.load(), 1);
    EXPECT_EQ(lockCalls.load(), 1);
}

}  // namespace
}  // namespace plomir::test

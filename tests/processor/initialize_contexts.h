#pragma once

// Either half of the plug-in, fresh from the factory, initialized with every
// kind of host context a host may pass (none included) and once more: only
// the first initialize of a session counts, a context is held with one
// reference and never asked anything, and the object works the same.

#include <gtest/gtest.h>

#include "pluginterfaces/base/ipluginbase.h"
#include "tests/processor/host_doubles.h"

namespace plomir::test {

// use(object) exercises the initialized object as a host would.
template <typename Interface, typename Use>
void checkInitializeContexts(Steinberg::IPluginFactory* factory, const Steinberg::TUID classId,
                             const Steinberg::TUID iid, Use use) {
  struct Case {
    const char* what;
    bool firstNull;
    bool secondCall;
    bool secondNull;
  };
  const Case cases[] = {
      {"null", true, false, false},
      {"a context", false, false, false},
      {"null, then a context", true, true, false},
      {"a context, then null", false, true, true},
      {"null twice", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    void* out = nullptr;
    ASSERT_EQ(factory->createInstance(classId, iid, &out), Steinberg::kResultOk);
    auto* fresh = static_cast<Interface*>(out);
    HostContext first;
    HostContext second;
    EXPECT_EQ(fresh->initialize(c.firstNull ? nullptr : &first), Steinberg::kResultOk);
    EXPECT_EQ(first.refs, c.firstNull ? 1 : 2);
    if (c.secondCall) {
      EXPECT_EQ(fresh->initialize(c.secondNull ? nullptr : &second), Steinberg::kResultFalse);
      EXPECT_EQ(second.refs, 1);
      EXPECT_EQ(first.refs, c.firstNull ? 1 : 2);
    }
    use(*fresh);
    EXPECT_EQ(fresh->terminate(), Steinberg::kResultOk);
    EXPECT_EQ(first.refs, 1);
    // A terminated object takes a context again; the last release drops it.
    EXPECT_EQ(fresh->initialize(c.firstNull ? nullptr : &first), Steinberg::kResultOk);
    EXPECT_EQ(fresh->initialize(nullptr), Steinberg::kResultFalse);
    EXPECT_EQ(fresh->release(), 0u);
    EXPECT_EQ(first.refs, 1);
    EXPECT_EQ(first.queries, 0);
  }
}

}  // namespace plomir::test

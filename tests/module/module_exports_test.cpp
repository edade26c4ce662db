/*
 * Compares the bundle's defined dynamic symbols with a fixed set, so an extra or missing export
 * fails.
 */
#include <gtest/gtest.h>

#include "tests/support/elf_symbols.h"

namespace plomir::test {
namespace {

TEST(ModuleExports, ExactlyTheHostEntryPoints) {
    const std::set<std::string> expected = {"GetPluginFactory", "ModuleEntry", "ModuleExit"};
    EXPECT_EQ(definedDynamicSymbols(PLOMIR_BUNDLE_PATH), expected);
}

}  // namespace
}  // namespace plomir::test

#include "tools/bundle_loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "module/class_ids.h"

namespace plomir::tool {
namespace {

using namespace Steinberg;

TEST(BundleLoader, LoadsTheBundleFolderOrItsModule) {
    for (const char* path : {PLOMIR_BUNDLE_DIR, PLOMIR_BUNDLE_DIR "/", PLOMIR_BUNDLE_PATH}) {
        SCOPED_TRACE(path);
        LoadedBundle bundle;
        std::string error;
        ASSERT_TRUE(bundle.load(path, error)) << error;
        EXPECT_EQ(bundle.modulePath(), PLOMIR_BUNDLE_PATH);
        ASSERT_NE(bundle.factory(), nullptr);
        EXPECT_EQ(bundle.factory()->countClasses(), 2);
        // The loader's reference is the factory's only one.
        EXPECT_EQ(bundle.factory()->addRef(), 2u);
        EXPECT_EQ(bundle.factory()->release(), 1u);
    }
}

TEST(BundleLoader, ExplainsWhatIsMissing) {
    const std::string scratch = ::testing::TempDir() + "plomir_loader_test";
    const std::string emptyBundle = scratch + "/Empty.vst3";
    const std::string notAModule = scratch + "/text.so";
    std::remove(notAModule.c_str());
    std::filesystem::create_directories(emptyBundle);
    if (std::FILE* f = std::fopen(notAModule.c_str(), "w")) {
        std::fputs("not a module\n", f);
        std::fclose(f);
    }

    struct Case {
        std::string path;
        std::string messageStart;
    };
    const Case cases[] = {
        {scratch + "/missing.vst3", "no bundle at "},
        {emptyBundle, emptyBundle + " holds no module for this platform (looked for " + emptyBundle +
                          "/Contents/x86_64-linux/Empty.so)"},
        {notAModule, "cannot load " + notAModule + ": "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        LoadedBundle bundle;
        std::string error;
        EXPECT_FALSE(bundle.load(c.path, error));
        EXPECT_EQ(error.substr(0, c.messageStart.size()), c.messageStart);
        EXPECT_EQ(bundle.factory(), nullptr);
    }
}

TEST(BundleLoader, GuidTextReadsTheClassWords) {
    EXPECT_EQ(guidText(kProcessorClassId), "7F78864BD92E4C189B41C26FAFAA6B72");
    EXPECT_EQ(guidText(kControllerClassId), "1DCAA7DB58144E2588D3860675D14EAE");
}

TEST(BundleLoader, NarrowTextEncodesUtf8) {
    const char16 text[] = {u'P', 0x00E9, 0x20AC, 0xD83D, 0xDE00, 0, u'x'};
    EXPECT_EQ(narrowText(text, 7), "P\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(narrowText(text, 2), "P\xC3\xA9");
}

}  // namespace
}  // namespace plomir::tool

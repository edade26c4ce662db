/*
 * Exercises the bundle loader against the bundle of this build and against files made under the
 * test temp folder. The first two tests follow a load to either outcome: a factory and the
 * resolved module path, or false with a message and no factory. The search test builds a small
 * tree of install folders and checks which bundle wins as more of them are filled. The last two
 * pin the text forms of class ids and of UTF-16 strings.
 */
#include "tools/bundle_loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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
        // The folder, with or without a trailing slash, must resolve to the very same string as
        // the module's own path.
        EXPECT_EQ(bundle.modulePath(), PLOMIR_BUNDLE_PATH);
        ASSERT_NE(bundle.factory(), nullptr);
        EXPECT_EQ(bundle.factory()->countClasses(), 2);
        // The loader's reference is the factory's only one.
        EXPECT_EQ(bundle.factory()->addRef(), 2u);
        // Undoes the extra reference taken above, so the count is back to the loader's own before
        // the bundle goes away.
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
        // Only the start is compared, so the wording after it may vary, as after "cannot load
        // <path>: ".
        EXPECT_EQ(error.substr(0, c.messageStart.size()), c.messageStart);
        EXPECT_EQ(bundle.factory(), nullptr);
    }
}

// Hosts on Linux look in the user's folder before the system's; the tool does
// the same, and falls back to its own build tree only when none is installed.
TEST(BundleLoader, FindsTheBundleWhereHostsLook) {
    const std::string scratch = ::testing::TempDir() + "plomir_search_test";
    // Bundles left by an earlier run would be found by the first search, which expects none.
    std::filesystem::remove_all(scratch);
    const std::string home = scratch + "/home";
    const std::vector<std::string> folders = vst3Folders(home);
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0], home + "/.vst3");
    EXPECT_EQ(folders[1], "/usr/lib/vst3");
    EXPECT_EQ(folders[2], "/usr/local/lib/vst3");

    // The same order over folders of the test's own: the user's, then two system ones.
    const std::string user = home + "/.vst3";
    const std::string system = scratch + "/usr/lib/vst3";
    const std::string local = scratch + "/usr/local/lib/vst3";
    const std::string build = scratch + "/build/PLOMIR.vst3";
    const std::vector<std::string> searched = {user, system, local};
    auto install = [](const std::string& bundle) {
        std::filesystem::create_directories(bundle + "/Contents/x86_64-linux");
        // An empty file is enough here: the search has to accept a module by its place, without
        // loading it.
        std::fclose(std::fopen((bundle + "/Contents/x86_64-linux/PLOMIR.so").c_str(), "w"));
    };

    EXPECT_EQ(findBundle(searched, build).path, "");
    // A bundle folder without a module for this platform is passed over, as hosts do.
    std::filesystem::create_directories(user + "/PLOMIR.vst3/Contents/x86_64-win");
    struct Step {
        std::string installed;
        std::string found;
        std::string origin;
    };
    // Installs pile up, so the order matters: each step adds a bundle that ranks above those
    // before it. After the third step build, local and system all hold one, and system wins; the
    // user's folder, so far without a Linux module, wins only in the fourth.
    const Step steps[] = {
        {build, build, "this build's, none installed"},
        {local + "/PLOMIR.vst3", local + "/PLOMIR.vst3", "installed"},
        {system + "/PLOMIR.vst3", system + "/PLOMIR.vst3", "installed"},
        {user + "/PLOMIR.vst3", user + "/PLOMIR.vst3", "installed"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.installed);
        install(step.installed);
        const BundleChoice choice = findBundle(searched, build);
        EXPECT_EQ(choice.path, step.found);
        EXPECT_EQ(choice.origin, step.origin);
    }
}

TEST(BundleLoader, GuidTextReadsTheClassWords) {
    EXPECT_EQ(guidText(kProcessorClassId), "7F78864BD92E4C189B41C26FAFAA6B72");
    EXPECT_EQ(guidText(kControllerClassId), "1DCAA7DB58144E2588D3860675D14EAE");
}

TEST(BundleLoader, NarrowTextEncodesUtf8) {
    // Covers one to four UTF-8 bytes per character: the pair D83D DE00 is one code point, U+1F600,
    // and becomes F0 9F 98 80. The 0 ends the text before the count of 7 is used up, so the x is
    // dropped.
    const char16 text[] = {u'P', 0x00E9, 0x20AC, 0xD83D, 0xDE00, 0, u'x'};
    EXPECT_EQ(narrowText(text, 7), "P\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    // Here the count ends the text: two units are read, with no terminator among them.
    EXPECT_EQ(narrowText(text, 2), "P\xC3\xA9");
}

}  // namespace
}  // namespace plomir::tool

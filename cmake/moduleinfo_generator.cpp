// Writes the bundle's Contents/Resources/moduleinfo.json from the constants the
// class factory reports, so hosts that scan without loading the module see
// exactly what loading it would show. Runs on the build machine.
#include <cstdio>
#include <string>

#include "module/plugin_info.h"

namespace {

// Builds the whole JSON text in memory from the plugin's constants, then writes it to the path
// given as the only argument. The helpers turn single values into JSON: quoted escapes strings,
// guidText formats class ids, and subCategoryList splits a joined list and quotes its parts. main
// puts the pieces together in a fixed order and touches the disk only once the text is complete.
std::string quoted(const char* text) {
    std::string out = "\"";
    for (const char* p = text; *p; ++p) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the control
        // character test below. As unsigned they are copied unchanged, which keeps UTF-8 text
        // intact.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string guidText(const plomir::ClassGuid& g) {
    // Four words of eight digits and the terminator. Zero padding keeps the length fixed: 0x1A
    // becomes 0000001A.
    char text[33];
    std::snprintf(text, sizeof text, "%08X%08X%08X%08X", static_cast<unsigned>(g.word1),
                  static_cast<unsigned>(g.word2), static_cast<unsigned>(g.word3), static_cast<unsigned>(g.word4));
    return text;
}

std::string subCategoryList(const char* joined) {
    std::string out = "[";
    std::string item;
    bool first = true;
    auto flush = [&] {
        // Empty parts are dropped, so "A||B" gives ["A", "B"] and an empty string gives [].
        if (item.empty()) return;
        out += first ? "" : ", ";
        out += quoted(item.c_str());
        first = false;
        item.clear();
    };
    for (const char* p = joined; *p; ++p) {
        if (*p == '|')
            flush();
        else
            item += *p;
    }
    // The last part has no '|' after it, so it has to be flushed here.
    flush();
    return out + "]";
}

const char* boolText(bool b) {
    return b ? "true" : "false";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace plomir;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <moduleinfo.json>\n", argv[0]);
        return 2;
    }
    std::string json;
    json += "{\n";
    json += "  \"Name\": " + quoted(kModuleName) + ",\n";
    json += "  \"Version\": " + quoted(kPluginVersion) + ",\n";
    json += "  \"Factory Info\": {\n";
    json += "    \"Vendor\": " + quoted(kVendorName) + ",\n";
    json += "    \"URL\": " + quoted(kVendorUrl) + ",\n";
    json += "    \"E-Mail\": " + quoted(kVendorEmail) + ",\n";
    json += "    \"Flags\": {\n";
    // The std::string is needed because two plain char pointers cannot be added. Any nonzero
    // result of the mask counts as true.
    json += std::string("      \"Unicode\": ") + boolText(kFactoryFlags & Steinberg::PFactoryInfo::kUnicode) + ",\n";
    json += std::string("      \"Classes Discardable\": ") +
            boolText(kFactoryFlags & Steinberg::PFactoryInfo::kClassesDiscardable) + ",\n";
    json += std::string("      \"Component Non Discardable\": ") +
            boolText(kFactoryFlags & Steinberg::PFactoryInfo::kComponentNonDiscardable) + "\n";
    json += "    }\n";
    json += "  },\n";
    json += "  \"Compatibility\": [],\n";
    json += "  \"Classes\": [\n";
    for (int i = 0; i < kClassCount; ++i) {
        const ClassDescription& c = kClassDescriptions[i];
        json += "    {\n";
        json += "      \"CID\": " + quoted(guidText(c.guid).c_str()) + ",\n";
        json += "      \"Category\": " + quoted(c.category) + ",\n";
        json += "      \"Name\": " + quoted(c.name) + ",\n";
        json += "      \"Vendor\": " + quoted(kVendorName) + ",\n";
        json += "      \"Version\": " + quoted(kPluginVersion) + ",\n";
        json += "      \"SDKVersion\": " + quoted(kSdkVersionText) + ",\n";
        json += "      \"Sub Categories\": " + subCategoryList(c.subCategories) + ",\n";
        json += "      \"Class Flags\": " + std::to_string(c.classFlags) + ",\n";
        json += "      \"Cardinality\": " + std::to_string(c.cardinality) + ",\n";
        json += "      \"Snapshots\": []\n";
        // JSON allows no comma after the last element.
        json += i + 1 < kClassCount ? "    },\n" : "    }\n";
    }
    json += "  ]\n";
    json += "}\n";

    // Written to a temporary name first so an interrupted build never leaves a
    // half-written file that looks current.
    const std::string temporary = std::string(argv[1]) + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", temporary.c_str());
        return 1;
    }
    const bool written = std::fwrite(json.data(), 1, json.size(), f) == json.size();
    // fclose comes first so that the file is closed even after a short write, and because buffered
    // data may fail only at that point. The rename runs only if both succeeded; on POSIX systems
    // it replaces an existing target in one step.
    if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), argv[1]) != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        // Leaves no temporary file behind, and the nonzero exit code tells the build that the step
        // failed.
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}

/*
 * Checks that the module's JSON description agrees with what its factory reports at run time. A
 * small recursive reader turns the text into a tree of Json values, the fixture reads the file
 * anew for each test, and the tests then look at the tree: first for the exact sets of keys, then
 * value by value against the factory's structures. The key test matters to the second one, because
 * a lookup of an absent key gives an empty value instead of an error.
 */
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "module/version.h"
#include "tests/module/loaded_module.h"

namespace plomir::test {
namespace {

using namespace Steinberg;

// Just enough JSON to read moduleinfo.json strictly: any syntax error, and
// any duplicate key, makes the whole document unreadable.
struct Json {
    // Tells which of the fields below carries the value; the others keep their defaults.
    enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> members;

    std::set<std::string> keys() const {
        std::set<std::string> out;
        for (const auto& m : members) out.insert(m.first);
        return out;
    }
    // An absent key gives a shared null value, so lookups can be chained without checks. Its text
    // is empty and its number 0, which can equal a real value; where that matters the tests also
    // check the kind. It is static because a reference to it is returned.
    const Json& operator[](const char* key) const {
        static const Json missing;
        auto it = members.find(key);
        return it == members.end() ? missing : it->second;
    }
};

class JsonReader {
public:
    explicit JsonReader(std::string text) : s(std::move(text)) {}

    // Only white space may follow the top-level value, so a second value or stray text fails.
    // After a failure, out may be partly filled.
    bool read(Json& out) {
        if (!value(out)) return false;
        space();
        return at == s.size();
    }

private:
    void space() {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\n' || s[at] == '\r' || s[at] == '\t')) ++at;
    }
    // Skips white space first and keeps it skipped even when the character does not match; the
    // character itself is consumed only on a match.
    bool take(char c) {
        space();
        if (at < s.size() && s[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    // Does not look at what follows the word. In "truex" the word is accepted, and the caller then
    // fails on the x, where it needs a comma, a closing bracket or the end.
    bool word(const char* w, Json& out, Json::Kind kind, bool b) {
        const std::size_t n = std::strlen(w);
        if (s.compare(at, n, w) != 0) return false;
        at += n;
        out.kind = kind;
        out.boolean = b;
        return true;
    }
    bool string(std::string& out) {
        if (!take('"')) return false;
        while (at < s.size() && s[at] != '"') {
            char c = s[at++];
            // Raw control characters are not allowed inside JSON strings. The unsigned cast keeps
            // bytes from 0x80 up, as in UTF-8 text, from counting as negative and being refused.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c == '\\') {
                if (at >= s.size()) return false;
                c = s[at++];
                if (c == 'n') c = '\n';
                else if (c == 't') c = '\t';
                else if (c != '"' && c != '\\' && c != '/') return false;
            }
            out += c;
        }
        // The loop stops at a quote or at the end of the text, so this fails exactly when the
        // string is unterminated.
        return take('"');
    }
    // Picks the form by the first character and calls itself for nested values. On success, at
    // stands just behind the value.
    bool value(Json& out) {
        space();
        if (at >= s.size()) return false;
        const char c = s[at];
        if (c == '"') {
            out.kind = Json::kString;
            return string(out.text);
        }
        if (c == '[') {
            ++at;
            out.kind = Json::kArray;
            // Emptiness is settled before the loop, because inside it a value must follow. In
            // "[1,]" the call after the comma meets the bracket, finds no number there and fails.
            if (take(']')) return true;
            do {
                // The element is created first and filled in place. Nested calls grow only the
                // element's own containers, so the reference to it stays valid.
                out.items.emplace_back();
                if (!value(out.items.back())) return false;
            } while (take(','));
            return take(']');
        }
        if (c == '{') {
            ++at;
            out.kind = Json::kObject;
            if (take('}')) return true;
            do {
                std::string key;
                Json member;
                if (!string(key) || !take(':') || !value(member)) return false;
                // emplace does not overwrite, so its false result marks a key that was already
                // present, as in {"a":1,"a":2}.
                if (!out.members.emplace(key, std::move(member)).second) return false;
            } while (take(','));
            return take('}');
        }
        if (c == 't') return word("true", out, Json::kBool, true);
        if (c == 'f') return word("false", out, Json::kBool, false);
        if (c == 'n') return word("null", out, Json::kNull, false);
        std::size_t used = 0;
        try {
            // stod reports how many characters it used: for "2147483647," that is 10, leaving at
            // on the comma. It throws when no number starts here or the value does not fit a
            // double, and both count as a syntax error.
            out.number = std::stod(s.substr(at), &used);
        } catch (...) {
            return false;
        }
        at += used;
        out.kind = Json::kNumber;
        return used > 0;
    }

    std::string s;
    std::size_t at = 0;
};

// Writes the identifier as 32 upper-case hex digits. The table gives, for each output position,
// the stored byte to print: with the COM layout, stored 4B 86 78 7F reads 7F78864B.
std::string guidText(const TUID cid) {
#ifdef _WIN32
    // COM layout: the first three fields are stored little-endian; the text reads them as numbers.
    static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
#else
    static constexpr int kOrder[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
#endif
    std::string out;
    char hex[3];
    for (int i = 0; i < 16; ++i) {
        // Without the unsigned cast, a byte such as 0x86 could be passed as a negative int and
        // print as FF after truncation to two digits.
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(cid[kOrder[i]]));
        out += hex;
    }
    return out;
}

// Rebuilds the factory's single text from the JSON list: "Fx", "Modulation" and "Distortion"
// become "Fx|Modulation|Distortion". An empty list gives an empty text, as the controller class
// has.
std::string joined(const Json& list) {
    std::string out;
    for (const Json& item : list.items) out += (out.empty() ? "" : "|") + item.text;
    return out;
}

class ModuleInfoTest : public LoadedModule {
protected:
    void SetUp() override {
        // The base step must run as well, since it creates the factory the tests compare with.
        LoadedModule::SetUp();
        std::ifstream file(PLOMIR_MODULEINFO_PATH);
        ASSERT_TRUE(file) << PLOMIR_MODULEINFO_PATH;
        std::stringstream text;
        text << file.rdbuf();
        ASSERT_TRUE(JsonReader(text.str()).read(info));
        ASSERT_EQ(info.kind, Json::kObject);
    }

    Json info;
};

// A strict host parser refuses keys it does not know, so the file carries no others.
TEST_F(ModuleInfoTest, UsesOnlyKeysAHostKnows) {
    // Equality of the sets also demands that every listed key is present, which a check for
    // unknown keys alone would not.
    EXPECT_EQ(info.keys(), (std::set<std::string>{"Name", "Version", "Factory Info", "Compatibility", "Classes"}));
    EXPECT_EQ(info["Factory Info"].keys(), (std::set<std::string>{"Vendor", "URL", "E-Mail", "Flags"}));
    EXPECT_EQ(info["Factory Info"]["Flags"].keys(),
              (std::set<std::string>{"Unicode", "Classes Discardable", "Component Non Discardable"}));
    EXPECT_EQ(info["Compatibility"].kind, Json::kArray);
    ASSERT_EQ(info["Classes"].kind, Json::kArray);
    for (const Json& c : info["Classes"].items)
        EXPECT_EQ(c.keys(), (std::set<std::string>{"CID", "Category", "Name", "Vendor", "Version", "SDKVersion",
                                                   "Sub Categories", "Class Flags", "Cardinality", "Snapshots"}));
}

TEST_F(ModuleInfoTest, MatchesWhatTheFactoryReports) {
    EXPECT_EQ(info["Name"].text, "PLOMIR");
    EXPECT_EQ(info["Version"].text, PLOMIR_VERSION_TEXT);

    PFactoryInfo factoryInfo{};
    ASSERT_EQ(factory->getFactoryInfo(&factoryInfo), kResultOk);
    const Json& fi = info["Factory Info"];
    EXPECT_EQ(fi["Vendor"].text, factoryInfo.vendor);
    EXPECT_EQ(fi["URL"].text, factoryInfo.url);
    EXPECT_EQ(fi["E-Mail"].text, factoryInfo.email);
    // The kind is checked because an absent key would also read as false.
    EXPECT_EQ(fi["Flags"]["Unicode"].kind, Json::kBool);
    EXPECT_EQ(fi["Flags"]["Unicode"].boolean, (factoryInfo.flags & PFactoryInfo::kUnicode) != 0);
    EXPECT_EQ(fi["Flags"]["Classes Discardable"].boolean,
              (factoryInfo.flags & PFactoryInfo::kClassesDiscardable) != 0);
    EXPECT_EQ(fi["Flags"]["Component Non Discardable"].boolean,
              (factoryInfo.flags & PFactoryInfo::kComponentNonDiscardable) != 0);

    const Json& classes = info["Classes"];
    // Must stop the test on a mismatch, since items is indexed below without a bounds check.
    ASSERT_EQ(static_cast<int32>(classes.items.size()), factory->countClasses());
    for (int32 i = 0; i < factory->countClasses(); ++i) {
        SCOPED_TRACE(i);
        PClassInfo2 c{};
        ASSERT_EQ(factory->getClassInfo2(i, &c), kResultOk);
        const Json& j = classes.items[i];
        EXPECT_EQ(j["CID"].text, guidText(c.cid));
        EXPECT_EQ(j["Category"].text, c.category);
        EXPECT_EQ(j["Name"].text, c.name);
        EXPECT_EQ(j["Vendor"].text, c.vendor);
        EXPECT_EQ(j["Version"].text, c.version);
        EXPECT_EQ(j["SDKVersion"].text, c.sdkVersion);
        EXPECT_EQ(joined(j["Sub Categories"]), c.subCategories);
        // An absent key has the number 0, which would pass for flags of 0, so the kind is required
        // first.
        ASSERT_EQ(j["Class Flags"].kind, Json::kNumber);
        EXPECT_EQ(j["Class Flags"].number, static_cast<double>(c.classFlags));
        ASSERT_EQ(j["Cardinality"].kind, Json::kNumber);
        // Values of 32 bits are exact in a double, so plain equality is sound even for 2147483647.
        EXPECT_EQ(j["Cardinality"].number, static_cast<double>(c.cardinality));
        EXPECT_EQ(j["Snapshots"].kind, Json::kArray);
    }
}

}  // namespace
}  // namespace plomir::test

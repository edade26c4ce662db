/*
 * Builds and parses VST 3 preset files in memory, and writes and searches the small XML text kept
 * in their Info chunk. A file is a 48-byte header, the chunk data and a list that gives each
 * chunk's id, offset and size; the header holds the list's offset. buildPresetFile writes the data
 * first and fills in that offset afterwards. parsePresetFile checks every offset and size against
 * the file's length, and PresetFile's lookups rely on those checks.
 */
#include "tools/vst_preset_file.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace plomir::tool {

namespace {

// A list entry is a 4-byte id, an 8-byte offset and an 8-byte size.
constexpr int64_t kListEntrySize = 4 + 8 + 8;

// Writes the lowest byte first, whatever the machine's own order: 258 in four bytes is 02 01 00
// 00.
void putInt(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Takes exactly four characters and no terminator, so a tag must have at least four.
void putTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

// Does not check bounds: the caller must know that at + bytes lies within the data.
int64_t getInt(const std::vector<uint8_t>& in, int64_t at, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(in[static_cast<size_t>(at + i)]) << (8 * i);
    // Four-byte values are signed, so FF FF FF FF reads as -1 and a count like that is refused as
    // negative.
    if (bytes == 4) return static_cast<int32_t>(static_cast<uint32_t>(value));
    return static_cast<int64_t>(value);
}

std::string tagAt(const std::vector<uint8_t>& in, int64_t at) {
    return std::string(reinterpret_cast<const char*>(in.data() + at), 4);
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Chunk ids are printable ASCII; anything else is shown as a hex escape.
std::string printable(const std::string& tag) {
    std::string out;
    for (char c : tag) {
        if (c >= 32 && c < 127) {
            out += c;
        } else {
            char hex[8];
            // Without the cast a negative char would print as eight hex digits and be cut by the
            // buffer.
            std::snprintf(hex, sizeof(hex), "\\x%02X", static_cast<unsigned char>(c));
            out += hex;
        }
    }
    return out;
}

// Returns false so that each check can set its reason and leave in one statement.
bool refuse(std::string& reason, const std::string& why) {
    reason = why;
    return false;
}

// Goes through the input once, so the ampersand of an entity it has just written is not escaped
// again. Apostrophes can stay because the values stand in double quotes.
std::string escapedXml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

// Gives the first match if an id occurs twice. The pointer leads into chunks and lasts only while
// that vector is unchanged.
const PresetChunk* PresetFile::find(const char* id) const {
    for (const PresetChunk& c : chunks)
        if (c.id == id) return &c;
    return nullptr;
}

// A missing chunk and an empty one both give an empty result; find tells them apart.
std::vector<uint8_t> PresetFile::chunkBytes(const char* id) const {
    const PresetChunk* c = find(id);
    if (c == nullptr) return {};
    return std::vector<uint8_t>(bytes.begin() + c->offset, bytes.begin() + c->offset + c->size);
}

std::vector<uint8_t> buildPresetFile(const std::string& classId, const std::vector<uint8_t>& component,
                                     const std::vector<uint8_t>& controller, const std::string& info) {
    std::vector<uint8_t> out;
    putTag(out, "VST3");
    putInt(out, kPresetFormatVersion, 4);
    std::string id = classId;
    // The class ID field has a fixed width of 32, so a shorter ID is padded with zeros and a
    // longer one cut.
    id.resize(32, '0');
    out.insert(out.end(), id.begin(), id.end());
    // This is 4 + 4 + 32 = 40, the place where parsePresetFile reads the offset. Zeros hold it
    // until the list's position is known.
    const size_t listOffsetAt = out.size();
    putInt(out, 0, 8);

    struct Entry {
        const char* tag;
        int64_t offset;
        int64_t size;
    };
    std::vector<Entry> entries;
    auto addChunk = [&](const char* tag, const uint8_t* data, size_t size) {
        // The offset is taken before the data is appended: a 100-byte component gets offset 48,
        // and the next chunk starts at 148.
        entries.push_back({tag, static_cast<int64_t>(out.size()), static_cast<int64_t>(size)});
        out.insert(out.end(), data, data + size);
    };
    // The component chunk is written even when empty; the other two are left out if they have no
    // data.
    addChunk("Comp", component.data(), component.size());
    if (!controller.empty()) addChunk("Cont", controller.data(), controller.size());
    if (!info.empty()) addChunk("Info", reinterpret_cast<const uint8_t*>(info.data()), info.size());

    const uint64_t listOffset = out.size();
    for (int i = 0; i < 8; ++i) out[listOffsetAt + i] = static_cast<uint8_t>(listOffset >> (8 * i));
    putTag(out, "List");
    putInt(out, entries.size(), 4);
    for (const Entry& e : entries) {
        putTag(out, e.tag);
        putInt(out, static_cast<uint64_t>(e.offset), 8);
        putInt(out, static_cast<uint64_t>(e.size), 8);
    }
    return out;
}

// Takes the bytes by value so they can be moved into out, which changes only once every check has
// passed.
bool parsePresetFile(std::vector<uint8_t> bytes, PresetFile& out, std::string& reason) {
    const int64_t size = static_cast<int64_t>(bytes.size());
    if (size < kPresetHeaderSize) {
        return refuse(reason, "truncated: " + std::to_string(size) + " bytes, shorter than the 48-byte header");
    }
    if (tagAt(bytes, 0) != "VST3") return refuse(reason, "not a VST 3 preset file (it does not begin with VST3)");
    const int64_t version = getInt(bytes, 4, 4);
    // Only older versions are refused; a newer one is read by the same layout.
    if (version < kPresetFormatVersion) return refuse(reason, "unknown preset file version " + std::to_string(version));
    const std::string classId(reinterpret_cast<const char*>(bytes.data() + 8), 32);
    for (char c : classId)
        if (!isHexDigit(c)) return refuse(reason, "the class ID in the header is not 32 hex digits");

    const int64_t listOffset = getInt(bytes, 40, 8);
    if (listOffset < kPresetHeaderSize) {
        return refuse(reason, "the chunk list offset " + std::to_string(listOffset) + " points into the header");
    }
    // Leaves room for the list's tag and count, which are read next. The header check above keeps
    // size - 8 positive.
    if (listOffset > size - 8) {
        return refuse(reason, "the chunk list at offset " + std::to_string(listOffset) + " lies outside the file (" +
                                  std::to_string(size) + " bytes): truncated?");
    }
    if (tagAt(bytes, listOffset) != "List") {
        return refuse(reason, "no chunk list at offset " + std::to_string(listOffset));
    }
    const int64_t count = getInt(bytes, listOffset + 4, 4);
    // Dividing the space left avoids an overflow from multiplying a false count. With the list at
    // 148 in a 176-byte file, (176 - 148 - 8) / 20 allows one entry.
    if (count < 0 || count > (size - listOffset - 8) / kListEntrySize) {
        return refuse(reason, "the chunk list claims " + std::to_string(count) + " entries, more than the file holds");
    }

    std::vector<PresetChunk> chunks;
    for (int64_t k = 0; k < count; ++k) {
        const int64_t at = listOffset + 8 + k * kListEntrySize;
        PresetChunk c{tagAt(bytes, at), getInt(bytes, at + 4, 8), getInt(bytes, at + 12, 8)};
        const std::string where = "chunk " + printable(c.id) + " (offset " + std::to_string(c.offset) + ", size " +
                                  std::to_string(c.size) + ")";
        if (c.offset < kPresetHeaderSize) return refuse(reason, where + " overlaps the 48-byte header");
        // The size is compared with what remains after the offset, because adding two large values
        // from the file could overflow.
        if (c.size < 0 || c.offset > size || c.size > size - c.offset) {
            return refuse(reason, where + " reaches past the end of the file (" + std::to_string(size) + " bytes)");
        }
        chunks.push_back(c);
    }
    // Chunk offsets count from the start of the file, so they still hold after the bytes are
    // moved.
    out.classId = classId;
    out.chunks = std::move(chunks);
    out.bytes = std::move(bytes);
    return true;
}

std::string presetInfoXml(const std::string& pluginName, const std::string& category, const std::string& name) {
    auto attribute = [](const char* id, const std::string& value) {
        return std::string("\t<Attr id=\"") + id + "\" value=\"" + escapedXml(value) +
               "\" type=\"string\" flags=\"writeProtected\"/>\n";
    };
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MetaInfo>\n" + attribute("MediaType", "VstPreset") +
           attribute("PlugInName", pluginName) + attribute("PlugInCategory", category) + attribute("Name", name) +
           "</MetaInfo>\n";
}

// A plain text search, not an XML parser: it expects id before value in the same tag. A missing
// attribute and an empty value both give an empty string.
std::string presetInfoAttribute(const std::string& xml, const std::string& id) {
    const std::string key = "id=\"" + id + "\"";
    const size_t at = xml.find(key);
    if (at == std::string::npos) return {};
    const size_t valueAt = xml.find("value=\"", at);
    const size_t close = xml.find('>', at);
    // A value found beyond the closing bracket belongs to a later tag.
    if (valueAt == std::string::npos || valueAt > close) return {};
    // 7 is the length of the text value=" that was just found.
    const size_t start = valueAt + 7;
    const size_t end = xml.find('"', start);
    if (end == std::string::npos) return {};
    return xml.substr(start, end - start);
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return refuse(reason, "cannot open it");
    // These iterators take the raw bytes, where formatted reading would skip white space. An empty
    // file succeeds with no bytes, and parsePresetFile then refuses it as truncated.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return refuse(reason, "cannot read it");
    return true;
}

}  // namespace plomir::tool

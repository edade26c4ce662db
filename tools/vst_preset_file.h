#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plomir::tool {

// A VST 3 preset file (.vstpreset): a 48-byte header ("VST3", version 1, the
// processor's class ID as 32 hex digits, the offset of the chunk list), the
// chunks' data, then the chunk list ("List", an entry count, and per entry a
// 4-byte id, an offset and a size). All integers little-endian.
inline constexpr int64_t kPresetHeaderSize = 48;
inline constexpr int32_t kPresetFormatVersion = 1;

struct PresetChunk {
    std::string id;  // four characters: Comp, Cont, Info, ...
    int64_t offset = 0;
    int64_t size = 0;
};

struct PresetFile {
    std::string classId;  // 32 hex digits as stored
    std::vector<PresetChunk> chunks;
    std::vector<uint8_t> bytes;  // the whole file

    const PresetChunk* find(const char* id) const;
    // A chunk's bytes; empty when the file has no such chunk.
    std::vector<uint8_t> chunkBytes(const char* id) const;
};

// The file for one state: Comp (the processor's state), then Cont (the
// controller's state) and Info (meta information) when not empty.
std::vector<uint8_t> buildPresetFile(const std::string& classId, const std::vector<uint8_t>& component,
                                     const std::vector<uint8_t>& controller, const std::string& info);

// Reads the header and the chunk list of bytes; false with reason when the
// file is not a well-formed preset file (too short, a wrong magic or version,
// a chunk list or chunk outside the file or over the header).
bool parsePresetFile(std::vector<uint8_t> bytes, PresetFile& out, std::string& reason);

// The meta information hosts show: media type, plug-in name and category, and
// the preset's name, as UTF-8 XML.
std::string presetInfoXml(const std::string& pluginName, const std::string& category, const std::string& name);

// The value of one attribute of the Info XML, empty when it is not there.
std::string presetInfoAttribute(const std::string& xml, const std::string& id);

// Reads a whole file; false with a reason when it cannot be read.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason);

}  // namespace plomir::tool

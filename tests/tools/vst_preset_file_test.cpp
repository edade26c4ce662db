// The VST 3 preset file format: the bytes written, and the files refused.

#include "tools/vst_preset_file.h"

#include <gtest/gtest.h>


#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace plomir::tool {
namespace {

// Builds preset files with the tool's writer, compares them with literal offsets, and passes them
// to the tool's parser. The small byte helpers read and patch the files without the tool's own
// code, so a mistake shared by writer and parser still shows. The refusal test starts from one
// good file and damages one thing per case.
constexpr const char* kClassId = "7F78864BD92E4C189B41C26FAFAA6B72";

// The step of 7 is odd, so 256 bytes pass before the sequence repeats, and a chunk read one byte
// off differs. Seed 1 gives 1, 8, 15; another seed gives another block, so swapped chunks differ
// too.
std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(seed + i * 7);
  return out;
}

// Lowest byte first: 34 01 in hex reads as 0x134, or 308. A read past the end throws through at(),
// and size may be at most 8.
uint64_t littleEndian(const std::vector<uint8_t>& bytes, size_t at, int size) {
  uint64_t v = 0;
  for (int i = 0; i < size; ++i) v |= static_cast<uint64_t>(bytes.at(at + i)) << (8 * i);
  return v;
}

// There is no bounds check here, so the caller must have established the file's length first.
std::string text(const std::vector<uint8_t>& bytes, size_t at, size_t size) {
  return std::string(reinterpret_cast<const char*>(bytes.data() + at), size);
}

// Overwrites bytes in place and does not grow the vector; bits of v above the given size are
// dropped.
void putLittleEndian(std::vector<uint8_t>& bytes, size_t at, uint64_t v, int size) {
  for (int i = 0; i < size; ++i) bytes.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

TEST(VstPresetFileTest, HeaderDataAndChunkListLayout) {
  const std::vector<uint8_t> comp = pattern(260, 1);
  const std::vector<uint8_t> cont = pattern(260, 2);
  const std::string info = presetInfoXml("PLOMIR", "Fx|Modulation|Distortion", "GLASS TEETH");
  const std::vector<uint8_t> file = buildPresetFile(kClassId, comp, cont, info);

  const size_t listAt = 48 + comp.size() + cont.size() + info.size();
  // The list takes 4 bytes of identifier and 4 of count, then 20 per entry: identifier 4, offset
  // 8, size 8. The test must stop on a wrong length, because the reads below rely on it.
  ASSERT_EQ(file.size(), listAt + 8 + 3 * 20);
  EXPECT_EQ(text(file, 0, 4), "VST3");
  EXPECT_EQ(littleEndian(file, 4, 4), 1u);
  EXPECT_EQ(text(file, 8, 32), kClassId);
  EXPECT_EQ(littleEndian(file, 40, 8), listAt);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 48, file.begin() + 308), comp);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 308, file.begin() + 568), cont);
  EXPECT_EQ(text(file, 568, info.size()), info);
  EXPECT_EQ(text(file, listAt, 4), "List");
  EXPECT_EQ(littleEndian(file, listAt + 4, 4), 3u);
  const struct {
    const char* id;
    uint64_t offset;
    uint64_t size;
  } entries[] = {{"Comp", 48, 260}, {"Cont", 308, 260}, {"Info", 568, info.size()}};
  for (int k = 0; k < 3; ++k) {
    const size_t at = listAt + 8 + 20 * k;
    EXPECT_EQ(text(file, at, 4), entries[k].id);
    EXPECT_EQ(littleEndian(file, at + 4, 8), entries[k].offset) << entries[k].id;
    EXPECT_EQ(littleEndian(file, at + 12, 8), entries[k].size) << entries[k].id;
  }

  PresetFile parsed;
  std::string reason;
  ASSERT_TRUE(parsePresetFile(file, parsed, reason)) << reason;
  EXPECT_EQ(parsed.classId, kClassId);
  ASSERT_EQ(parsed.chunks.size(), 3u);
  EXPECT_EQ(parsed.chunkBytes("Comp"), comp);
  EXPECT_EQ(parsed.chunkBytes("Cont"), cont);
  const std::vector<uint8_t> infoBytes = parsed.chunkBytes("Info");
  const std::string xml(infoBytes.begin(), infoBytes.end());
  EXPECT_EQ(presetInfoAttribute(xml, "MediaType"), "VstPreset");
  EXPECT_EQ(presetInfoAttribute(xml, "PlugInName"), "PLOMIR");
  EXPECT_EQ(presetInfoAttribute(xml, "PlugInCategory"), "Fx|Modulation|Distortion");
  EXPECT_EQ(presetInfoAttribute(xml, "Name"), "GLASS TEETH");
}

// A host may save the processor's state alone, and put its chunks anywhere
// after the header.
TEST(VstPresetFileTest, FileWithTheProcessorStateAloneReads) {
  const std::vector<uint8_t> comp = pattern(260, 3);
  const std::vector<uint8_t> file = buildPresetFile(kClassId, comp, {}, "");
  // Empty chunks get no entry at all, so the list holds one: 48 + 260 + 8 + 20 = 336 bytes.
  ASSERT_EQ(file.size(), 48u + 260u + 8u + 20u);
  PresetFile parsed;
  std::string reason;
  ASSERT_TRUE(parsePresetFile(file, parsed, reason)) << reason;
  ASSERT_EQ(parsed.chunks.size(), 1u);
  EXPECT_EQ(parsed.find("Cont"), nullptr);
  EXPECT_TRUE(parsed.chunkBytes("Info").empty());
  EXPECT_EQ(parsed.chunkBytes("Comp"), comp);
}

TEST(VstPresetFileTest, MalformedFilesAreRefusedWithTheirReason) {
  // With 4 bytes of info the list starts at 48 + 260 + 260 + 4 = 572 and the file is 640 bytes
  // long.
  const std::vector<uint8_t> good = buildPresetFile(kClassId, pattern(260, 4), pattern(260, 5), "<x/>");
  const size_t listAt = static_cast<size_t>(littleEndian(good, 40, 8));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, "truncated"});
  cases.push_back({"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 47), "truncated"});
  cases.push_back({"list cut off", std::vector<uint8_t>(good.begin(), good.begin() + listAt + 4), "outside the file"});
  // Three entries need 60 bytes and 59 are left.
  cases.push_back({"last entry cut off", std::vector<uint8_t>(good.begin(), good.end() - 1), "more than the file"});
  std::vector<uint8_t> b = good;
  b[0] = 'X';
  cases.push_back({"magic", b, "VST3"});
  b = good;
  b[20] = 'G';
  cases.push_back({"class ID", b, "hex digits"});
  b = good;
  putLittleEndian(b, 40, 16, 8);
  cases.push_back({"list in the header", b, "into the header"});
  b = good;
  putLittleEndian(b, 40, good.size() + 100, 8);
  cases.push_back({"list past the end", b, "outside the file"});
  b = good;
  // Offset 100 lies past the header and inside the first chunk, so the position is acceptable and
  // the missing identifier is what gets refused.
  putLittleEndian(b, 40, 100, 8);
  cases.push_back({"no list there", b, "no chunk list"});
  b = good;
  putLittleEndian(b, listAt + 4, 0x7FFFFFFF, 4);
  cases.push_back({"huge count", b, "more than the file"});
  b = good;
  putLittleEndian(b, listAt + 8 + 4, 40, 8);
  cases.push_back({"chunk over the header", b, "overlaps the 48-byte header"});
  b = good;
  putLittleEndian(b, listAt + 8 + 12, good.size(), 8);
  cases.push_back({"chunk past the end", b, "past the end"});
  b = good;
  // Adding the chunk's 260 bytes to this offset exceeds the largest signed 64-bit value, so a
  // plain signed sum cannot be used to test the end.
  putLittleEndian(b, listAt + 8 + 4, 0x7FFFFFFFFFFFFFF0ull, 8);
  cases.push_back({"chunk offset overflowing", b, "past the end"});
  b = good;
  // As an unsigned number, 48 plus this size wraps round to 43, which would look like an end
  // inside the file.
  putLittleEndian(b, listAt + 8 + 12, static_cast<uint64_t>(-5), 8);
  cases.push_back({"negative size", b, "past the end"});
  for (const Case& c : cases) {
    PresetFile parsed;
    std::string reason;
    EXPECT_FALSE(parsePresetFile(c.bytes, parsed, reason)) << c.what;
    // Matching part of the message shows which check refused the file while leaving the rest of
    // the wording free.
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
    EXPECT_TRUE(parsed.chunks.empty()) << c.what;
  }
}

}  // namespace
}  // namespace plomir::tool

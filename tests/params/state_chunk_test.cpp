/*
 * Checks how plugin state is written to and read from a host stream: the exact bytes, the round
 * trip, and the refusal of damaged, short or out-of-range chunks. The tests write a good chunk
 * through a TestStream, alter its bytes or the stream's behaviour, and read it back. A failed read
 * has to leave the caller's values untouched, which readBack compares byte by byte. The fixture
 * keeps the streams it hands out until TearDown, which checks that none was seeked or asked its
 * position.
 */
#include "params/state_chunk.h"
#include "params/state_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <vector>

namespace plomir {
namespace {

using Steinberg::int32;
using Steinberg::int64;
using Steinberg::tresult;

// A host stream over a byte vector whose manners can be bent: how many bytes
// it moves per call, which result it answers, and how many bytes it claims.
class TestStream : public Steinberg::IBStream {
 public:
  std::vector<uint8_t> data;
  size_t position = 0;
  // Total bytes the stream accepts, after which write moves nothing and answers kResultFalse.
  size_t capacity = std::numeric_limits<size_t>::max();
  int32 maxPerCall = std::numeric_limits<int32>::max();
  tresult movingResult = Steinberg::kResultOk;
  // Added to the reported count only; the bytes really moved stay the same.
  int32 claimExtra = 0;
  // The size requested by each read or write call in order, which shows how a transfer was split
  // and when it was given up.
  std::vector<int32> asked;
  int positionCalls = 0;

  tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override {
    *obj = nullptr;
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override {
    asked.push_back(numBytes);
    // The smallest of the request, the per-call limit and the bytes left. At the end of the data
    // this is 0, which gives kResultFalse.
    const size_t n = std::min<size_t>({static_cast<size_t>(numBytes), static_cast<size_t>(maxPerCall),
                                       data.size() - position});
    if (n > 0) std::memcpy(buffer, data.data() + position, n);
    position += n;
    *numBytesRead = static_cast<int32>(n) + claimExtra;
    return n > 0 ? movingResult : Steinberg::kResultFalse;
  }
  tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override {
    asked.push_back(numBytes);
    const size_t n = std::min<size_t>({static_cast<size_t>(numBytes), static_cast<size_t>(maxPerCall),
                                       capacity - data.size()});
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    data.insert(data.end(), bytes, bytes + n);
    *numBytesWritten = static_cast<int32>(n) + claimExtra;
    return n > 0 ? movingResult : Steinberg::kResultFalse;
  }
  tresult PLUGIN_API seek(int64, int32, int64*) override {
    ++positionCalls;
    return Steinberg::kNotImplemented;
  }
  tresult PLUGIN_API tell(int64*) override {
    ++positionCalls;
    return Steinberg::kNotImplemented;
  }
};

// Written out here so that the checksum is checked against a second implementation. The unsigned
// product wraps modulo 2^32, as FNV-1a needs.
uint32_t referenceFnv1a(const uint8_t* bytes, size_t size) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; ++i) {
    hash = (hash ^ bytes[i]) * 16777619u;
  }
  return hash;
}

// The top byte is widened to unsigned before its shift, since a byte of 0x80 or more moved up 24
// bits does not fit a signed int.
uint32_t loadLe32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

class StateChunkTest : public testing::Test {
 protected:
  StateValues values{};
  StateValues untouched{};

  void SetUp() override {
    // All thirty entries get distinct values within their accepted ranges, so two swapped entries
    // would show up in the round trip.
    for (int i = 0; i < 20; ++i) values.values[i] = i * 0.05;
    values.values[18] = 0.3;  // not on the preset grid: must come back as stored
    for (int i = 20; i < 28; ++i) values.values[i] = (i - 19) * 0.11;
    values.values[28] = -0.75;
    values.values[29] = 2.5;
    for (double& v : untouched.values) v = 0.4321;
  }

  // Covers only streams obtained from stream(); one declared locally in a test is not checked.
  void TearDown() override {
    for (const TestStream& s : streams_) EXPECT_EQ(s.positionCalls, 0) << "the stream was seeked or asked its position";
  }

  TestStream& stream() {
    return streams_.emplace_back();
  }

  std::vector<uint8_t> chunkOf(const StateValues& v) {
    TestStream& s = stream();
    EXPECT_TRUE(writeStateChunk(&s, v));
    return s.data;
  }

  // Reads from bytes into a copy of `untouched`; returns whether it succeeded
  // and checks that a failure left the output as it was.
  bool readBack(TestStream& s, StateValues& out) {
    // Starting from a known pattern makes a partial write by a failed read visible.
    out = untouched;
    const bool ok = readStateChunk(&s, out);
    if (!ok) {
      EXPECT_EQ(std::memcmp(&out, &untouched, sizeof(out)), 0) << "output changed on failure";
    }
    return ok;
  }

  bool readBytes(const std::vector<uint8_t>& bytes) {
    TestStream& s = stream();
    s.data = bytes;
    StateValues out;
    return readBack(s, out);
  }

 private:
  // A deque keeps references valid when it grows at the end. Tests hold one stream while chunkOf
  // adds another, which a vector could move.
  std::deque<TestStream> streams_;
};

// Tests the reference itself, since the layout test relies on it.
TEST(Fnv1aReference, KnownVector) {
  const uint8_t a = 'a';
  EXPECT_EQ(referenceFnv1a(&a, 1), 0xE40C292Cu);
}

TEST_F(StateChunkTest, WrittenLayoutAndRoundTrip) {
  const std::vector<uint8_t> chunk = chunkOf(values);
  // 16 header bytes, 30 doubles of 8 bytes and a 4-byte checksum: 16 + 240 + 4 = 260.
  ASSERT_EQ(chunk.size(), 260u);
  const std::vector<uint8_t> header(chunk.begin(), chunk.begin() + 16);
  EXPECT_EQ(header, (std::vector<uint8_t>{0x50, 0x4C, 0x4F, 0x4D, 0x49, 0x52, 0x30, 0x31, 0x01, 0x00, 0x00, 0x00,
                                          0xF0, 0x00, 0x00, 0x00}));
  for (int i = 0; i < 30; ++i) {
    const uint64_t expected = std::bit_cast<uint64_t>(values.values[i]);
    for (int b = 0; b < 8; ++b) {
      // Shifting picks the bytes lowest first whatever the machine's byte order, so this fixes the
      // stored order as little-endian. Value 3, for example, starts at byte 16 + 8 * 3 = 40.
      ASSERT_EQ(chunk[16 + 8 * i + b], static_cast<uint8_t>(expected >> (8 * b))) << "value " << i << " byte " << b;
    }
  }
  // The checksum covers the 240 payload bytes and leaves out the header, which has to be checked
  // by itself.
  EXPECT_EQ(loadLe32(chunk, 256), referenceFnv1a(chunk.data() + 16, 240));

  TestStream& s = stream();
  s.data = chunk;
  StateValues out;
  ASSERT_TRUE(readBack(s, out));
  EXPECT_EQ(std::memcmp(&out, &values, sizeof(out)), 0);
  EXPECT_EQ(s.position, 260u);
}

TEST_F(StateChunkTest, ZeroShapeAsTheControllerWritesIsAccepted) {
  StateValues v = values;
  for (int i = 20; i < 30; ++i) v.values[i] = 0.0;
  EXPECT_TRUE(readBytes(chunkOf(v)));
}

TEST_F(StateChunkTest, TransfersInThreePartsAskingForTheMissingBytes) {
  TestStream& w = stream();
  w.maxPerCall = 100;
  ASSERT_TRUE(writeStateChunk(&w, values));
  // The header fits in one call. The payload moves 100 bytes at a time, so the requests shrink
  // from 240 to 140 to 40, and the 4 checksum bytes come last.
  EXPECT_EQ(w.asked, (std::vector<int32>{16, 240, 140, 40, 4}));
  EXPECT_EQ(w.data, chunkOf(values));

  TestStream& r = stream();
  r.data = w.data;
  r.maxPerCall = 100;
  StateValues out;
  ASSERT_TRUE(readBack(r, out));
  EXPECT_EQ(r.asked, (std::vector<int32>{16, 240, 140, 40, 4}));
}

TEST_F(StateChunkTest, OneBytePerCallAndFalseButMovingStreamsComplete) {
  // kResultFalse along with a positive count still means progress, so the transfer has to go on.
  for (tresult moving : {Steinberg::kResultOk, Steinberg::kResultFalse}) {
    TestStream& w = stream();
    w.maxPerCall = 1;
    w.movingResult = moving;
    ASSERT_TRUE(writeStateChunk(&w, values)) << moving;
    EXPECT_EQ(w.data, chunkOf(values));
    EXPECT_EQ(w.asked.size(), 260u);

    TestStream& r = stream();
    r.data = w.data;
    r.maxPerCall = 1;
    r.movingResult = moving;
    StateValues out;
    ASSERT_TRUE(readBack(r, out)) << moving;
    EXPECT_EQ(std::memcmp(&out, &values, sizeof(out)), 0);
  }
}

struct BadStream {
  const char* name;
  tresult result;
  int32 claimExtra;
};

TEST_F(StateChunkTest, MisbehavingStreamsFail) {
  // The first transfer asks for 16 bytes, so the false counts are 17 and -984. Using either to
  // advance would leave the buffer.
  const BadStream cases[] = {
      {"claims one byte more than asked", Steinberg::kResultOk, 1},
      {"claims a negative count", Steinberg::kResultOk, -1000},
      {"moves bytes but reports an error", Steinberg::kInternalError, 0},
      {"moves bytes but reports not implemented", Steinberg::kNotImplemented, 0},
  };
  const std::vector<uint8_t> chunk = chunkOf(values);
  for (const BadStream& c : cases) {
    TestStream& r = stream();
    r.data = chunk;
    r.movingResult = c.result;
    r.claimExtra = c.claimExtra;
    StateValues out;
    EXPECT_FALSE(readBack(r, out)) << c.name;
    // One call shows that the transfer stops at the first bad answer and does not retry.
    EXPECT_EQ(r.asked.size(), 1u) << c.name;

    TestStream& w = stream();
    w.movingResult = c.result;
    w.claimExtra = c.claimExtra;
    EXPECT_FALSE(writeStateChunk(&w, values)) << c.name;
    EXPECT_EQ(w.asked.size(), 1u) << c.name;
  }
}

// A stream that, once its bytes run out, claims the bytes it was asked for
// without moving any. The first read leaves a valid checksum where the second
// read's checksum lands; the fuzzer found the chunk then accepted from 256 bytes.
TEST_F(StateChunkTest, BytesAStreamOnlyClaimsAreNeverTakenFromAnEarlierRead) {
  struct ClaimsWhenEmpty : TestStream {
    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override {
      if (position < data.size()) return TestStream::read(buffer, numBytes, numBytesRead);
      *numBytesRead = numBytes;
      return Steinberg::kResultOk;
    }
  };
  const std::vector<uint8_t> chunk = chunkOf(values);
  StateValues out;
  TestStream honest;
  honest.data = chunk;
  ASSERT_TRUE(readStateChunk(&honest, out));
  ClaimsWhenEmpty lying;
  // Header and payload are real, and only the 4 checksum bytes are claimed. Neither the count nor
  // the result gives that away.
  lying.data.assign(chunk.begin(), chunk.begin() + 256);
  EXPECT_FALSE(readStateChunk(&lying, out));
}

TEST_F(StateChunkTest, ShortStreamsFail) {
  const std::vector<uint8_t> chunk = chunkOf(values);
  // The cuts fall before the header, inside it, right after it, one byte before the payload's end
  // at 256, and one byte before the checksum's end.
  for (size_t size : {0u, 10u, 16u, 255u, 259u}) {
    EXPECT_FALSE(readBytes(std::vector<uint8_t>(chunk.begin(), chunk.begin() + size))) << size;
  }
  TestStream& w = stream();
  // Room for the header and the first 84 payload bytes.
  w.capacity = 100;
  EXPECT_FALSE(writeStateChunk(&w, values));
  // What the stream already took stays there.
  EXPECT_EQ(w.data, std::vector<uint8_t>(chunk.begin(), chunk.begin() + 100));
}

TEST_F(StateChunkTest, NullStreamFails) {
  StateValues out = untouched;
  EXPECT_FALSE(readStateChunk(nullptr, out));
  EXPECT_EQ(std::memcmp(&out, &untouched, sizeof(out)), 0);
  EXPECT_FALSE(writeStateChunk(nullptr, values));
}

TEST_F(StateChunkTest, BytesAfterTheChunkStayUnread) {
  TestStream& s = stream();
  s.data = chunkOf(values);
  // Forty extra bytes stand for whatever a host stores behind the chunk; reading them would shift
  // its own position.
  s.data.resize(300, 0xEE);
  StateValues out;
  ASSERT_TRUE(readBack(s, out));
  EXPECT_EQ(s.position, 260u);
  EXPECT_EQ(std::memcmp(&out, &values, sizeof(out)), 0);
}

TEST_F(StateChunkTest, BadHeaderFailsBeforeThePayloadIsRead) {
  const std::vector<uint8_t> chunk = chunkOf(values);
  struct Patch {
    size_t offset;
    uint8_t byte;
  };
  // The patches touch the first and last byte of the header's three fields, so a comparison of
  // only part of a field fails. 232 is 240 less one double.
  for (const Patch p : {Patch{8, 2}, Patch{12, 232}, Patch{7, '2'}, Patch{0, 'p'}, Patch{11, 0x80}, Patch{15, 1}}) {
    TestStream& s = stream();
    s.data = chunk;
    s.data[p.offset] = p.byte;
    StateValues out;
    EXPECT_FALSE(readBack(s, out)) << p.offset;
    // Stopping at 16 proves that the header was judged before more was requested.
    EXPECT_EQ(s.position, 16u) << p.offset;
  }
}

TEST_F(StateChunkTest, AnyCorruptedByteFails) {
  const std::vector<uint8_t> chunk = chunkOf(values);
  for (size_t at = 0; at < chunk.size(); ++at) {
    // Some flips leave a valid value: 0x80 in byte 247 turns entry 28 from -0.75 into 0.75, which
    // is in range, so only the checksum can catch it.
    for (uint8_t flip : {0x01, 0x80}) {
      std::vector<uint8_t> bad = chunk;
      bad[at] ^= flip;
      EXPECT_FALSE(readBytes(bad)) << "byte " << at;
    }
  }
}

struct RangeCase {
  int index;
  double value;
  bool accepted;
};

TEST_F(StateChunkTest, ValuesOutsideTheirRangesFail) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Entries up to 27 accept 0 to 1, entry 28 accepts -1 to 1 and entry 29 accepts -3 to 3, limits
  // included. NaN needs its own cases because it compares false with both limits.
  const RangeCase cases[] = {
      {5, 1.0000001, false}, {5, 1.0, true},    {0, -1e-300, false}, {18, 0.0, true},
      {27, 1.5, false},      {20, -0.01, false}, {28, -1.0, true},    {28, -1.01, false},
      {28, 1.0, true},       {29, 3.0, true},    {29, -3.0, true},    {29, 3.5, false},
      {0, nan, false},       {22, nan, false},   {29, nan, false},    {3, inf, false},
      {29, -inf, false},     {28, -inf, false},
  };
  for (const RangeCase& c : cases) {
    StateValues v = values;
    v.values[c.index] = c.value;
    // The writer takes out-of-range values and gives them a matching checksum, so a refusal here
    // comes from the reader's range check.
    EXPECT_EQ(readBytes(chunkOf(v)), c.accepted) << "entry " << c.index << " = " << c.value;
  }
}

}  // namespace
}  // namespace plomir

/*
 * Checks the bounded text copies, the id comparison and the zeroed allocator on small fixed
 * inputs. The narrow and the widening copy share one case table, and both write into fields
 * prefilled with a marker, so a write beyond the terminator shows as a changed unit.
 */
#include "module/memory.h"
#include "module/wide_text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace plomir {
namespace {

constexpr char kCanary = '#';

struct BoundedCase {
    const char* source;
    // Counts characters without the terminator, so a field needs limit + 1 units: limit 5 stores
    // "abcde" and a zero.
    std::size_t limit;
    const char* expected;
};

constexpr BoundedCase kBoundedCases[] = {
    {"abc", 5, "abc"},        // shorter than the field
    {"abcde", 5, "abcde"},    // exactly fills it
    {"abcdefgh", 5, "abcde"}, // cut at the limit
    {"abc", 0, ""},
    {"", 3, ""},
    {nullptr, 3, ""},
};

TEST(CopyBounded, CopiesUpToTheLimitAndTerminatesInsideTheField) {
    for (const BoundedCase& c : kBoundedCases) {
        SCOPED_TRACE(c.source ? c.source : "(null)");
        char field[16];
        std::memset(field, kCanary, sizeof field);
        copyBounded(field, c.source, c.limit);
        const std::size_t n = std::strlen(c.expected);
        // The n + 1 takes in the terminator: "abcdefgh" at limit 5 compares six bytes, leaving
        // indexes 6 to 15 as canaries.
        EXPECT_EQ(std::memcmp(field, c.expected, n + 1), 0);
        // Nothing is written past the terminator, let alone past limit + 1 bytes.
        for (std::size_t i = n + 1; i < sizeof field; ++i) EXPECT_EQ(field[i], kCanary) << i;
    }
}

TEST(WidenBounded, StoresEachByteAsOneZeroExtendedUnit) {
    for (const BoundedCase& c : kBoundedCases) {
        SCOPED_TRACE(c.source ? c.source : "(null)");
        Steinberg::char16 field[16];
        // No zero-extended byte can equal this marker, as the largest is 0x00FF.
        for (auto& unit : field) unit = 0xFFFF;
        widenBounded(field, c.source, c.limit);
        const std::size_t n = std::strlen(c.expected);
        for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(field[i], static_cast<Steinberg::char16>(c.expected[i]));
        EXPECT_EQ(field[n], 0);
        for (std::size_t i = n + 1; i < 16; ++i) EXPECT_EQ(field[i], 0xFFFF) << i;
    }

    // Bytes above 0x7F are not sign-extended and not converted from any code page.
    Steinberg::char16 field[4];
    widenBounded(field, "\xE9\x80\xFF", 3);
    EXPECT_EQ(field[0], 0x00E9);
    EXPECT_EQ(field[1], 0x0080);
    EXPECT_EQ(field[2], 0x00FF);
    EXPECT_EQ(field[3], 0);
}

TEST(SameId, ComparesAllSixteenBytes) {
    unsigned char known[16];
    for (int i = 0; i < 16; ++i) known[i] = static_cast<unsigned char>(0x10 + i);
    unsigned char candidate[16];
    std::memcpy(candidate, known, 16);
    EXPECT_TRUE(sameId(known, candidate));
    for (int i : {0, 7, 15}) {
        // One flipped bit must be enough to differ; the second flip restores the byte, so each
        // round tests a single position.
        candidate[i] ^= 0x01;
        EXPECT_FALSE(sameId(known, candidate)) << i;
        candidate[i] ^= 0x01;
    }
    EXPECT_FALSE(sameId(known, nullptr));
}

TEST(AllocZeroed, GivesZeroFilledBlocks) {
    constexpr std::size_t kSize = 1 << 16;
    for (int round = 0; round < 2; ++round) {
        auto* block = static_cast<unsigned char*>(allocZeroed(kSize));
        ASSERT_NE(block, nullptr);
        for (std::size_t i = 0; i < kSize; ++i) ASSERT_EQ(block[i], 0) << i;
        // Dirties the block before freeing it, so a second round that gets the same memory back
        // fails unless it was cleared again.
        std::memset(block, 0x5A, kSize);
        freeBlock(block);
    }
    freeBlock(nullptr);
}

}  // namespace
}  // namespace plomir

/*
 * Tests the Shift_JIS character boundary. isTrail takes a line and a 1-based position and, as the
 * cases expect, finds the second byte of a pair by pairing bytes from the line's start, so a trail
 * byte that also lies in the lead set is still told apart. A table of cases drives isTrail.
 * Further tests check that the single-byte boundary reports no trail bytes, that the lead set is
 * exactly 0x81–0x9F and 0xE0–0xFC, and that align moves a position only when it falls on a trail
 * byte.
 */
#include "charboundary.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qirt::CharBoundary;

// i counts from 1, so 0 and any position past the line's length are never a trail byte; trail is
// what isTrail must return there.
struct TrailCase {
    const char* name;
    std::string line;
    std::int64_t i;
    bool trail;
};

class ShiftJisTrail : public testing::TestWithParam<TrailCase> {};

TEST_P(ShiftJisTrail, CountsLeadBytesBefore) {
    EXPECT_EQ(CharBoundary::shiftJis().isTrail(GetParam().line, GetParam().i), GetParam().trail);
}

// "あ" is 0x82 0xA0; "院" is 0x89 0x40; "姐" is 0x88 0x9F, both of its bytes lead bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, ShiftJisTrail,
    testing::Values(TrailCase{"FirstByteNever", "\x82\xa0", 1, false},
                    TrailCase{"SecondOfA", "\x82\xa0", 2, true},
                    TrailCase{"AfterAsciiLead", "a\x82\xa0", 2, false},
                    TrailCase{"AsciiTrail", "\x89\x40", 2, true},
                    TrailCase{"LeadAfterCharacter", "\x82\xa0\x82\xa0", 3, false},
                    // A trail byte that is itself in the lead set is still told apart.
                    TrailCase{"LeadSetTrailIsTrail", "\x88\x9f", 2, true},
                    TrailCase{"AfterLeadSetTrail", "\x88\x9f\x88\x9f", 3, false},
                    TrailCase{"RunPairsFromFront", "\x88\x9f\x88\x9f", 4, true},
                    TrailCase{"HalfWidthKanaIsSingle", "\xb1\xb2", 2, false},
                    TrailCase{"BelowOne", "\x82\xa0", 0, false},
                    TrailCase{"PastEnd", "\x82\xa0", 3, false},
                    TrailCase{"NulIsNoTrail", std::string("\x82\0", 2), 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CharBoundary, SingleByteHasNoTrailBytes) {
    const CharBoundary none = CharBoundary::singleByte();
    EXPECT_NE(none.family(), CharBoundary::Family::DoubleByte);
    EXPECT_FALSE(none.isTrail("\x82\xa0", 2));
}

TEST(CharBoundary, LeadSetIsTheUnionOfRanges) {
    const CharBoundary sjis = CharBoundary::shiftJis();
    EXPECT_EQ(sjis.family(), CharBoundary::Family::DoubleByte);
    for (int b = 0; b < 256; ++b) {
        const bool lead = (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc);
        EXPECT_EQ(sjis.isLeadByte(static_cast<std::uint8_t>(b)), lead) << b;
    }
}

// In "a\x82\xa0z", position 2 is the lead byte and stays; position 3 is its trail and moves to 4,
// the next character; 0 stays 0.
TEST(CharBoundary, AlignMovesOffTrailBytesOnly) {
    const CharBoundary sjis = CharBoundary::shiftJis();
    const std::string line = "a\x82\xa0z";
    EXPECT_EQ(sjis.align(line, 2), 2);
    EXPECT_EQ(sjis.align(line, 3), 4);
    EXPECT_EQ(sjis.align(line, 0), 0);
}

} // namespace

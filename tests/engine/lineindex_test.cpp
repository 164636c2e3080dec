/*
 * Tests LineIndex, which holds line start offsets in blocks, by pushing starts and reading every
 * one back. The helpers build the expected starts (rising, joined) and read an index back through
 * size() and operator[] (all). The table checks offsets just under, at and past 4 GiB from a
 * block's first start, and runs across a block edge. The edit tests check setBack, a popBack then
 * push at a block edge, and append, which moves another index's starts onto the end and leaves
 * that index empty.
 */
#include "lineindex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using qirt::LineIndex;
using Starts = std::vector<std::uint64_t>;

// Offsets in GiB put cases just under and past 4 GiB from a block's first start; 4 GiB - 1 is the
// largest distance a 4-byte entry holds.
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
// 2^18 = 262144 starts; the edge cases land on a block edge only if this matches the index's own
// block size.
constexpr std::int64_t kBlock = std::int64_t{1} << 18; // starts a block holds

// Reads through operator[] so that every position is checked, not only back().
Starts all(const LineIndex& index) {
    Starts out;
    for (std::int64_t i = 0; i < index.size(); ++i) {
        out.push_back(index[i]);
    }
    return out;
}

// Starts that rise by step, from first; a block is full after kBlock of them.
Starts rising(std::uint64_t first, std::uint64_t step, std::int64_t count) {
    Starts out;
    for (std::int64_t i = 0; i < count; ++i) {
        // For example, rising(7, 3, 3) gives 7, 10, 13.
        out.push_back(first + static_cast<std::uint64_t>(i) * step);
    }
    return out;
}

Starts joined(Starts a, const Starts& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct IndexCase {
    const char* name;
    Starts starts;
};

class Index : public testing::TestWithParam<IndexCase> {};

// Every start reads back exactly as pushed, in 4-byte and 8-byte blocks alike.
TEST_P(Index, StartsReadBackAsPushed) {
    LineIndex index;
    for (const std::uint64_t s : GetParam().starts) {
        index.push(s);
    }
    EXPECT_EQ(all(index), GetParam().starts);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Index,
    testing::Values(IndexCase{"Small", {0, 1, 2, 40}},
                    IndexCase{"JustUnder4GiBFromTheBlocksFirst", {0, 4 * kGiB - 1}},
                    IndexCase{"4GiBFromTheBlocksFirst", {0, 1, 4 * kGiB, 4 * kGiB + 7}},
                    IndexCase{"FirstStartBeyond4GiB", {5 * kGiB, 5 * kGiB + 1, 9 * kGiB + 2}},
                    IndexCase{"AcrossABlockEdge", rising(7, 3, kBlock + 5)},
                    // The second block starts near the first's end: its distances begin again at 0.
                    IndexCase{"SecondBlockBeyond4GiB",
                              joined(rising(0, 1, kBlock), rising(6 * kGiB, 100, 10))},
                    IndexCase{"WideBlockThenNarrowOne",
                              joined(joined(rising(0, 1, 10), rising(5 * kGiB, 1, kBlock - 10)),
                                     rising(5 * kGiB + kBlock, 2, 10))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IndexEdits, SetBackMovesTheLastStartEvenPast4GiB) {
    LineIndex index;
    index.push(0);
    index.push(10);
    // setBack replaces the last start rather than adding one, so the size stays 2.
    index.setBack(11);
    EXPECT_EQ(all(index), (Starts{0, 11}));
    index.setBack(4 * kGiB + 11);
    EXPECT_EQ(all(index), (Starts{0, 4 * kGiB + 11}));
}

TEST(IndexEdits, APushAfterAPopAtABlockEdgeStartsTheBlockAfresh) {
    LineIndex index;
    for (const std::uint64_t s : rising(0, 1, kBlock)) {
        index.push(s);
    }
    // The first block already holds kBlock starts, so this push opens a second block; popping it
    // must drop that block.
    index.push(8 * kGiB); // a wide block of one
    index.popBack();
    index.push(kBlock + 3); // the kept block, narrow again, from its new first start
    index.push(kBlock + 4);
    EXPECT_EQ(index.size(), kBlock + 2);
    EXPECT_EQ(index[kBlock - 1], static_cast<std::uint64_t>(kBlock - 1));
    EXPECT_EQ(index[kBlock], static_cast<std::uint64_t>(kBlock + 3));
    EXPECT_EQ(index[kBlock + 1], static_cast<std::uint64_t>(kBlock + 4));
}

TEST(IndexEdits, AppendedRunsReadOnAfterTheFirst) {
    LineIndex head;
    LineIndex tail;
    for (const std::uint64_t s : rising(0, 2, kBlock + 3)) {
        head.push(s);
    }
    for (const std::uint64_t s : rising(10 * kGiB, 5, 4)) {
        tail.push(s);
    }
    head.append(std::move(tail));
    EXPECT_EQ(all(head), joined(rising(0, 2, kBlock + 3), rising(10 * kGiB, 5, 4)));
    EXPECT_EQ(tail.size(), 0);
    head.popBack();
    // The tail's starts are 10 GiB + 0, 5, 10, 15; popping 15 leaves 10 GiB + 10 at the back.
    EXPECT_EQ(head.back(), 10 * kGiB + 10);
}

} // namespace

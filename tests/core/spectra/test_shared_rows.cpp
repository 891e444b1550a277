// Shared rows: copies share every chunk until one of them writes; a write copies only the chunk
// it lands in, and never shows in another copy (an undo step must keep what it saw).
#include "spectra/shared_rows.h"

#include <gtest/gtest.h>

#include <numeric>

namespace kestrane {
namespace {

using Rows = SharedRows<long long>;
constexpr std::size_t kChunk = Rows::kChunkRows;

Rows Counting(std::size_t n) {
    std::vector<long long> v(n);
    std::iota(v.begin(), v.end(), 0);
    return v;
}

TEST(SharedRows, AWriteCopiesOnlyItsChunk) {
    Rows a = Counting(3 * kChunk + 5);
    const Rows kept = a;
    EXPECT_TRUE(kept.SharesWith(a));
    EXPECT_EQ(&kept[0], &a[0]);

    a.Edit(kChunk + 1) = -1;
    EXPECT_FALSE(kept.SharesWith(a));
    EXPECT_EQ(kept[kChunk + 1], static_cast<long long>(kChunk + 1));
    EXPECT_EQ(a[kChunk + 1], -1);
    EXPECT_NE(&kept[kChunk], &a[kChunk]); // the written chunk is a copy
    EXPECT_EQ(&kept[0], &a[0]);           // the others are still shared
    EXPECT_EQ(&kept[3 * kChunk + 4], &a[3 * kChunk + 4]);

    const long long* own = &a[kChunk];
    a.Edit(kChunk + 2) = -2; // no longer shared: changed in place
    EXPECT_EQ(&a[kChunk], own);
}

TEST(SharedRows, SettingAnEqualValueCopiesNothing) {
    Rows a = Counting(kChunk + 1);
    const Rows kept = a;
    a.Set(3, 3);
    EXPECT_TRUE(kept.SharesWith(a));
    a.Set(3, 4);
    EXPECT_EQ(a[3], 4);
    EXPECT_EQ(kept[3], 3);
}

// Growing, inserting and erasing in a copy, across chunk ends, leave the other copy whole.
struct ShapeCase {
    const char* name;
    std::size_t size;
    std::size_t at;
};

class SharedRowsShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(SharedRowsShape, InsertEraseAndPushBackMatchAVector) {
    const ShapeCase& c = GetParam();
    const Rows original = Counting(c.size);
    std::vector<long long> model = original.ToVector();

    Rows a = original;
    a.insert(c.at, -7);
    model.insert(model.begin() + static_cast<std::ptrdiff_t>(c.at), -7);
    EXPECT_EQ(a.ToVector(), model);
    a.push_back(-8);
    model.push_back(-8);
    EXPECT_EQ(a.ToVector(), model);
    a.erase(c.at + 1);
    model.erase(model.begin() + static_cast<std::ptrdiff_t>(c.at) + 1);
    EXPECT_EQ(a.ToVector(), model);
    EXPECT_EQ(a.size(), model.size());
    EXPECT_EQ(a.back(), -8);

    EXPECT_EQ(original, Counting(c.size));
    EXPECT_EQ(std::distance(original.begin(), original.end()), static_cast<std::ptrdiff_t>(c.size));
}

INSTANTIATE_TEST_SUITE_P(Places, SharedRowsShape,
                         ::testing::Values(ShapeCase{"front", 2 * kChunk, 0},
                                           ShapeCase{"chunk_end", 2 * kChunk, kChunk - 1},
                                           ShapeCase{"chunk_start", 2 * kChunk, kChunk},
                                           ShapeCase{"last", 2 * kChunk + 3, 2 * kChunk + 2},
                                           ShapeCase{"small", 3, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrane

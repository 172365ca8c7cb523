// The small lists inside Document records: elements kept across the move from inline room to the
// heap and back, copies independent of their originals, and comparison by elements.
#include "md/compact_list.hpp"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "md/document.hpp"

namespace tovik::md {
namespace {

std::vector<std::uint32_t> iota(std::uint32_t n) {
  std::vector<std::uint32_t> out(n);
  std::iota(out.begin(), out.end(), 100u);
  return out;
}

TEST(CompactList, KeepsItsElementsAtEverySize) {
  // Sizes around the inline room (two) and around the heap doublings.
  for (std::uint32_t n : {0u, 1u, 2u, 3u, 4u, 5u, 9u, 1000u}) {
    IndexList list;
    for (std::uint32_t v : iota(n)) list.push_back(v);
    EXPECT_EQ(list.size(), n);
    EXPECT_EQ(list.empty(), n == 0);
    EXPECT_EQ(list, iota(n)) << n;
    EXPECT_EQ(std::vector<std::uint32_t>(list.begin(), list.end()), iota(n)) << n;

    list.shrink_to_fit();
    EXPECT_EQ(list.capacity(), std::max<std::size_t>(n, 2)) << n;
    EXPECT_EQ(list, iota(n)) << n;
    if (n > 0) {
      EXPECT_EQ(list.front(), 100u);
      EXPECT_EQ(list.back(), 100u + n - 1);
    }
  }
}

TEST(CompactList, CopiesAndMovesAreIndependent) {
  for (std::uint32_t n : {1u, 2u, 7u}) {
    const std::vector<std::uint32_t> values = iota(n);
    IndexList original(values.begin(), values.end());
    IndexList copy = original;
    copy.push_back(7);
    copy[0] = 1;
    EXPECT_EQ(original, iota(n)) << n;

    IndexList assigned;
    assigned = original;
    EXPECT_EQ(assigned, original) << n;

    IndexList moved = std::move(original);
    EXPECT_EQ(moved, iota(n)) << n;
    EXPECT_TRUE(original.empty()) << n;  // NOLINT(bugprone-use-after-move): a moved list is empty
    original.push_back(5);               // and still usable
    EXPECT_EQ(original, (std::vector<std::uint32_t>{5}));

    IndexList target = {1, 2, 3, 4};
    target = std::move(moved);
    EXPECT_EQ(target, iota(n)) << n;
  }
}

TEST(CompactList, PushingItsOwnElementWhileGrowing) {
  // The value pushed lives in the list whose storage the push replaces.
  IndexList list = {1, 2};
  list.push_back(list[0]);
  list.push_back(list.back());
  list.push_back(list[1]);
  EXPECT_EQ(list, (std::vector<std::uint32_t>{1, 2, 1, 1, 2}));
}

TEST(CompactList, ComparesSegmentsFieldByField) {
  SegmentList a = {{{0, 3}, {10, 13}, true}};
  SegmentList b = a;
  EXPECT_EQ(a, b);
  b[0].exact = false;
  EXPECT_FALSE(a == b);
  b = a;
  b.push_back({{3, 4}, {13, 18}, false});
  EXPECT_FALSE(a == b);
  EXPECT_EQ(b.size(), 2u);
  EXPECT_EQ(b[1].source, (Span{13, 18}));
}

}  // namespace
}  // namespace tovik::md

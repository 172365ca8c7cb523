// Which mappings count as the allocator's heaps when huge pages are asked for.
#include "support/allocator.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

using Ranges = std::vector<std::pair<std::uintptr_t, std::uintptr_t>>;
using tovik::allocator::heap_ranges;

TEST(HeapRanges, ProgramBreakAndArenaHeapsWithTheirReservedRest) {
  const char* maps =
      "55eacc000000-55eacc100000 r-xp 00000000 fd:01 1234                       /usr/bin/tovik\n"
      "55eacc9ea000-55eacea0f000 rw-p 00000000 00:00 0                          [heap]\n"
      // An arena heap: 32 MB in use at a multiple of 64 MB, then the reserved rest of the 64 MB.
      "7f4e44000000-7f4e46001000 rw-p 00000000 00:00 0 \n"
      // The reserved rest, merged with reserved memory after the heap's 64 MB: cut at 64 MB.
      "7f4e46001000-7f4e49000000 ---p 00000000 00:00 0 \n"
      // Anonymous memory that neither starts a heap nor continues one.
      "7f4e49000000-7f4e49100000 rw-p 00000000 00:00 0 \n"
      // A thread stack and a block with a mapping of its own, not aligned to 64 MB.
      "7f4e493fe000-7f4e49bfe000 rw-p 00000000 00:00 0 \n"
      "7f4e49bff000-7f4e4a3ff000 rw-p 00000000 00:00 0\n"
      // A file that happens to start at a multiple of 64 MB.
      "7f4e4c000000-7f4e4c100000 r--p 00000000 fd:01 99                         /usr/lib/x.so\n"
      "7ffc0fe00000-7ffc0ff00000 rw-p 00000000 00:00 0                          [stack]\n";
  const Ranges expected = {
      {0x55eacc9ea000, 0x55eacea0f000},
      {0x7f4e44000000, 0x7f4e46001000},
      {0x7f4e46001000, 0x7f4e48000000},
  };
  EXPECT_EQ(heap_ranges(maps), expected);
}

TEST(HeapRanges, LinesThatAreNotMappingsAreSkipped) {
  EXPECT_TRUE(heap_ranges("").empty());
  EXPECT_TRUE(heap_ranges("\n\n").empty());
  EXPECT_TRUE(heap_ranges("garbage\n7f4e44000000 rw-p\n7f4e44000000-zz rw-p 0 00:00 0\n").empty());
  // A range that ends before it starts, and a heap line without its final newline.
  EXPECT_EQ(heap_ranges("7f4e48000000-7f4e44000000 rw-p 00000000 00:00 0\n"
                        "55eacc9ea000-55eacea0f000 rw-p 00000000 00:00 0 [heap]"),
            (Ranges{{0x55eacc9ea000, 0x55eacea0f000}}));
}

}  // namespace

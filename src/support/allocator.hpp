// Settings of the C library's allocator for runs that build and keep many small records.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace tovik::allocator {

// At most two arenas, heaps that grow 32 MB at a time, blocks of up to 4 MB taken from the heaps;
// call before anything allocates much.
void tune();

// Asks the kernel for transparent huge pages in the allocator's heaps, where the kernel grants
// them on request: a run that builds tens of megabytes of records then takes a few thousand page
// faults instead of tens of thousands. Meant for large runs only: a small one would round its
// memory up to 2 MB pages for nothing.
//
// Each call advises the heaps again when `recent` (memory the calling thread has just allocated,
// or null) lies in no heap advised so far or the program break has grown past the advised part:
// the kernel gives new heap memory small pages until it is advised. A thread re-reads the heaps
// at most 32 times; otherwise a call only compares addresses.
void use_huge_pages(const void* recent = nullptr);

// The address ranges of the allocator's heaps in a /proc/self/maps listing: the program break
// ("[heap]") and the heaps of the other arenas, anonymous mappings that start at a multiple of
// 64 MB with the reserved rest of those 64 MB after them.
std::vector<std::pair<std::uintptr_t, std::uintptr_t>> heap_ranges(std::string_view maps);

}  // namespace tovik::allocator

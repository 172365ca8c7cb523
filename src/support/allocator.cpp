#include "support/allocator.hpp"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <string>

#include "support/files.hpp"

namespace tovik::allocator {

namespace {

// glibc keeps every arena but the main one in heaps of this size, reserved at addresses aligned
// to it: the part in use readable and writable, the rest without access.
constexpr std::uintptr_t kArenaHeap = std::uintptr_t{64} << 20;
constexpr int kMaxRounds = 32;

// A sanitizer brings its own allocator: glibc's heaps are not where the records are.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif
#else
constexpr bool kOwnAllocator = false;
#endif

struct Mapping {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  std::string_view name;  // empty for anonymous memory
};

std::string_view next_field(std::string_view& line) {
  auto begin = line.find_first_not_of(' ');
  if (begin == std::string_view::npos) begin = line.size();
  line.remove_prefix(begin);
  auto end = std::min(line.find(' '), line.size());
  std::string_view field = line.substr(0, end);
  line.remove_prefix(end);
  return field;
}

bool parse_hex(std::string_view text, std::uintptr_t& value) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return ec == std::errc() && ptr == text.data() + text.size();
}

// "start-end perms offset device inode [name]"
bool parse_mapping(std::string_view line, Mapping& out) {
  std::string_view range = next_field(line);
  auto dash = range.find('-');
  if (dash == std::string_view::npos || !parse_hex(range.substr(0, dash), out.start) ||
      !parse_hex(range.substr(dash + 1), out.end)) {
    return false;
  }
  for (int i = 0; i < 4; ++i) {
    if (next_field(line).empty()) return false;
  }
  auto name = line.find_first_not_of(' ');
  out.name = name == std::string_view::npos ? std::string_view() : line.substr(name);
  return true;
}

}  // namespace

void tune() {
  // The parsing threads allocate the documents that the rest of the run keeps; one arena for all
  // of them, besides the main one, keeps those documents dense and the peak memory low.
  ::mallopt(M_ARENA_MAX, 2);
  // Heaps grow 32 MB at a time instead of a page at a time: a thread's arena otherwise changes the
  // protection of its heap once per new page (thousands of system calls while documents are built
  // or read from the cache). Untouched room costs address space, not memory.
  ::mallopt(M_TOP_PAD, 32 << 20);
  // Setting the pad fixes the size from which blocks get mappings of their own at 128 KB (it
  // would grow with use otherwise); the vectors of a large run's results are reused from the
  // heaps instead, up to 4 MB.
  ::mallopt(M_MMAP_THRESHOLD, 4 << 20);
}

std::vector<std::pair<std::uintptr_t, std::uintptr_t>> heap_ranges(std::string_view maps) {
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges;
  std::uintptr_t heap_end = 0;      // end of the 64 MB of the arena heap being read
  std::uintptr_t previous_end = 0;  // the previous mapping's end
  while (!maps.empty()) {
    auto eol = std::min(maps.find('\n'), maps.size());
    std::string_view line = maps.substr(0, eol);
    maps.remove_prefix(std::min(eol + 1, maps.size()));
    Mapping m;
    if (!parse_mapping(line, m) || m.end <= m.start) continue;
    std::uintptr_t to = 0;
    if (m.name == "[heap]") {
      to = m.end;
    } else if (m.name.empty() && m.start % kArenaHeap == 0) {
      heap_end = m.start + kArenaHeap;
      to = std::min(m.end, heap_end);
    } else if (m.name.empty() && m.start == previous_end && m.start < heap_end) {
      to = std::min(m.end, heap_end);  // the reserved rest of the heap after its part in use
    }
    previous_end = m.end;
    if (to > m.start) ranges.emplace_back(m.start, to);
  }
  return ranges;
}

namespace {

// The heaps one thread has advised, and how often it has read them.
class HugePageAdvisor {
 public:
  void cover(const void* recent) {
    const auto at = reinterpret_cast<std::uintptr_t>(recent);
    const auto program_break = reinterpret_cast<std::uintptr_t>(::sbrk(0));  // no system call
    bool known = at == 0;
    for (const auto& [start, end] : advised_) known = known || (at >= start && at < end);
    if (known && program_break <= advised_break_) return;
    if (rounds_ >= kMaxRounds) return;
    ++rounds_;
    advise(program_break);
  }

 private:
  void advise(std::uintptr_t program_break) {
    auto maps = files::read_file("/proc/self/maps");
    advised_ = maps ? heap_ranges(*maps) : decltype(advised_){};
    for (const auto& [start, end] : advised_) {
      // Advice only: where the kernel refuses it, pages stay small.
      ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }
    advised_break_ = program_break;
  }

  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> advised_;
  std::uintptr_t advised_break_ = 0;
  int rounds_ = 0;
};

}  // namespace

void use_huge_pages(const void* recent) {
  if (kOwnAllocator) return;
  thread_local HugePageAdvisor advisor;
  advisor.cover(recent);
}

}  // namespace tovik::allocator

// Parsing of a pass's inputs, sequential or in contiguous chunks on scoped worker threads.
#include "commands/parse_inputs.hpp"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <exception>
#include <memory>
#include <sstream>
#include <string_view>
#include <thread>

#include "cache/parse_cache.hpp"
#include "md/convert.hpp"
#include "support/allocator.hpp"
#include "support/files.hpp"
#include "support/utf8.hpp"

namespace tovik::commands {

namespace {

// Caps the worker threads whatever the processor count: chunk_sizes takes min(processors, 4), so
// 16 processors and 100 inputs give 4 chunks of 25.
constexpr std::size_t kMaxWorkers = 4;
// Written into every slot of a chunk whose work threw, so callers see one message per affected
// input and no partial results.
constexpr std::string_view kWorkerFailed = "Markdown worker did not finish; rerun the check.";

// Text already in memory wins over the path, and is copied because the input is const. A read
// failure and invalid UTF-8 both get the "Cannot read UTF-8 Markdown" prefix, and a parser error
// gets "Cannot parse Markdown".
ParseResult parse_one(const ParseInput& input, const ParseFunction& parse) {
  std::string text;
  if (input.text) {
    text = *input.text;
  } else {
    auto read = files::read_file(input.path);
    if (!read) return "Cannot read UTF-8 Markdown: " + read.error();
    text = std::move(*read);
  }
  // Validated before parsing, so the parse function only ever receives valid UTF-8.
  if (!utf8::is_valid(text)) return "Cannot read UTF-8 Markdown: " + utf8::invalid_description(text);
  auto parsed = parse(std::move(text));
  if (auto* error = std::get_if<std::string>(&parsed)) return "Cannot parse Markdown: " + *error;
  return std::get<DocumentPtr>(parsed);
}

// Parses inputs [begin, end) into the same slots of `results`. When the work ends by an
// unexpected failure (an exception from the parser, memory exhausted), every input of the range
// gets the worker error instead of a partial result. Worker threads build most of the memory of
// a large run, so they ask for huge pages wherever their documents land.
void parse_chunk(const std::vector<ParseInput>& inputs, const ParseFunction& parse, const AfterParse& after,
                 std::size_t begin, std::size_t end, std::vector<ParseResult>& results, bool worker) {
  try {
    // Before the first parse, a short-lived 64-byte heap block allocated on this thread gives
    // use_huge_pages an address. Sequential runs skip this.
    if (worker) allocator::use_huge_pages(std::make_unique<char[]>(64).get());
    for (std::size_t i = begin; i < end; ++i) {
      results[i] = parse_one(inputs[i], parse);
      // The hook may replace results[i], so the huge-page check below reads the slot after the
      // hook and marks whichever document ended up there.
      if (after) after(i, results[i]);
      if (auto* doc = std::get_if<DocumentPtr>(&results[i]); worker && doc)
        allocator::use_huge_pages(doc->get());
    }
  } catch (...) {
    // Overwrites the whole range, including slots already parsed and already passed to the hook.
    // The hook is not run again for the failure message.
    for (std::size_t i = begin; i < end; ++i) results[i] = std::string(kWorkerFailed);
  }
}

}  // namespace

// The path is empty because the text is supplied. The lambda calls md::parse_document directly,
// bypassing any cache, and turns its error into the string alternative.
ParseResult parse_text(std::string text) {
  ParseInput input{"", std::move(text)};
  return parse_one(input, [](std::string source) -> std::variant<DocumentPtr, std::string> {
    auto document = md::parse_document(std::move(source));
    if (!document) return document.error();
    return std::make_shared<const md::Document>(std::move(*document));
  });
}

namespace {

// ---- Control group quota ----

std::vector<std::string_view> split(std::string_view text, char separator) {
  // Keeps empty parts: "a,,b" gives {"a", "", "b"}, a trailing separator gives a trailing "", and
  // empty text gives {""}.
  std::vector<std::string_view> parts;
  while (true) {
    auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

bool contains(const std::vector<std::string_view>& items, std::string_view item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

// Mount points in mountinfo write space, tab, newline and backslash as octal escapes ("\040").
std::string unescape_octal(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // Requires three characters after the backslash; "a\040b" becomes "a b". A backslash not
    // followed by three octal digits is copied as is.
    if (field[i] == '\\' && i + 3 < field.size()) {
      auto digits = field.substr(i + 1, 3);
      if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

std::optional<long long> to_integer(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::size_t> processors_of(long long quota, long long period) {
  // Rounds up: quota 150000 with period 100000 gives (150000+99999)/100000 = 2. A non-positive
  // value, such as v1's -1 meaning no quota, yields nothing.
  if (quota <= 0 || period <= 0) return std::nullopt;
  return static_cast<std::size_t>((quota + period - 1) / period);
}

// cgroup v2: "cpu.max" holds "QUOTA PERIOD" or "max PERIOD".
std::optional<std::size_t> v2_quota(const ReadText& read, const std::string& dir) {
  auto text = read(dir + "/cpu.max");
  if (!text) return std::nullopt;
  std::istringstream in(*text);
  std::string quota, period;
  // Fewer than two fields, or "max" in place of the quota, means no limit at this level.
  if (!(in >> quota >> period) || quota == "max") return std::nullopt;
  auto q = to_integer(quota), p = to_integer(period);
  if (!q || !p) return std::nullopt;
  return processors_of(*q, *p);
}

// cgroup v1: "cpu.cfs_quota_us" (-1 without a quota) and "cpu.cfs_period_us".
std::optional<std::size_t> v1_quota(const ReadText& read, const std::string& dir) {
  auto quota = read(dir + "/cpu.cfs_quota_us");
  auto period = read(dir + "/cpu.cfs_period_us");
  // Both files must be readable; if either read fails, this directory is ignored.
  if (!quota || !period) return std::nullopt;
  auto q = to_integer(*quota), p = to_integer(*period);
  if (!q || !p) return std::nullopt;
  return processors_of(*q, *p);
}

struct Mount {
  std::string root;   // the directory of the hierarchy that is mounted
  std::string point;  // where it is mounted
};

// The tightest quota of the group at `group_path` and of every ancestor up to the mount.
std::optional<std::size_t> tightest_quota(const ReadText& read, const Mount& mount,
                                          std::string_view group_path,
                                          std::optional<std::size_t> (*quota_of)(const ReadText&,
                                                                                 const std::string&)) {
  // The group path is made relative to the mounted root. With root "/a", "/a/b" gives "/b", while
  // "/ab" is rejected because the remainder does not start with '/'.
  std::string_view relative = group_path;
  if (mount.root != "/") {
    if (!relative.starts_with(mount.root)) return std::nullopt;
    relative.remove_prefix(mount.root.size());
    if (!relative.empty() && relative.front() != '/') return std::nullopt;
  }
  // For mount point "/sys/fs/cgroup" and relative "/u/x", the chain is the mount point, then
  // ".../u", then ".../u/x". Empty parts from doubled or leading slashes are skipped.
  std::string dir = mount.point;
  std::vector<std::string> chain = {dir};
  for (std::string_view part : split(relative, '/')) {
    if (part.empty()) continue;
    dir += "/";
    dir += part;
    chain.push_back(dir);
  }
  std::optional<std::size_t> tightest;
  for (const auto& d : chain) {
    // Directories without a quota do not count; the smallest processor count found anywhere in the
    // chain wins.
    if (auto q = quota_of(read, d); q && (!tightest || *q < *tightest)) tightest = q;
  }
  return tightest;
}

}  // namespace

ParseFunction cached_parser(cache::ParseCache& cache) {
  // Captures the cache by reference, so each call goes through the same cache object.
  return [&cache](std::string text) -> std::variant<DocumentPtr, std::string> {
    auto doc = cache.get_or_parse(std::move(text));
    if (!doc) return doc.error();
    return std::move(*doc);
  };
}

std::optional<std::size_t> cgroup_cpu_quota(const ReadText& read) {
  auto groups = read("/proc/self/cgroup");
  auto mounts = read("/proc/self/mountinfo");
  if (!groups || !mounts) return std::nullopt;

  std::optional<std::string> v2_path, v1_path;
  // Each line is "ID:CONTROLLERS:PATH". The path is everything after the second colon, so it may
  // itself contain colons, and lines with fewer than two colons are skipped. A later line of the
  // same kind overrides an earlier one.
  for (std::string_view line : split(*groups, '\n')) {
    auto first = line.find(':');
    auto second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    std::string_view id = line.substr(0, first);
    std::string_view controllers = line.substr(first + 1, second - first - 1);
    std::string_view path = line.substr(second + 1);
    if (id == "0" && controllers.empty()) {
      v2_path = std::string(path);
    } else if (contains(split(controllers, ','), "cpu")) {
      v1_path = std::string(path);
    }
  }

  std::optional<Mount> v2_mount, v1_mount;
  for (std::string_view line : split(*mounts, '\n')) {
    // "ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [OPTIONAL...] - FSTYPE SOURCE SUPER_OPTIONS"
    auto dash = line.find(" - ");
    if (dash == std::string_view::npos) continue;
    auto before = split(line.substr(0, dash), ' ');
    auto after = split(line.substr(dash + 3), ' ');
    if (before.size() < 5 || after.size() < 3) continue;
    Mount mount{unescape_octal(before[3]), unescape_octal(before[4])};
    // Only the first cgroup2 mount, and the first v1 mount whose options include cpu, are used.
    if (after[0] == "cgroup2" && !v2_mount) {
      v2_mount = mount;
    } else if (after[0] == "cgroup" && !v1_mount && contains(split(after[2], ','), "cpu")) {
      v1_mount = mount;
    }
  }

  std::optional<std::size_t> quota;
  // When both v2 and v1 report a quota, the smaller one is kept.
  auto tighten = [&](std::optional<std::size_t> q) {
    if (q && (!quota || *q < *quota)) quota = q;
  };
  if (v2_path && v2_mount) tighten(tightest_quota(read, *v2_mount, *v2_path, v2_quota));
  if (v1_path && v1_mount) tighten(tightest_quota(read, *v1_mount, *v1_path, v1_quota));
  return quota;
}

std::size_t usable_processors() {
  std::size_t count = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask is preferred. When that call fails, the hardware count is used instead,
  // which may be 0.
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    count = static_cast<std::size_t>(CPU_COUNT(&set));
  } else {
    count = std::thread::hardware_concurrency();  // 0 when unknown
  }
  auto quota = cgroup_cpu_quota([](const std::string& path) -> std::optional<std::string> {
    auto text = files::read_file(path);
    if (!text) return std::nullopt;
    return std::move(*text);
  });
  // The quota only ever lowers the count: 8 CPUs in the mask with a 2.5-CPU quota gives 3.
  if (quota) count = std::min(count, std::max<std::size_t>(*quota, 1));
  return count == 0 ? 1 : count;
}

std::vector<std::size_t> chunk_sizes(std::size_t inputs, std::size_t processors) {
  // Ceiling division, so the last chunk absorbs the shortfall: 100 inputs and 3 workers give chunk
  // size 34 and sizes 34, 34, 32.
  std::size_t workers = std::min(processors, kMaxWorkers);
  // Zero inputs also land here and yield the single size {0}.
  if (workers <= 1 || inputs < kMinInputsForWorkers) return {inputs};
  std::size_t chunk = (inputs + workers - 1) / workers;
  std::vector<std::size_t> sizes;
  for (std::size_t done = 0; done < inputs; done += chunk) sizes.push_back(std::min(chunk, inputs - done));
  return sizes;
}

std::vector<ParseResult> parse_inputs(const std::vector<ParseInput>& inputs, const ParseFunction& parse,
                                      const AfterParse& after) {
  // Reads the affinity mask and cgroup files on every call.
  return parse_inputs(inputs, parse, usable_processors(), after);
}

void run_chunks(std::size_t count, std::size_t processors, const ChunkWork& work) {
  std::vector<std::size_t> sizes = chunk_sizes(count, processors);
  // With one chunk the work runs on the calling thread with on_worker false, and no thread is
  // created.
  if (sizes.size() <= 1) {
    work(0, count, false);
    return;
  }
  // Each chunk is its own range; all are joined before the caller reads any result.
  std::vector<std::thread> workers;
  workers.reserve(sizes.size());
  std::size_t begin = 0;
  for (std::size_t size : sizes) {
    std::size_t end = begin + size;
    try {
      // std::cref keeps each thread from copying the std::function; the join below guarantees
      // `work` outlives every thread.
      workers.emplace_back(std::cref(work), begin, end, true);
    } catch (...) {
      // Threads already started keep running while this chunk runs inline. The loop then goes on
      // trying to start threads for later chunks.
      work(begin, end, false);  // no thread could be started: do this chunk here
    }
    begin = end;
  }
  // Every thread is joined before returning, so the caller never reads a slot that is still being
  // written.
  for (auto& worker : workers) worker.join();
}

std::vector<ParseResult> parse_inputs(const std::vector<ParseInput>& inputs, const ParseFunction& parse,
                                      std::size_t processors, const AfterParse& after) {
  // Every slot exists before any thread starts, so workers only assign into the vector and never
  // resize it.
  std::vector<ParseResult> results(inputs.size(), std::string());
  // Each worker writes only its own slice of `results`.
  run_chunks(inputs.size(), processors, [&](std::size_t begin, std::size_t end, bool worker) {
    parse_chunk(inputs, parse, after, begin, end, results, worker);
  });
  return results;
}

}  // namespace tovik::commands

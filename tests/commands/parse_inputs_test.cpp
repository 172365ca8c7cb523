// Parallel parsing: the division into chunks, the worker threads, input order, per-input and
// per-chunk errors, the processor count, and parsing through the parse cache.
#include "commands/parse_inputs.hpp"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "../config/scratch.hpp"
#include "cache/parse_cache.hpp"
#include "md/convert.hpp"

namespace tovik::commands {
namespace {

// The expected sizes follow ceiling division over at most four workers, with the last chunk taking
// the remainder: 33 inputs on 4 processors give 9, 9 and 9, and then 33 - 27 = 6. Fewer than 32
// inputs, or one processor, stay a single chunk, and zero inputs still give one empty chunk rather
// than none.
TEST(ChunkSizes, SequentialBelowThresholdOrOneWorker) {
  EXPECT_EQ(chunk_sizes(31, 8), (std::vector<std::size_t>{31}));
  EXPECT_EQ(chunk_sizes(32, 8), (std::vector<std::size_t>{8, 8, 8, 8}));
  EXPECT_EQ(chunk_sizes(33, 4), (std::vector<std::size_t>{9, 9, 9, 6}));
  EXPECT_EQ(chunk_sizes(40, 3), (std::vector<std::size_t>{14, 14, 12}));
  EXPECT_EQ(chunk_sizes(1000, 1), (std::vector<std::size_t>{1000}));
  EXPECT_EQ(chunk_sizes(0, 4), (std::vector<std::size_t>{0}));
  // The worker count a caller gets by default is never zero, so dividing by it is always defined.
  EXPECT_GE(usable_processors(), 1u);
}

TEST(ChunkSizes, AtMostFourNearlyEqualChunks) {
  struct Case {
    std::size_t inputs, processors;
    std::vector<std::size_t> sizes;
  };
  // 100 inputs on 16 processors still give four chunks of 25, so the number of workers is capped
  // at four. Zero processors behave like one: all 50 inputs go in a single chunk.
  for (const Case& c : std::vector<Case>{
           {32, 2, {16, 16}},
           {32, 3, {11, 11, 10}},
           {100, 16, {25, 25, 25, 25}},
           {35, 4, {9, 9, 9, 8}},
           {33, 64, {9, 9, 9, 6}},
           {50, 0, {50}},
       }) {
    EXPECT_EQ(chunk_sizes(c.inputs, c.processors), c.sizes) << c.inputs << " inputs, " << c.processors;
  }
}

// "fail" yields a parse error that parse_inputs prefixes. "throw" escapes the parse function,
// which fails the chunk. Any other text becomes a document whose source is that text, so each
// result can be matched to its input.
ParseFunction echo_parse() {
  return [](std::string text) -> std::variant<DocumentPtr, std::string> {
    if (text == "fail") return std::string("boom");
    if (text == "throw") throw std::runtime_error("unexpected");
    auto doc = std::make_shared<md::Document>();
    doc->source = std::move(text);
    return doc;
  };
}

TEST(ParseInputs, ResultsInInputOrderWithPerInputErrors) {
  std::vector<ParseInput> inputs;
  for (int i = 0; i < 70; ++i) inputs.push_back({"/mem/" + std::to_string(i), "text " + std::to_string(i)});
  inputs[5].text = "fail";
  // Byte 0xff is never valid UTF-8, so this input is rejected before the parse function sees it.
  // Only the prefix is checked below, because the rest of the message comes from the decoder.
  inputs[6].text = std::string("bad \xff utf8");
  // Without text the path is read from disk, and a missing file reports the system's error text.
  inputs[7] = {"/nonexistent/tovik/file.md", std::nullopt};
  auto results = parse_inputs(inputs, echo_parse());
  ASSERT_EQ(results.size(), inputs.size());
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (i == 5) {
      EXPECT_EQ(std::get<std::string>(results[i]), "Cannot parse Markdown: boom");
    } else if (i == 6) {
      // rfind(prefix, 0) == 0 is a prefix test.
      EXPECT_EQ(std::get<std::string>(results[i]).rfind("Cannot read UTF-8 Markdown: ", 0), 0u);
    } else if (i == 7) {
      EXPECT_EQ(std::get<std::string>(results[i]), "Cannot read UTF-8 Markdown: No such file or directory");
    } else {
      ASSERT_TRUE(std::holds_alternative<DocumentPtr>(results[i])) << i;
      EXPECT_EQ(std::get<DocumentPtr>(results[i])->source, "text " + std::to_string(i));
    }
  }
}

TEST(ParseInputs, AFailedWorkerSpoilsOnlyItsChunk) {
  if (usable_processors() < 2) GTEST_SKIP() << "needs two processors for workers";
  std::vector<ParseInput> inputs;
  for (int i = 0; i < 64; ++i) inputs.push_back({"/mem", "ok"});
  // The throw is in input 0, so only the first chunk fails.
  inputs[0].text = "throw";
  auto results = parse_inputs(inputs, echo_parse());
  // This assumes that parse_inputs without a count divides by usable_processors(), so sizes[0] is
  // the length of the first chunk.
  auto sizes = chunk_sizes(inputs.size(), usable_processors());
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (i < sizes[0]) {
      // Every input of the failed chunk gets the worker message, not just the one that threw.
      EXPECT_EQ(std::get<std::string>(results[i]), "Markdown worker did not finish; rerun the check.");
    } else {
      EXPECT_TRUE(std::holds_alternative<DocumentPtr>(results[i]));
    }
  }
}

// Each text is the input's index, so a parsed text maps straight back to its position.
std::vector<ParseInput> numbered_inputs(std::size_t n) {
  std::vector<ParseInput> inputs;
  for (std::size_t i = 0; i < n; ++i) inputs.push_back({"/mem/" + std::to_string(i), std::to_string(i)});
  return inputs;
}

// Which thread parsed each text.
struct ThreadLog {
  // Parsers run on several workers at once, so writes to the map need the lock.
  std::mutex mutex;
  // This is keyed by text, so a repeated text would overwrite its entry; the inputs used here are
  // all distinct.
  std::map<std::string, std::thread::id> by_text;

  // The lambda captures this, so the log must outlive the parse_inputs call that uses it.
  ParseFunction parser() {
    return [this](std::string text) -> std::variant<DocumentPtr, std::string> {
      {
        std::lock_guard lock(mutex);
        by_text[text] = std::this_thread::get_id();
      }
      auto doc = std::make_shared<md::Document>();
      doc->source = std::move(text);
      return doc;
    };
  }
};

TEST(ParseInputs, OneWorkerPerContiguousChunk) {
  ThreadLog log;
  auto inputs = numbered_inputs(33);
  // 33 inputs on 4 processors split into 9, 9, 9 and 6, as the chunk tests above show.
  auto results = parse_inputs(inputs, log.parser(), 4);
  ASSERT_EQ(results.size(), 33u);
  for (std::size_t i = 0; i < results.size(); ++i)
    EXPECT_EQ(std::get<DocumentPtr>(results[i])->source, std::to_string(i));
  std::set<std::thread::id> workers;
  std::size_t begin = 0;
  // Each chunk's inputs must share the thread that parsed its first input, and that thread must
  // not be the caller's. Four distinct ids then show one worker per chunk.
  for (std::size_t size : {9, 9, 9, 6}) {
    std::thread::id id = log.by_text[std::to_string(begin)];
    for (std::size_t i = begin; i < begin + size; ++i) EXPECT_EQ(log.by_text[std::to_string(i)], id) << i;
    EXPECT_NE(id, std::this_thread::get_id());
    workers.insert(id);
    begin += size;
  }
  EXPECT_EQ(workers.size(), 4u);
}

TEST(ParseInputs, SequentialOnTheCallingThread) {
  // 31 inputs fall below the 32-input threshold, and 200 inputs on one processor form a single
  // chunk. Either way nothing leaves the calling thread.
  for (auto [n, processors] : {std::pair<std::size_t, std::size_t>{31, 8}, {200, 1}}) {
    ThreadLog log;
    auto results = parse_inputs(numbered_inputs(n), log.parser(), processors);
    ASSERT_EQ(results.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_EQ(std::get<DocumentPtr>(results[i])->source, std::to_string(i));
      EXPECT_EQ(log.by_text[std::to_string(i)], std::this_thread::get_id());
    }
  }
}

TEST(ParseInputs, PerInputErrorsWithWorkers) {
  std::vector<ParseInput> inputs;
  for (int i = 0; i < 40; ++i) inputs.push_back({"/mem/" + std::to_string(i), "text " + std::to_string(i)});
  inputs[1].text = "fail";
  // "\xc3" opens a two-byte sequence that the text cuts off, so the decoder reports index 3, where
  // the sequence starts.
  inputs[20].text = std::string("caf\xc3");
  inputs[39] = {"/nonexistent/tovik/file.md", std::nullopt};
  // On 3 processors the 40 inputs split into 14, 14 and 12, so inputs 1, 20 and 39 each fall in a
  // different chunk. Their errors stay per input on workers too.
  auto results = parse_inputs(inputs, echo_parse(), 3);
  EXPECT_EQ(std::get<std::string>(results[1]), "Cannot parse Markdown: boom");
  EXPECT_EQ(std::get<std::string>(results[20]),
            "Cannot read UTF-8 Markdown: incomplete utf-8 byte sequence from index 3");
  EXPECT_EQ(std::get<std::string>(results[39]), "Cannot read UTF-8 Markdown: No such file or directory");
  for (int i : {0, 2, 19, 21, 38})
    EXPECT_EQ(std::get<DocumentPtr>(results[i])->source, "text " + std::to_string(i));
}

TEST(ParseInputs, AFailedChunkBecomesTheWorkerError) {
  const std::string failed = "Markdown worker did not finish; rerun the check.";
  std::vector<ParseInput> inputs;
  for (int i = 0; i < 64; ++i) inputs.push_back({"/mem", "ok"});
  // 64 inputs on 4 processors split into four chunks of 16, so inputs 16 to 31 all fail.
  inputs[20].text = "throw";  // in the second of four chunks of 16
  auto results = parse_inputs(inputs, echo_parse(), 4);
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (i >= 16 && i < 32) {
      EXPECT_EQ(std::get<std::string>(results[i]), failed) << i;
    } else {
      EXPECT_TRUE(std::holds_alternative<DocumentPtr>(results[i])) << i;
    }
  }
  // Parsing on the calling thread is one chunk too: the failure is reported, not thrown.
  inputs.resize(10);
  // Ten inputs are below the threshold and form one chunk, so all ten report the worker message.
  inputs[3].text = "throw";
  auto sequential = parse_inputs(inputs, echo_parse(), 4);
  for (const auto& r : sequential) EXPECT_EQ(std::get<std::string>(r), failed);
}

// The work after each parse runs once per input, on the thread that parsed it, sees failures as
// they are and may replace the result; when it throws, its chunk fails as a whole.
TEST(ParseInputs, AfterParseRunsOnTheParsingThread) {
  std::vector<ParseInput> inputs;
  for (int i = 0; i < 40; ++i) inputs.push_back({"/mem/" + std::to_string(i), std::to_string(i)});
  inputs[5].text = "fail";
  std::mutex mutex;
  std::map<std::size_t, std::thread::id> seen;
  // The callback receives the input's index and a mutable result, so it can read or replace what
  // the parse produced.
  auto after = [&](std::size_t i, ParseResult& result) {
    {
      std::lock_guard lock(mutex);
      // emplace returns false in .second when the index is already present, which catches a second
      // call for the same input.
      EXPECT_TRUE(seen.emplace(i, std::this_thread::get_id()).second) << "twice: " << i;
    }
    const auto* doc = std::get_if<DocumentPtr>(&result);
    // A failed parse carries no document, so its source is taken as empty and the checks below
    // leave it alone.
    const std::string source = doc != nullptr ? (*doc)->source : "";
    if (source == "7") result = std::string("replaced");
    if (source == "30") throw std::runtime_error("unexpected");
  };
  // On 2 processors the 40 inputs split into two chunks of 20.
  auto results = parse_inputs(inputs, echo_parse(), 2, after);
  // This gives 20 calls from the first chunk plus inputs 20 to 30 of the second. The throw at
  // input 30 stops that worker before inputs 31 to 39.
  ASSERT_EQ(seen.size(), 31u);  // the second chunk stops at its throw
  EXPECT_NE(seen[0], std::this_thread::get_id());
  EXPECT_EQ(seen[0], seen[19]);  // first chunk of 20
  // The callback saw this failure and left it unchanged.
  EXPECT_EQ(std::get<std::string>(results[5]), "Cannot parse Markdown: boom");
  EXPECT_EQ(std::get<std::string>(results[7]), "replaced");
  EXPECT_EQ(std::get<DocumentPtr>(results[19])->source, "19");
  // Inputs 20 to 29 had already passed through the callback, but the whole chunk is still
  // replaced.
  for (std::size_t i = 20; i < 40; ++i)
    EXPECT_EQ(std::get<std::string>(results[i]), "Markdown worker did not finish; rerun the check.") << i;
}

TEST(ParseInputs, ThroughTheParseCache) {
  testing_support::ScratchDir ws;
  const std::string dir = cache::cache_directory(ws.path());
  ws.write("on_disk.md", "# On disk\n");
  std::vector<ParseInput> inputs;
  for (int i = 0; i < 48; ++i)
    inputs.push_back({"/mem/" + std::to_string(i), "# Doc " + std::to_string(i % 6) + "\n"});
  inputs[47] = {ws / "on_disk.md", std::nullopt};
  // The text is given, so the missing file on disk is never opened.
  inputs[46] = {ws / "missing.md", std::string("# From stdin\n")};  // the text, not the file, is parsed

  cache::ParseCache cache(dir, true);
  auto results = parse_inputs(inputs, cached_parser(cache), 4);
  std::map<std::string, const md::Document*> by_text;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const auto& doc = std::get<DocumentPtr>(results[i]);
    // The disk input has no text, so its expected text is the file's contents written above.
    std::string text = inputs[i].text ? *inputs[i].text : "# On disk\n";
    EXPECT_EQ(*doc, *md::parse_document(text)) << i;
    // The first document seen for a text is recorded. Every later input with the same text must
    // hold that same pointer, even when a different worker parsed it.
    auto [it, fresh] = by_text.emplace(text, doc.get());
    EXPECT_EQ(it->second, doc.get()) << "identical texts share one document: " << i;
  }
  std::size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) entries += e.path().extension() == ".cache";
  // There are six "# Doc" texts plus the stdin and on-disk texts, so eight distinct texts and
  // eight entries. A repeated text stores nothing new.
  EXPECT_EQ(entries, by_text.size());
}

TEST(CgroupQuota, TightestQuotaOfTheGroupAndItsAncestors) {
  // cgroup2 is mounted at /sys/fs/cgroup with hierarchy root /, so a group's files sit under that
  // mount by their group path.
  const std::string v2_mounts = "30 1 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw\n";
  // This is a v1 layout with the cpu controller mounted at cpu,cpuacct beside a unified cgroup2
  // mount.
  const std::string v1_mounts =
      "31 22 0:28 / /sys/fs/cgroup rw - tmpfs tmpfs rw\n"
      "32 31 0:29 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
      "41 31 0:38 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    std::optional<std::size_t> quota;
  };
  // Quotas are quota over period, rounded up: 150000/100000 = 1.5 gives 2, and 250000/100000 = 2.5
  // gives 3. An ancestor at 1 beats its child at 3. With a mount rooted at /docker/abc, that
  // group's cpu.max is at the mount point itself. The sequence \040 in mountinfo decodes to a
  // space. "max" and -1 mean no limit.
  const std::vector<Case> cases = {
      {"v2 without a limit",
       {{"/proc/self/cgroup", "0::/user.slice/app\n"},
        {"/proc/self/mountinfo", v2_mounts},
        {"/sys/fs/cgroup/user.slice/app/cpu.max", "max 100000\n"}},
       std::nullopt},
      {"v2 quota rounded up",
       {{"/proc/self/cgroup", "0::/app\n"},
        {"/proc/self/mountinfo", v2_mounts},
        {"/sys/fs/cgroup/app/cpu.max", "150000 100000\n"}},
       2},
      {"v2 quota of an ancestor",
       {{"/proc/self/cgroup", "0::/user.slice/app\n"},
        {"/proc/self/mountinfo", v2_mounts},
        {"/sys/fs/cgroup/user.slice/cpu.max", "100000 100000\n"},
        {"/sys/fs/cgroup/user.slice/app/cpu.max", "300000 100000\n"}},
       1},
      {"v2 mount of a sub-hierarchy",
       {{"/proc/self/cgroup", "0::/docker/abc\n"},
        {"/proc/self/mountinfo", "30 1 0:26 /docker/abc /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n"},
        {"/sys/fs/cgroup/cpu.max", "200000 100000\n"}},
       2},
      {"v1 cpu controller",
       {{"/proc/self/cgroup", "4:memory:/x\n3:cpu,cpuacct:/job\n0::/\n"},
        {"/proc/self/mountinfo", v1_mounts},
        {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "250000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}},
       3},
      {"v1 without a limit",
       {{"/proc/self/cgroup", "3:cpu,cpuacct:/\n0::/\n"},
        {"/proc/self/mountinfo", v1_mounts},
        {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
       std::nullopt},
      {"escaped mount point",
       {{"/proc/self/cgroup", "0::/\n"},
        {"/proc/self/mountinfo", "30 1 0:26 / /cg\\040root rw - cgroup2 none rw\n"},
        {"/cg root/cpu.max", "400000 100000\n"}},
       4},
      {"nothing readable", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    // The quota is answered from the case's map, and an absent path counts as unreadable.
    auto read = [&](const std::string& path) -> std::optional<std::string> {
      auto it = c.files.find(path);
      if (it == c.files.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(cgroup_cpu_quota(read), c.quota) << c.name;
  }
}

}  // namespace
}  // namespace tovik::commands

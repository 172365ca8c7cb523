// Reads and parses the Markdown files of a pass, on a few worker threads for large workspaces.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "md/document.hpp"

namespace tovik::cache {
class ParseCache;
}

namespace tovik::commands {

struct ParseInput {
  std::string path;                 // absolute path of the file
  std::optional<std::string> text;  // the text when already in memory (standard input)
};

using DocumentPtr = std::shared_ptr<const md::Document>;
// A parsed document, or the message that says why the input takes no further part.
using ParseResult = std::variant<DocumentPtr, std::string>;

// Turns a text into a document; the error is the conversion's message.
using ParseFunction = std::function<std::variant<DocumentPtr, std::string>(std::string text)>;

// Parses a text held in memory (an editor's buffer) without the parse cache, with the messages
// that reading a file would give.
ParseResult parse_text(std::string text);

// Parses through the pass's parse cache, which must outlive the returned function.
ParseFunction cached_parser(cache::ParseCache& cache);

// Work on one parsed input, done on the thread that parsed it right after the parse: the input's
// position and its result, which it may replace. It must be safe to run on several threads at
// once for different inputs.
using AfterParse = std::function<void(std::size_t input, ParseResult& result)>;

// One result per input, in input order. Never fails as a whole.
std::vector<ParseResult> parse_inputs(const std::vector<ParseInput>& inputs, const ParseFunction& parse,
                                      const AfterParse& after = {});
// The same with a given number of usable processors instead of the machine's.
std::vector<ParseResult> parse_inputs(const std::vector<ParseInput>& inputs, const ParseFunction& parse,
                                      std::size_t processors, const AfterParse& after = {});

// Fewer inputs than this are parsed on the calling thread: starting threads would cost more.
inline constexpr std::size_t kMinInputsForWorkers = 32;

// The chunk sizes the inputs are cut into for `processors` usable processors (at most 4 workers,
// none below 32 inputs); one chunk means sequential.
std::vector<std::size_t> chunk_sizes(std::size_t inputs, std::size_t processors);

// Work on the range [begin, end) of some list; `on_worker` tells whether it runs on a thread of
// its own. Ranges never overlap, so the work may write its own range of a shared result.
using ChunkWork = std::function<void(std::size_t begin, std::size_t end, bool on_worker)>;
// Runs `work` over [0, count) cut by chunk_sizes: one range here when there is one, else each range
// on a thread of its own (here when no thread can be started). Returns when every range is done.
void run_chunks(std::size_t count, std::size_t processors, const ChunkWork& work);

// How many threads can usefully run for this process (affinity mask and CPU quota), or 1.
std::size_t usable_processors();

// A file's whole text, or nothing when it cannot be read.
using ReadText = std::function<std::optional<std::string>(const std::string& path)>;

// The processors allowed by the CPU quota of this process's control group, rounded up: the
// tightest quota of the group and its ancestors, under cgroup v2 ("cpu.max") and v1 ("cpu.cfs_*"
// of the cpu controller). Nothing when no quota applies. `read` supplies /proc and /sys files.
std::optional<std::size_t> cgroup_cpu_quota(const ReadText& read);

}  // namespace tovik::commands

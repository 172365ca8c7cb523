// Whole checks of hostile documents, each alone in a workspace mapped to `howto` with every rule on,
// at sizes n and 2n: one analysis pass plus the text report, which must grow linearly
// (time(2n) / time(n) about 2). scripts/markdown/bench_ratios.py prints the ratios; peak memory of
// the same shapes as whole commands comes from bench/hostile/run.sh.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cli/args.hpp"
#include "commands/check.hpp"

namespace {

namespace fs = std::filesystem;

// Reserving `piece.size() * count` up front keeps the loop to a single allocation even for the
// multi-megabyte inputs below; a count of 0 gives an empty string.
std::string repeat(const std::string& piece, std::size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// `count` reference links to missing files on one line, their definitions below.
std::string reference_links(std::size_t count) {
  // Every link sits on one line, so they all fall into one paragraph. For count 2 this gives
  // "[x][r0] [x][r1] " and then the definitions r0 and r1 pointing at missing0.md and missing1.md.
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += "[x][r" + std::to_string(i) + "] ";
  out += "\n\n";
  // The blank line before this loop keeps the definitions apart from the paragraph of links above.
  for (std::size_t i = 0; i < count; ++i)
    out += "[r" + std::to_string(i) + "]: missing" + std::to_string(i) + ".md\n";
  return out;
}

// All `count` inline links share one line and so one paragraph, unlike link_lines, where each link
// is its own paragraph.
std::string inline_links_one_line(std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += "See [x](missing" + std::to_string(i) + ".md). ";
  return out + "\n";
}

// The blank line after each link puts every link in a paragraph of its own, so the work spreads
// over `count` small blocks.
std::string link_lines(std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += "See [x](missing" + std::to_string(i) + ".md).\n\n";
  return out;
}

// Builds a header row, a delimiter row and `rows` body rows of `columns` cells each. Cell letters
// are ('a' + i + j) mod 26, so table(1, 2) gives "|a|b|", "|-|-|", "|b|c|".
std::string table(std::size_t rows, std::size_t columns) {
  std::string out;
  for (std::size_t i = 0; i <= rows; ++i) {
    for (std::size_t j = 0; j < columns; ++j) (out += '|') += static_cast<char>('a' + (i + j) % 26);
    out += "|\n";
    if (i == 0) out += repeat("|-", columns) + "|\n";
  }
  return out;
}

// The repeated piece is 36 bytes long, so the line is close to `bytes` long. For 2 500 000 that is
// 69 444 repeats, 2 499 984 bytes plus the newline.
std::string long_line(std::size_t bytes) {
  return repeat("alpha beta gamma delta epsilon zeta ", bytes / 36) + "\n";
}

// Each heading is followed by a same-page link to the fragment heading-i, so the anchors are
// looked up as many times as there are headings.
std::string headings(std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    out += "## Heading " + std::to_string(i) + "\n\nSee [h](#heading-" + std::to_string(i) + ").\n\n";
  }
  return out;
}

// Each item is indented two spaces more than the one before, giving `depth` nested levels of list.
std::string deep_list(std::size_t depth) {
  std::string out;
  for (std::size_t d = 0; d < depth; ++d) out += std::string(2 * d, ' ') + "- item\n";
  return out;
}

// One hostile shape: `make` builds the document for a size, which runs at `n` and at 2n.
struct Case {
  const char* name;
  std::size_t n;
  std::function<std::string(std::size_t)> make;
};

// Kept in a function-local static so that the registration below and every run read the same
// table, built once.
const std::vector<Case>& cases() {
  static const std::vector<Case> kCases = {
      {"reference_links_one_line", 12500, reference_links},
      {"inline_links_one_line", 12500, inline_links_one_line},
      {"link_lines", 12500, link_lines},
      {"table", 350, [](std::size_t n) { return table(n, n); }},
      // The 1 000 x 1 000 table at 2n; the input doubles with n.
      {"table_rows", 500, [](std::size_t n) { return table(n, 1000); }},
      {"long_line", 2500000, long_line},
      {"headings", 25000, headings},
      {"emphasis_openers", 100000, [](std::size_t n) { return repeat("*a ", n) + "\n"; }},
      {"open_brackets", 150000, [](std::size_t n) { return repeat("[", n) + "\n"; }},
      {"quote_markers", 100000, [](std::size_t n) { return repeat(">", n) + " a\n"; }},
      {"deep_list", 1500, deep_list},
      // A table of n columns in a list item nested n deep.
      {"table_in_deep_list", 20000,
       [](std::size_t n) {
         // The first line opens n nested list items and starts the header row inside the innermost
         // one. The next two lines are indented 2n spaces so that they continue inside that item.
         const std::string indent(2 * n, ' ');
         return repeat("- ", n) + "|" + repeat("a|", n) + "\n" + indent + "|" + repeat("-|", n) + "\n" + indent +
                "|" + repeat("b|", n) + "\n";
       }},
      // Shapes of the parser's own pathological benchmark, through every rule.
      {"nested_links", 25000, [](std::size_t n) { return repeat("[a](", n) + "b" + repeat(")", n) + "\n"; }},
      {"unclosed_links", 25000, [](std::size_t n) { return repeat("[a](b ", n) + "\n"; }},
      {"openers_without_closers", 25000, [](std::size_t n) { return repeat("*a _a ", n) + "\n"; }},
      {"backtick_runs", 50000, [](std::size_t n) { return repeat("a`", n) + "\n"; }},
      {"deep_blockquotes", 50000, [](std::size_t n) { return repeat("> ", n) + "a\n"; }},
      {"unclosed_html", 10000,
       [](std::size_t n) { return repeat("<!-- <? <![CDATA[ <!A <a b=\"", n) + "\n"; }},
  };
  return kCases;
}

// mkdtemp replaces the XXXXXX in place, which is why the string's own buffer is passed. Without a
// directory no case can run, so failure aborts. The static gives one directory per process, which
// main removes.
const std::string& scratch() {
  static const std::string dir = [] {
    std::string pattern = (fs::temp_directory_path() / "tovik-hostile-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return dir;
}

// The directory name carries the size, so the runs at n and 2n each get their own workspace.
void check_case(benchmark::State& state, const Case& c) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const std::string ws = scratch() + "/" + c.name + "-" + std::to_string(n);
  fs::create_directories(ws);
  // Maps doc.md to the howto kind for this workspace.
  std::ofstream(ws + "/tovik.toml") << "[[kinds]]\npath = \"doc.md\"\nkind = \"howto\"\n";
  const std::string text = c.make(n);
  // Binary mode writes the text byte for byte, so the throughput below matches the file on disk.
  // Both files are written before the timed loop.
  std::ofstream(ws + "/doc.md", std::ios::binary) << text;

  tovik::commands::CheckRequest request;
  request.current_dir = ws;
  request.paths = {"doc.md"};
  request.preview = true;
  request.no_cache = true;
  std::size_t diagnostics = 0;
  for (auto _ : state) {
    auto report = tovik::commands::run_check(request);
    // A failed check stops this benchmark with the check's own error message.
    if (!report.ok()) {
      state.SkipWithError(report.error().c_str());
      return;
    }
    // Rendering the text report is inside the timed loop, so each measured pass covers the
    // analysis plus the report.
    auto out = tovik::commands::render(*report, tovik::cli::OutputFormat::text);
    benchmark::DoNotOptimize(out);
    diagnostics = report->diagnostics.size();
  }
  state.counters["diagnostics"] = static_cast<double>(diagnostics);
  // Throughput is based on the size of the generated text, so the runs at n and 2n can be compared
  // directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Running this initializer at static-init time registers every case before main calls Initialize,
// each at sizes n and 2n.
const bool kRegistered = [] {
  for (const Case& c : cases()) {
    benchmark::RegisterBenchmark((std::string("hostile/") + c.name).c_str(), check_case, c)
        ->Arg(static_cast<std::int64_t>(c.n))
        ->Arg(static_cast<std::int64_t>(2 * c.n))
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  // Removing through an error_code means a failed cleanup cannot throw after the results are
  // printed.
  fs::remove_all(scratch(), ignored);
  return 0;
}

// Our Markdown parser next to the cmark-gfm C library on the same in-memory texts: every corpus file
// parsed on its own, and one document of about 9 MB made of whole corpus files. Both parse only (the
// library with the table, strikethrough, autolink and tasklist extensions and footnotes on) and free
// the tree. Before timing, a sanity check compares the block counts by type of both trees per file.
#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "corpus.hpp"
#include "markdown/parser.hpp"

namespace {

constexpr std::size_t kLargeDocumentBytes = 9'000'000;

struct Corpus {
  std::vector<std::string> files;
  std::size_t bytes = 0;
  std::string large;  // whole files in path order, up to about kLargeDocumentBytes
};

const Corpus& corpus() {
  static const Corpus kCorpus = [] {
    Corpus c;
    c.files = tovik::bench::read_corpus_files();
    for (const std::string& text : c.files) {
      c.bytes += text.size();
      if (c.large.size() < kLargeDocumentBytes) c.large.append(text).append("\n\n");
    }
    return c;
  }();
  return kCorpus;
}

cmark_node* cmark_parse(std::string_view text) {
  static const bool kRegistered = [] {
    cmark_gfm_core_extensions_ensure_registered();
    return true;
  }();
  (void)kRegistered;
  cmark_parser* parser = cmark_parser_new(CMARK_OPT_FOOTNOTES);
  for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) {
    if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
      cmark_parser_attach_syntax_extension(parser, extension);
  }
  cmark_parser_feed(parser, text.data(), text.size());
  cmark_node* document = cmark_parser_finish(parser);
  cmark_parser_free(parser);
  return document;
}

// Block counts under the library's type names. Link reference definitions have no node there, and
// the library knows no frontmatter, so files that open with "---" are left out of the comparison.
using BlockCounts = std::map<std::string, int>;

// The library's name for the blocks of our tree that it counts ("" for the others).
std::string_view cmark_name(const tovik::markdown::Tree& tree, const tovik::markdown::Node& node) {
  using tovik::markdown::NodeType;
  static const std::map<NodeType, std::string_view> kNames = {{NodeType::Paragraph, "paragraph"},
                                                              {NodeType::Heading, "heading"},
                                                              {NodeType::ThematicBreak, "thematic_break"},
                                                              {NodeType::Blockquote, "block_quote"},
                                                              {NodeType::List, "list"},
                                                              {NodeType::ListItem, "item"},
                                                              {NodeType::Code, "code_block"},
                                                              {NodeType::Table, "table"},
                                                              {NodeType::TableRow, "table_row"}};
  if (node.type == NodeType::Html) {
    // Inline HTML sits in a leaf block; an HTML block in a container.
    NodeType parent = tree.nodes[node.parent].type;
    bool block = parent == NodeType::Root || parent == NodeType::Blockquote || parent == NodeType::ListItem ||
                 parent == NodeType::FootnoteDefinition;
    return block ? "html_block" : "";
  }
  auto it = kNames.find(node.type);
  return it == kNames.end() ? "" : it->second;
}

BlockCounts our_blocks(std::string_view text) {
  tovik::markdown::Tree tree = tovik::markdown::parse(text);
  BlockCounts counts;
  for (const tovik::markdown::Node& node : tree.nodes) {
    std::string_view name = cmark_name(tree, node);
    if (!name.empty()) ++counts[std::string(name)];
  }
  return counts;
}

BlockCounts cmark_blocks(std::string_view text) {
  static const std::array<std::string_view, 10> kBlocks = {
      "paragraph", "heading",    "thematic_break", "block_quote", "list",
      "item",      "code_block", "html_block",     "table",       "table_row"};
  cmark_node* document = cmark_parse(text);
  BlockCounts counts;
  cmark_iter* iter = cmark_iter_new(document);
  for (cmark_event_type event = cmark_iter_next(iter); event != CMARK_EVENT_DONE;
       event = cmark_iter_next(iter)) {
    if (event != CMARK_EVENT_ENTER) continue;
    std::string_view type = cmark_node_get_type_string(cmark_iter_get_node(iter));
    if (type == "table_header") type = "table_row";
    if (type == "tasklist") type = "item";  // task list items have their own type there
    for (std::string_view block : kBlocks) {
      if (type == block) ++counts[std::string(block)];
    }
  }
  cmark_iter_free(iter);
  cmark_node_free(document);
  return counts;
}

// Prints how many files both parsers split into the same blocks, and the first few that differ.
void check_same_structure() {
  const Corpus& c = corpus();
  int compared = 0;
  int same = 0;
  for (std::size_t i = 0; i < c.files.size(); ++i) {
    std::string_view text = c.files[i];
    if (text.starts_with("---")) continue;
    ++compared;
    BlockCounts ours = our_blocks(text);
    BlockCounts theirs = cmark_blocks(text);
    if (ours == theirs) {
      ++same;
      continue;
    }
    if (compared - same > 3) continue;
    std::string_view first_line = text.substr(0, std::min(text.find('\n'), std::size_t{60}));
    std::fprintf(stderr, "block counts differ in corpus file %zu (\"%.*s\"):", i,
                 static_cast<int>(first_line.size()), first_line.data());
    for (const auto& [type, count] : theirs) {
      if (ours[type] != count)
        std::fprintf(stderr, " %s ours %d cmark-gfm %d;", type.c_str(), ours[type], count);
    }
    for (const auto& [type, count] : ours) {
      if (!theirs.contains(type)) std::fprintf(stderr, " %s ours %d cmark-gfm 0;", type.c_str(), count);
    }
    std::fprintf(stderr, "\n");
  }
  std::fprintf(stderr, "structure check: %d of %d files without frontmatter have the same block counts\n",
               same, compared);
}

bool have_corpus(benchmark::State& state) {
  if (!corpus().files.empty()) return true;
  state.SkipWithError("no corpus files (set TOVIK_CORPORA)");
  return false;
}

void BM_OursFileByFile(benchmark::State& state) {
  if (!have_corpus(state)) return;
  const Corpus& c = corpus();
  for (auto _ : state) {
    for (const std::string& file : c.files) {
      tovik::markdown::Tree tree = tovik::markdown::parse(file);
      benchmark::DoNotOptimize(tree.nodes.size());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
}

void BM_CmarkGfmFileByFile(benchmark::State& state) {
  if (!have_corpus(state)) return;
  const Corpus& c = corpus();
  for (auto _ : state) {
    for (const std::string& file : c.files) {
      cmark_node* document = cmark_parse(file);
      benchmark::DoNotOptimize(document);
      cmark_node_free(document);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
}

void BM_OursLargeDocument(benchmark::State& state) {
  if (!have_corpus(state)) return;
  const Corpus& c = corpus();
  for (auto _ : state) {
    tovik::markdown::Tree tree = tovik::markdown::parse(c.large);
    benchmark::DoNotOptimize(tree.nodes.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.large.size()));
}

void BM_CmarkGfmLargeDocument(benchmark::State& state) {
  if (!have_corpus(state)) return;
  const Corpus& c = corpus();
  for (auto _ : state) {
    cmark_node* document = cmark_parse(c.large);
    benchmark::DoNotOptimize(document);
    cmark_node_free(document);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.large.size()));
}

BENCHMARK(BM_OursFileByFile)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_CmarkGfmFileByFile)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_OursLargeDocument)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_CmarkGfmLargeDocument)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!corpus().files.empty()) check_same_structure();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

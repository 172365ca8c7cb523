// The normative runner over real documentation, next to the parse of the same files: the Markdown
// tree alone, and the whole document (tree, conversion, sentences) that the runner reads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "../corpus.hpp"
#include "../parse_baseline.hpp"
#include "markdown/parser.hpp"
#include "md/convert.hpp"
#include "rules/runners.hpp"
#include "support/utf8.hpp"

namespace {

struct Corpus {
  std::vector<std::string> texts;
  std::size_t bytes = 0;
  std::vector<std::unique_ptr<tovik::md::Document>> documents;
  std::deque<std::string> paths;  // the files' paths, which the input views
  tovik::rules::RunInput input;
};

constexpr std::string_view kNormativeCodes[] = {"PTR001", "PTR003", "RAT002", "STL001", "STL003", "VOX001"};

const Corpus& corpus() {
  static const Corpus c = [] {
    Corpus c;
    std::size_t index = 0;
    for (std::string& text : tovik::bench::read_corpus_files()) {
      if (!tovik::utf8::is_valid(text)) continue;
      auto doc = tovik::md::parse_document(text);
      if (!doc) continue;
      c.bytes += text.size();
      c.texts.push_back(std::move(text));
      c.documents.push_back(std::make_unique<tovik::md::Document>(std::move(*doc)));
      tovik::rules::RunFile file;
      file.display_path = c.paths.emplace_back("docs/doc" + std::to_string(index++) + ".md");
      file.path = c.paths.emplace_back("/corpus/" + std::string(file.display_path));
      file.selected = true;
      file.document = c.documents.back().get();
      file.enabled = std::vector<std::string_view>(std::begin(kNormativeCodes), std::end(kNormativeCodes));
      c.input.files.push_back(std::move(file));
    }
    c.input.root = "/corpus";
    return c;
  }();
  return c;
}

void BM_ParseTree(benchmark::State& state) {
  const Corpus& c = corpus();
  tovik::bench::run_markdown_parse(state, c.texts, c.bytes);
}

void BM_ParseDocument(benchmark::State& state) {
  const Corpus& c = corpus();
  tovik::bench::run_document_parse(state, c.texts, c.bytes);
}

// Every file as a how-to page, so that all six rules run on every sentence (argument 0), or one
// rule alone (argument 1 to 6, in code order) to show where the time goes.
void BM_Normative(benchmark::State& state) {
  const Corpus& c = corpus();
  const auto rule = static_cast<std::size_t>(state.range(0));
  const tovik::rules::CodeSet enabled =
      rule == 0 ? tovik::rules::CodeSet(std::begin(kNormativeCodes), std::end(kNormativeCodes))
                : tovik::rules::CodeSet{kNormativeCodes[rule - 1]};
  state.SetLabel(rule == 0 ? "all" : std::string(kNormativeCodes[rule - 1]));
  std::size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const auto& file : c.input.files) {
      tovik::rules::FileContext context{file, enabled, c.input};
      auto out = tovik::rules::run_normative(context);
      found += out.diagnostics.size();
      benchmark::DoNotOptimize(out.diagnostics.data());
    }
  }
  state.counters["diagnostics"] = static_cast<double>(found);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
}

BENCHMARK(BM_ParseTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Normative)->ArgName("rule")->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

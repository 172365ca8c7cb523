// The heuristic runner over real documentation, next to the parse of the same files: the Markdown
// parser alone, and the parse with conversion to the Document model. The runner runs with all
// nine heuristic codes, with the five sentence rules only, and with the four structure rules only
// (which include the section annotations they read).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "../corpus.hpp"
#include "../parse_baseline.hpp"
#include "config/settings.hpp"
#include "markdown/parser.hpp"
#include "md/convert.hpp"
#include "rules/heuristic/runner.hpp"
#include "sections/annotate.hpp"
#include "support/utf8.hpp"

namespace {

struct Corpus {
  std::vector<std::string> texts;
  std::vector<std::unique_ptr<tovik::md::Document>> documents;
  std::size_t bytes = 0;
};

const Corpus& corpus() {
  static const Corpus kCorpus = [] {
    Corpus c;
    for (std::string& text : tovik::bench::read_corpus_files()) {
      if (!tovik::utf8::is_valid(text)) continue;  // the check never converts such files
      auto doc = tovik::md::parse_document(text);
      if (!doc) continue;
      c.bytes += text.size();
      c.texts.push_back(std::move(text));
      c.documents.push_back(std::make_unique<tovik::md::Document>(std::move(*doc)));
    }
    return c;
  }();
  return kCorpus;
}

const tovik::rules::CodeSet& codes(std::int64_t which) {
  static const tovik::rules::CodeSet all{"STL002", "STL004", "RAT001", "ORD001", "ORD002",
                                         "MIX001", "VOX002", "VOX003", "EVD001"};
  static const tovik::rules::CodeSet sentence{"STL002", "STL004", "VOX002", "VOX003", "EVD001"};
  static const tovik::rules::CodeSet structure{"RAT001", "ORD001", "ORD002", "MIX001"};
  return which == 0 ? all : which == 1 ? sentence : structure;
}

void BM_Parse(benchmark::State& state) {
  const Corpus& c = corpus();
  tovik::bench::run_markdown_parse(state, c.texts, c.bytes);
}

void BM_ParseDocument(benchmark::State& state) {
  const Corpus& c = corpus();
  tovik::bench::run_document_parse(state, c.texts, c.bytes);
}

// Argument: 0 all nine codes, 1 the sentence rules, 2 the structure rules.
void BM_Heuristic(benchmark::State& state) {
  const Corpus& c = corpus();
  const tovik::config::LintSettings lint;
  const tovik::rules::CodeSet& enabled = codes(state.range(0));
  std::size_t findings = 0;
  for (auto _ : state) {
    findings = 0;
    for (std::size_t i = 0; i < c.documents.size(); ++i) {
      auto out = tovik::rules::heuristic::run_heuristic_rules(*c.documents[i], "doc.md", enabled, lint);
      findings += out.diagnostics.size();
      benchmark::DoNotOptimize(out.diagnostics.data());
    }
  }
  state.counters["findings"] = static_cast<double>(findings);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
}

// The section annotations of every document: what the structure rules build for a page that has
// a troubleshooting heading or decision prose.
void BM_Annotate(benchmark::State& state) {
  const Corpus& c = corpus();
  for (auto _ : state) {
    for (const auto& d : c.documents) {
      auto a = tovik::sections::annotate_sections(*d);
      benchmark::DoNotOptimize(a.data());
    }
  }
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Annotate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Heuristic)->ArgName("rules")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

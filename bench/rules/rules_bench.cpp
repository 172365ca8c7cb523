// The rule run over real documentation, next to the parse of the same files: the engine with
// every rule enabled, and the same run on a copy of the corpus in which every file carries
// suppression comments (a file-wide one and one before the first paragraph), so that the
// suppression stage has declarations to place and match.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "../corpus.hpp"
#include "../parse_baseline.hpp"
#include "catalogue/catalogue.hpp"
#include "config/kind_resolution.hpp"
#include "markdown/parser.hpp"
#include "md/convert.hpp"
#include "rules/engine.hpp"
#include "support/utf8.hpp"

namespace {

struct Corpus {
  std::vector<std::string> texts;
  std::size_t bytes = 0;
  std::vector<std::unique_ptr<tovik::md::Document>> documents;
  std::deque<std::string> paths;  // the files' paths, which the input views
  std::vector<std::unique_ptr<tovik::config::KindResolution>> kinds;
  tovik::rules::RunInput input;
};

std::string with_suppressions(const std::string& text) {
  std::string out = "<!-- tovik: allow-file KND002, LNK001 -- Imported page. -->\n\n" + text;
  std::size_t blank = out.find("\n\n", 64);
  if (blank != std::string::npos)
    out.insert(blank + 2, "<!-- tovik: allow STL001, KND001 -- Pinned values. -->\n");
  return out;
}

Corpus load(bool suppressions) {
  Corpus c;
  std::vector<std::string_view> all;
  for (const auto& spec : tovik::catalogue::catalogue()) all.push_back(spec.code);
  std::sort(all.begin(), all.end());
  std::size_t index = 0;
  for (std::string& text : tovik::bench::read_corpus_files()) {
    if (!tovik::utf8::is_valid(text)) continue;
    if (suppressions) text = with_suppressions(text);
    auto doc = tovik::md::parse_document(text);
    if (!doc) continue;
    c.bytes += text.size();
    c.texts.push_back(text);
    c.documents.push_back(std::make_unique<tovik::md::Document>(std::move(*doc)));
    c.kinds.push_back(std::make_unique<tovik::config::KindResolution>(tovik::config::resolve_kind(
        c.documents.back()->frontmatter.get(), tovik::config::DocumentKind::howto)));
    tovik::rules::RunFile file;
    file.display_path = c.paths.emplace_back("doc" + std::to_string(index) + ".md");
    file.path = c.paths.emplace_back("/corpus/" + std::string(file.display_path));
    file.selected = true;
    file.document = c.documents.back().get();
    file.kind = c.kinds.back().get();
    file.enabled = all;
    c.input.files.push_back(std::move(file));
    ++index;
  }
  c.input.root = "/corpus";
  return c;
}

const Corpus& corpus(bool suppressions) {
  static const Corpus plain = load(false);
  static const Corpus suppressed = load(true);
  return suppressions ? suppressed : plain;
}

void BM_Parse(benchmark::State& state) {
  const Corpus& c = corpus(state.range(0) != 0);
  tovik::bench::run_markdown_parse(state, c.texts, c.bytes);
}

void BM_RunRules(benchmark::State& state) {
  const Corpus& c = corpus(state.range(0) != 0);
  for (auto _ : state) {
    auto out = tovik::rules::run_rules(c.input);
    benchmark::DoNotOptimize(out.diagnostics.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
}

BENCHMARK(BM_Parse)->ArgName("suppressions")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunRules)->ArgName("suppressions")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The duplication and ownership part of the cross-file pass (DUP001-DUP003, OWN001, OWN002):
// on synthetic workspaces of 1 000 to 8 000 documents with repeated boilerplate, settings tables
// and restating sections (time should double with the workspace), and on the corpora next to
// the Markdown parse of the same files.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../corpus.hpp"
#include "../parse_baseline.hpp"
#include "config/kind_resolution.hpp"
#include "index/workspace_index.hpp"
#include "markdown/parser.hpp"
#include "md/convert.hpp"
#include "rules/cross_file/duplication.hpp"
#include "support/utf8.hpp"

namespace {

using tovik::config::DocumentKind;

constexpr const char* kRoot = "/bench-workspace";

// Parsed documents with the run state the cross-file pass reads.
struct Workspace {
  std::vector<std::string> texts;
  std::size_t bytes = 0;
  std::vector<std::unique_ptr<tovik::config::KindResolution>> kinds;
  std::deque<std::string> paths;  // the files' paths, which the input views
  tovik::config::Config config;
  tovik::index::WorkspaceIndex index;
  tovik::rules::RunInput input;
};

const std::vector<std::string_view> kEnabled = {"DUP001", "DUP002", "DUP003", "OWN001", "OWN002"};

// Indexes `texts` under the paths `paths`, with the kinds `kinds` (every file enables the five
// codes), and an inventory of the files so that links resolve without the file system.
std::unique_ptr<Workspace> make_workspace(std::vector<std::string> texts,
                                          const std::vector<std::string>& paths,
                                          const std::vector<DocumentKind>& kinds) {
  auto ws = std::make_unique<Workspace>();
  ws->config.base_dir = kRoot;
  ws->index.root = kRoot;
  ws->index.inventory.emplace();
  ws->index.inventory->root_walked = true;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto doc = tovik::md::parse_document(texts[i]);
    if (!doc) continue;
    ws->bytes += texts[i].size();
    tovik::index::IndexedDocument indexed;
    indexed.path = paths[i];
    indexed.display_path = paths[i];
    indexed.kind = kinds[i];
    indexed.language = doc->language;
    indexed.document = std::make_shared<const tovik::md::Document>(std::move(*doc));
    ws->index.documents.push_back(std::move(indexed));
    ws->index.inventory->entries.push_back({paths[i], tovik::workspace::EntryType::file, true});
  }
  tovik::index::finish_index(ws->index);
  for (const auto& doc : ws->index.documents) {
    ws->kinds.push_back(std::make_unique<tovik::config::KindResolution>());
    ws->kinds.back()->state = tovik::config::KindResolution::State::from_configuration;
    ws->kinds.back()->kind = doc.kind;
    tovik::rules::RunFile file;
    file.path = ws->paths.emplace_back(std::string(kRoot) + "/" + doc.path);
    file.display_path = doc.path;
    file.selected = true;
    file.document = doc.document.get();
    file.kind = ws->kinds.back().get();
    file.config = &ws->config;
    file.enabled = kEnabled;
    ws->input.files.push_back(std::move(file));
  }
  ws->input.root = kRoot;
  ws->input.index = &ws->index;
  ws->texts = std::move(texts);
  return ws;
}

std::string letters(std::mt19937& random, int min, int max) {
  std::string w;
  int n = min + static_cast<int>(random() % static_cast<unsigned>(max - min + 1));
  for (int i = 0; i < n; ++i) w += static_cast<char>('a' + random() % 26);
  return w;
}

// The workspace's shared vocabulary: 20 000 words drawn by a Zipf law (the first words are the
// frequent ones, as "the" and "of" are in prose).
struct Vocabulary {
  std::vector<std::string> words;
  std::vector<double> cumulative;
};

const Vocabulary& vocabulary() {
  static const Vocabulary v = [] {
    Vocabulary out;
    std::mt19937 random(99);
    double total = 0;
    for (int rank = 0; rank < 20000; ++rank) {
      out.words.push_back(letters(random, rank < 100 ? 2 : 3, rank < 100 ? 4 : 9));
      total += 1.0 / (rank + 1);
      out.cumulative.push_back(total);
    }
    return out;
  }();
  return v;
}

std::string word(std::mt19937& random) {
  const Vocabulary& v = vocabulary();
  double at = std::uniform_real_distribution<double>(0, v.cumulative.back())(random);
  auto it = std::lower_bound(v.cumulative.begin(), v.cumulative.end(), at);
  return v
      .words[std::min<std::size_t>(static_cast<std::size_t>(it - v.cumulative.begin()), v.words.size() - 1)];
}

// A sentence of shared vocabulary, with one word in six taken from `topic` (the names of the
// components a page is about) when it has any.
std::string sentence(std::mt19937& random, const std::vector<std::string>& topic) {
  std::string s;
  int n = 8 + static_cast<int>(random() % 10);
  for (int i = 0; i < n; ++i) {
    s += (!topic.empty() && random() % 6 == 0) ? topic[random() % topic.size()] : word(random);
    s += i + 1 == n ? ". " : " ";
  }
  return s;
}

// Documents in clusters of five: each cluster shares a boilerplate paragraph, a settings table
// and a restated reference section; every document adds its own prose and definitions. With
// `topics`, each document and cluster has a few words of its own, as real pages name the things
// they are about; without, all prose comes from the shared vocabulary, which leaves no rare
// tokens to index (the worst case for the candidate search).
std::unique_ptr<Workspace> synthetic(std::size_t count, bool topics) {
  static const std::vector<DocumentKind> cycle = {DocumentKind::reference, DocumentKind::howto,
                                                  DocumentKind::readme, DocumentKind::plan,
                                                  DocumentKind::adr};
  std::vector<std::string> texts, paths;
  std::vector<DocumentKind> kinds;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t cluster = i / 5;
    std::mt19937 shared(static_cast<std::uint32_t>(cluster * 7919 + 1));
    std::mt19937 own(static_cast<std::uint32_t>(i * 104729 + 3));
    std::vector<std::string> cluster_topic, own_topic;
    for (int k = 0; topics && k < 3; ++k) {
      cluster_topic.push_back(letters(shared, 6, 10));
      own_topic.push_back(letters(own, 6, 10));
    }
    char name[32];
    std::snprintf(name, sizeof name, "c%05zu/d%zu.md", cluster, i % 5);
    paths.push_back(name);
    kinds.push_back(cycle[i % 5]);

    std::string boilerplate =
        sentence(shared, cluster_topic) + sentence(shared, cluster_topic) + sentence(shared, cluster_topic);
    std::vector<std::string> keys;
    for (int k = 0; k < 8; ++k) keys.push_back("c" + std::to_string(cluster) + "_" + word(shared));
    keys.push_back("enabled");
    keys.push_back("name");

    std::string text = "# Page " + std::to_string(i) + "\n\n";
    text += boilerplate + "\n\n";
    for (int p = 0; p < 4; ++p) text += sentence(own, own_topic) + sentence(own, own_topic) + "\n\n";
    text += "## Settings\n\n| Key | Meaning |\n|---|---|\n";
    for (const auto& key : keys) text += "| `" + key + "` | " + word(shared) + " " + word(shared) + " |\n";
    text += "\n## Own definitions\n\n";
    for (int k = 0; k < 6; ++k) {
      text += "- `d" + std::to_string(i) + "_" + word(own) + "`: " + sentence(own, own_topic) + "\n";
    }
    text += "\n## Summary\n\n";
    for (int k = 0; k < 6; ++k) text += "`" + keys[k] + "` ";
    text += "are described in [settings](d0.md#settings).\n";
    texts.push_back(std::move(text));
  }
  return make_workspace(std::move(texts), paths, kinds);
}

// The corpora under synthetic paths, with kinds assigned round-robin so that ranks differ.
std::unique_ptr<Workspace> corpus() {
  static const std::vector<DocumentKind> cycle = {DocumentKind::reference, DocumentKind::howto,
                                                  DocumentKind::readme, DocumentKind::plan};
  std::vector<std::string> texts, paths;
  std::vector<DocumentKind> kinds;
  for (std::string& text : tovik::bench::read_corpus_files()) {
    if (!tovik::utf8::is_valid(text)) continue;
    char name[32];
    std::snprintf(name, sizeof name, "doc%05zu.md", texts.size());
    paths.push_back(name);
    kinds.push_back(cycle[texts.size() % cycle.size()]);
    texts.push_back(std::move(text));
  }
  return make_workspace(std::move(texts), paths, kinds);
}

const Workspace& cached_synthetic(std::size_t count, bool topics) {
  static std::map<std::pair<std::size_t, bool>, std::unique_ptr<Workspace>> made;
  auto& slot = made[{count, topics}];
  if (!slot) slot = synthetic(count, topics);
  return *slot;
}

const Workspace& cached_corpus() {
  static const std::unique_ptr<Workspace> made = corpus();
  return *made;
}

void run_duplication(benchmark::State& state, const Workspace& ws) {
  std::size_t findings = 0;
  for (auto _ : state) {
    tovik::rules::CrossFileOutput out;
    tovik::rules::cross_file::check_duplication(ws.input, out);
    findings = out.diagnostics.size();
    benchmark::DoNotOptimize(out.diagnostics.data());
  }
  state.counters["documents"] = static_cast<double>(ws.input.files.size());
  state.counters["findings"] = static_cast<double>(findings);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ws.bytes));
}

void BM_DuplicationSynthetic(benchmark::State& state) {
  run_duplication(state, cached_synthetic(static_cast<std::size_t>(state.range(0)), state.range(1) != 0));
}

void BM_DuplicationCorpus(benchmark::State& state) {
  run_duplication(state, cached_corpus());
}

void BM_ParseCorpus(benchmark::State& state) {
  const Workspace& ws = cached_corpus();
  tovik::bench::run_markdown_parse(state, ws.texts, ws.bytes);
}

void BM_ParseDocumentCorpus(benchmark::State& state) {
  const Workspace& ws = cached_corpus();
  tovik::bench::run_document_parse(state, ws.texts, ws.bytes);
}

// Second argument: 1 with topic words (the realistic case), 0 with shared vocabulary only.
BENCHMARK(BM_DuplicationSynthetic)
    ->ArgsProduct({{1000, 2000, 4000, 8000}, {1, 0}})
    ->ArgNames({"documents", "topics"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DuplicationCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseDocumentCorpus)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The workspace index over real documentation: building it from the parsed documents and the
// walk's inventory, then resolving every link and image (anchors computed on first use), next to
// the Markdown parse of the same files. The walk that records the inventory is measured too.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../parse_baseline.hpp"
#include "index/resolve.hpp"
#include "index/workspace_index.hpp"
#include "markdown/parser.hpp"
#include "md/convert.hpp"
#include "paths/paths.hpp"
#include "support/utf8.hpp"
#include "workspace/walk.hpp"

namespace {

// Loaded once. texts, paths and documents share one index per kept file, because skipped files are
// left out of all three together.
struct Corpus {
  std::string root;
  std::vector<std::string> texts;
  std::size_t bytes = 0;
  // Total number of links over all kept documents, reported as a counter.
  std::size_t links = 0;
  std::vector<std::string> paths;  // workspace-relative, one per document
  std::vector<std::shared_ptr<const tovik::md::Document>> documents;
  tovik::workspace::Inventory inventory;
};

// The TOVIK_CORPORA environment variable overrides the built-in default, and the root is
// normalized before files are made relative to it.
std::string corpus_root() {
  const char* env = std::getenv("TOVIK_CORPORA");
  return tovik::paths::normalize(env != nullptr ? env : TOVIK_DEFAULT_CORPORA);
}

// The corpus root serves as both arguments, and the inventory is recorded so the index can resolve
// links without touching the file system.
tovik::workspace::WalkResult walk(const std::string& root) {
  tovik::workspace::WalkOptions options;
  options.record_inventory = true;
  return tovik::workspace::walk_markdown(root, root, options);
}

Corpus load() {
  Corpus c;
  c.root = corpus_root();
  tovik::workspace::WalkResult walked = walk(c.root);
  c.inventory = std::move(walked.inventory);
  // Each file is read whole in binary mode. Files with invalid UTF-8 or a failed parse are
  // skipped, and only kept files add to the byte and link totals.
  for (const std::string& file : walked.files) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string source = text.str();
    if (!tovik::utf8::is_valid(source)) continue;
    auto doc = tovik::md::parse_document(source);
    if (!doc) continue;
    c.bytes += source.size();
    c.links += doc->links.size();
    c.texts.push_back(std::move(source));
    // This workspace-relative path becomes the document's index path and the base that its links
    // are resolved from.
    c.paths.push_back(*tovik::paths::relative_to(file, c.root));
    c.documents.push_back(std::make_shared<const tovik::md::Document>(std::move(*doc)));
  }
  return c;
}

const Corpus& corpus() {
  static const Corpus c = load();
  return c;
}

void BM_Parse(benchmark::State& state) {
  const Corpus& c = corpus();
  tovik::bench::run_markdown_parse(state, c.texts, c.bytes);
}

// Builds the index fresh in each iteration, then resolves every link, counting destinations
// reported missing or anchor_missing.
void BM_IndexAndResolve(benchmark::State& state) {
  const Corpus& c = corpus();
  std::size_t broken = 0;
  for (auto _ : state) {
    // Timing is paused for this copy because the index takes its inventory by move, and the cached
    // one must stay intact. The documents are shared pointers, so adding them to the index does
    // not copy them.
    state.PauseTiming();
    tovik::workspace::Inventory inventory = c.inventory;  // a run moves the walk's own
    state.ResumeTiming();
    tovik::index::WorkspaceIndex index;
    index.root = c.root;
    index.inventory = std::move(inventory);
    index.documents.reserve(c.documents.size());
    for (std::size_t i = 0; i < c.documents.size(); ++i) {
      tovik::index::IndexedDocument doc;
      doc.path = c.paths[i];
      doc.display_path = c.paths[i];
      doc.language = c.documents[i]->language;
      doc.document = c.documents[i];
      index.documents.push_back(std::move(doc));
    }
    // The index is finished before any link is resolved.
    tovik::index::finish_index(index);
    broken = 0;
    for (const auto& doc : index.documents) {
      for (const auto& link : doc.document->links) {
        auto resolution = tovik::index::resolve_link(index, doc.path, nullptr, link.destination);
        if (resolution.status == tovik::index::LinkStatus::missing ||
            resolution.status == tovik::index::LinkStatus::anchor_missing) {
          ++broken;
        }
      }
    }
    benchmark::DoNotOptimize(broken);
  }
  state.counters["links"] = static_cast<double>(c.links);
  // Both counters come from the cached corpus and the last iteration.
  state.counters["broken"] = static_cast<double>(broken);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
}

// Times only the walk, inventory recording included. The entries counter reports the size of the
// inventory from the initial load.
void BM_WalkWithInventory(benchmark::State& state) {
  const Corpus& c = corpus();
  for (auto _ : state) {
    auto walked = walk(c.root);
    benchmark::DoNotOptimize(walked.inventory.entries.data());
  }
  state.counters["entries"] = static_cast<double>(c.inventory.entries.size());
}

BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexAndResolve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkWithInventory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The parse each corpus benchmark is measured against: the Markdown parser alone, and the parse to
// the document model, over the same in-memory texts.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "markdown/parser.hpp"
#include "md/convert.hpp"

namespace tovik::bench {

inline void run_markdown_parse(benchmark::State& state, const std::vector<std::string>& texts,
                               std::size_t bytes) {
  for (auto _ : state) {
    for (const std::string& text : texts) {
      auto tree = tovik::markdown::parse(text);
      benchmark::DoNotOptimize(tree.nodes.size());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

inline void run_document_parse(benchmark::State& state, const std::vector<std::string>& texts,
                               std::size_t bytes) {
  for (auto _ : state) {
    for (const std::string& text : texts) {
      auto doc = tovik::md::parse_document(text);
      benchmark::DoNotOptimize(doc.ok());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

}  // namespace tovik::bench

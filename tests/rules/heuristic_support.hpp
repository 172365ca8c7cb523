// Runs the heuristic runner the way a check does: the codes enabled for a file of a given kind by
// a configuration with preview on, then the runner on the parsed Markdown. Findings are read back
// as "CODE text-of-the-range" (or rows) so that tables of cases stay short.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/kind.hpp"
#include "config/loader.hpp"
#include "config/policy.hpp"
#include "md/convert.hpp"
#include "rules/runners.hpp"

namespace tovik::rules::heuristic_testing {

struct Checked {
  std::string source;
  RunnerOutput out;

  // "CODE text" for each finding, in emission order.
  std::vector<std::string> found() const {
    std::vector<std::string> list;
    for (const auto& d : out.diagnostics) {
      list.push_back(d.code + " " + source.substr(d.byte_range.start, d.byte_range.end - d.byte_range.start));
    }
    return list;
  }
  // "CODE row" for each finding, and "-> row" for each related location.
  std::vector<std::string> rows() const {
    std::vector<std::string> list;
    for (const auto& d : out.diagnostics) {
      std::string row = d.code + " " + std::to_string(d.location.row);
      for (const auto& r : d.related) row += " -> " + std::to_string(r.location.row) + " " + r.message;
      list.push_back(row);
    }
    return list;
  }
  bool incomplete(std::string_view code) const { return out.incomplete.count(code) != 0; }
};

// `select` is the [lint] select list (e.g. "STL002"); `lint` holds more lines for the [lint]
// table and any tables after it.
inline Checked check(std::string markdown, const std::string& select,
                     config::DocumentKind kind = config::DocumentKind::howto, const std::string& lint = "") {
  Checked checked;
  checked.source = markdown;
  auto configuration =
      config::load_text("preview = true\n[lint]\nselect = [\"" + select + "\"]\n" + lint, "/ws");
  EXPECT_TRUE(configuration.ok()) << (configuration.ok() ? "" : configuration.error());
  if (!configuration.ok()) return checked;
  const config::Config& config = *configuration;
  auto doc = md::parse_document(std::move(markdown));
  EXPECT_TRUE(doc.ok());
  if (!doc.ok()) return checked;
  config::Selection selection = config::effective_selection(config, config::SelectionArgs{});
  RunFile file;
  file.path = "/ws/doc.md";
  file.display_path = "doc.md";
  file.selected = true;
  file.document = &*doc;
  file.config = &config;
  file.enabled = config::enabled_rules(config, file.path, selection, kind);
  RunInput input;
  input.root = "/ws";
  const CodeSet enabled(file.enabled.begin(), file.enabled.end());
  checked.out = run_heuristic(FileContext{file, enabled, input});
  return checked;
}

using Found = std::vector<std::string>;

}  // namespace tovik::rules::heuristic_testing

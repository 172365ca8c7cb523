// A fixture workspace run through the duplication part of the cross-file pass: documents on
// disk, indexed as a run indexes them, each with its kind, domain and [lint.dup] settings.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../index/index_fixture.hpp"
#include "config/kind_resolution.hpp"
#include "rules/cross_file/duplication.hpp"
#include "rules/runners.hpp"

namespace tovik::rules::testing_support {

inline const std::vector<std::string_view> kDupCodes = {"DUP001", "DUP002", "DUP003", "OWN001", "OWN002"};

struct DupRun {
  tovik::testing_support::IndexFixture f;
  std::map<std::string, config::DupSettings> settings;     // by path; the defaults elsewhere
  std::map<std::string, std::string> domains;              // by path
  std::map<std::string, config::DocumentKind> configured;  // configured kinds (generated)
  std::vector<std::unique_ptr<config::Config>> configs;
  std::vector<std::unique_ptr<config::KindResolution>> kinds;
  std::deque<std::string> paths;  // the files' paths, which the input views
  RunInput input;

  void write(const std::string& path, const std::string& text) { f.dir.write(path, text); }

  // Indexes the workspace; every file enables `enabled` (cut down by its kind as the policy
  // would: nothing for generated documents, no DUP or OWN code for unresolved ones).
  const RunInput& prepare(std::vector<std::string_view> enabled = kDupCodes) {
    f.build();
    input = RunInput{};
    input.root = f.dir.path();
    input.index = &f.index;
    for (auto& doc : f.index.documents) {
      std::optional<config::DocumentKind> kind;
      if (auto it = configured.find(doc.path); it != configured.end()) kind = it->second;
      kinds.push_back(
          std::make_unique<config::KindResolution>(config::resolve_kind(doc.document->frontmatter.get(), kind)));
      auto config = std::make_unique<config::Config>();
      config->base_dir = f.dir.path();
      if (auto it = settings.find(doc.path); it != settings.end()) config->settings.lint.dup = it->second;
      configs.push_back(std::move(config));
      RunFile file;
      file.path = paths.emplace_back(f.dir.path() + "/" + doc.path);
      file.display_path = doc.display_path;
      file.selected = true;
      file.document = doc.document.get();
      file.kind = kinds.back().get();
      file.config = configs.back().get();
      if (auto it = domains.find(doc.path); it != domains.end()) {
        file.domain = it->second;
        doc.domain = it->second;
      }
      if (file.kind->effective()) file.enabled = enabled;
      if (file.kind->effective() == config::DocumentKind::generated) file.enabled.clear();
      input.files.push_back(std::move(file));
    }
    return input;
  }

  CrossFileOutput run(std::vector<std::string_view> enabled = kDupCodes) {
    prepare(std::move(enabled));
    CrossFileOutput out;
    cross_file::check_duplication(input, out);
    return out;
  }
};

// "file:row CODE -> related:row, ..." for every finding, sorted.
inline std::vector<std::string> findings(const CrossFileOutput& out) {
  std::vector<std::string> lines;
  for (const auto& d : out.diagnostics) {
    std::string line = d.filename + ":" + std::to_string(d.location.row) + " " + d.code;
    std::vector<std::string> related;
    for (const auto& r : d.related) related.push_back(r.filename + ":" + std::to_string(r.location.row));
    std::sort(related.begin(), related.end());
    for (std::size_t i = 0; i < related.size(); ++i) line += (i == 0 ? " -> " : ", ") + related[i];
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

inline std::string frontmatter(std::string_view kind) {
  return "---\nkind: " + std::string(kind) + "\n---\n\n";
}

// A list of `keys`, each described ("- `key`: what key does.").
inline std::string described_list(const std::vector<std::string>& keys) {
  std::string out;
  for (const auto& key : keys) out += "- `" + key + "`: what " + key + " does.\n";
  return out;
}

}  // namespace tovik::rules::testing_support

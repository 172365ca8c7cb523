// A workspace on disk indexed the way a run indexes it: the walk's inventory and every Markdown
// file parsed, with optional sites per document. Shared by the index and link-rule tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "../config/scratch.hpp"
#include "index/workspace_index.hpp"
#include "md/convert.hpp"
#include "paths/paths.hpp"
#include "workspace/walk.hpp"

namespace tovik::testing_support {

struct IndexFixture {
  ScratchDir dir;
  index::WorkspaceIndex index;

  // Walks the scratch directory and indexes its Markdown files, leaving out `unindexed` (as
  // excluded files are). `site_of` gives a document's site mapping (relative to the root).
  void build(bool with_inventory = true, std::set<std::string> unindexed = {},
             std::function<std::optional<config::SiteMapping>(const std::string&)> site_of = nullptr) {
    workspace::WalkOptions options;
    options.record_inventory = true;
    workspace::WalkResult walked = workspace::walk_markdown(dir.path(), dir.path(), options);
    index = index::WorkspaceIndex{};
    index.root = dir.path();
    if (with_inventory) index.inventory = std::move(walked.inventory);
    for (const std::string& file : walked.files) {
      std::string rel = *paths::relative_to(file, dir.path());
      if (unindexed.count(rel)) continue;
      std::ifstream in(file, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      auto doc = md::parse_document(text.str());
      EXPECT_TRUE(doc.ok()) << rel;
      index::IndexedDocument indexed;
      indexed.path = rel;
      indexed.display_path = rel;
      indexed.language = doc->language;
      indexed.document = std::make_shared<const md::Document>(std::move(*doc));
      if (site_of) {
        if (auto site = site_of(rel)) indexed.site = index::resolve_site(*site, dir.path());
      }
      index.documents.push_back(std::move(indexed));
    }
    index::finish_index(index);
  }

  const index::IndexedDocument& document(const std::string& rel) const {
    const index::IndexedDocument* found = index::find_document(index, rel);
    EXPECT_NE(found, nullptr) << rel;
    return *found;
  }
};

}  // namespace tovik::testing_support

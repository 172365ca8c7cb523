// The walk's inventory: every entry below the root with its type, in path order, and which
// directories were not listed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../config/scratch.hpp"
#include "index/workspace_index.hpp"
#include "workspace/walk.hpp"

namespace tovik::workspace {
namespace {

std::string describe(const InventoryEntry& e) {
  const char* type = e.type == EntryType::file ? "file" : e.type == EntryType::directory ? "dir" : "other";
  return e.path + " " + type + (e.type == EntryType::directory && !e.walked ? " unlisted" : "");
}

TEST(WalkInventory, EveryEntryInPathOrder) {
  testing_support::ScratchDir dir;
  dir.write("a.md", "");
  dir.write("a/b.png", "");
  dir.write("a-c.txt", "");
  dir.write(".git/HEAD", "");
  dir.write(".tovik_cache/x", "");
  dir.write(".gitignore", "build/\n*.log\n");
  dir.write("build/out.md", "");
  dir.write("debug.log", "");
  dir.symlink("a.md", "link.md");
  dir.symlink("missing", "dangling");
  WalkOptions options;
  options.record_inventory = true;
  WalkResult walked = walk_markdown(dir.path(), dir.path(), options);
  EXPECT_TRUE(walked.inventory.root_walked);
  std::vector<std::string> entries;
  for (const auto& e : walked.inventory.entries) entries.push_back(describe(e));
  EXPECT_EQ(entries, (std::vector<std::string>{".git dir unlisted", ".gitignore file",
                                               ".tovik_cache dir unlisted", "a dir", "a/b.png file",
                                               "a-c.txt file", "a.md file", "build dir unlisted",
                                               "dangling other", "debug.log file", "link.md other"}));
  // The Markdown files are those of a walk without an inventory.
  EXPECT_EQ(walked.files, walk_markdown(dir.path(), dir.path(), WalkOptions{}).files);
}

}  // namespace
}  // namespace tovik::workspace

namespace tovik::index {
namespace {

// A letter-case lookup finds the first entry in path order whose lowercase form is the link's;
// entries that are their own lowercase form count as much as the others.
TEST(FindCaseFolded, FirstEntryInPathOrderWhoseLowercaseMatches) {
  WorkspaceIndex index;
  index.inventory = workspace::Inventory{};
  for (std::string path : {"Docs", "Docs/A.md", "README.md", "docs", "docs/a.md", "k.md", "only.md",
                           "\xe2\x84\xaa.md" /* KELVIN SIGN */, "\xff.md"}) {
    index.inventory->entries.push_back({path, path.find('.') == std::string::npos
                                                  ? workspace::EntryType::directory
                                                  : workspace::EntryType::file});
  }
  finish_index(index);
  auto found = [&](std::string_view lowered) {
    const workspace::InventoryEntry* entry = find_case_folded(index, lowered);
    return entry ? entry->path : std::string("-");
  };
  EXPECT_EQ(found("docs/a.md"), "Docs/A.md");  // before the entry spelled as the link
  EXPECT_EQ(found("docs"), "Docs");
  EXPECT_EQ(found("readme.md"), "README.md");
  EXPECT_EQ(found("only.md"), "only.md");
  EXPECT_EQ(found(fold_case("\xe2\x84\xaa.md")), "k.md");  // the plain "k" sorts first
  EXPECT_EQ(found("\xff.md"), "-");                        // not UTF-8: never suggested
  EXPECT_EQ(found("missing.md"), "-");

  WorkspaceIndex without;
  EXPECT_EQ(find_case_folded(without, "docs/a.md"), nullptr);
}

}  // namespace
}  // namespace tovik::index

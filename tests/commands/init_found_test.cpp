// Init's suggestions from the repository's files: patterns for generated files with their
// exceptions, content-backed folder suggestions, and exclusions that hide files from the mappings.
#include "commands/init_found.hpp"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "config/loader.hpp"

namespace tovik::commands {
namespace {

namespace fs = std::filesystem;

class InitFoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "tovik-init-found-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = fs::canonical(pattern).string();
    fs::create_directories(root_ + "/.git");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  void write(const std::string& rel, const std::string& text = "# Text\n") const {
    fs::create_directories(fs::path(root_ + "/" + rel).parent_path());
    std::ofstream(root_ + "/" + rel, std::ios::binary) << text;
  }
  // The [[kinds]] entries beyond the fixed ones, as "glob=kind".
  std::vector<std::string> found_kinds() const {
    auto workspace = config::load_workspace_config(root_, std::nullopt);
    EXPECT_TRUE(workspace.ok());
    InitSuggestions suggestions = collect_init_suggestions(*workspace);
    std::vector<std::string> out;
    for (const auto& kind : suggestions.kinds) {
      if (!kind.reason.empty()) out.push_back(kind.glob + "=" + kind.kind);
    }
    return out;
  }
  std::string root_;
};

constexpr const char* kGenerated = "<!-- This file is generated. DO NOT EDIT -->\n# Crate\n";

TEST_F(InitFoundTest, GeneratedFilesShareAPatternAndItsExceptionsKeepTheirKind) {
  write("README.md");
  for (const char* name : {"a", "b", "c", "d", "e"})
    write(std::string("crates/") + name + "/README.md", kGenerated);
  write("crates/f/README.md", "# Written by hand\n");
  EXPECT_EQ(found_kinds(),
            (std::vector<std::string>{"crates/*/README.md=generated", "crates/f/README.md=readme"}));
}

TEST_F(InitFoundTest, AFileThatAnEarlierPatternCoversGetsNoEntryOfItsOwn) {
  // "crates/uv-*/README.md" and "crates/*/README.md" would both serve; one entry is enough.
  write("README.md");
  for (const char* name : {"uv-a", "uv-b", "uv-c", "uv-d", "uv-e", "other"})
    write(std::string("crates/") + name + "/README.md", kGenerated);
  write("crates/f/README.md", "# Written by hand\n");
  EXPECT_EQ(found_kinds(),
            (std::vector<std::string>{"crates/*/README.md=generated", "crates/f/README.md=readme"}));
}

TEST_F(InitFoundTest, NameFamiliesReachFilesTheEntriesBeforeThemLeave) {
  // Root community files are the fixed entries' own: alone they add nothing.
  write("CONTRIBUTING.md");
  write("SECURITY.md");
  write("sig-a/charter.md");  // one charter is no family
  EXPECT_TRUE(found_kinds().empty());

  write("sig-b/charter.md");
  write("tools/x/CONTRIBUTING.md");
  write("sig-a/annual-report-2024.md");
  write("sig-b/annual-report-2024.md");
  for (const char* name :
       {"ch01-00-intro", "ch01-01-install", "ch02-00-game", "appendix-01-keywords", "appendix-02-operators"})
    write(std::string("book/src/") + name + ".md");
  EXPECT_EQ(found_kinds(), (std::vector<std::string>{
                               "**/CONTRIBUTING.md=howto",  // the root's and the nested one
                               "**/charter.md=reference",
                               "**/annual-report-*.md=changelog",
                               "book/src/ch[0-9]*.md=howto",
                               "book/src/appendix*.md=reference",
                           }));
}

TEST_F(InitFoundTest, TemplatesAreExcludedOneByOneOrAsAPattern) {
  write("pkg/.github/ISSUE_TEMPLATE/bug.md");
  write("pkg/CODE_OF_CONDUCT.md");
  write("docs/template.md");
  auto exclusions = [&] {
    auto workspace = config::load_workspace_config(root_, std::nullopt);
    EXPECT_TRUE(workspace.ok());
    std::vector<std::string> out;
    for (const auto& exclusion : collect_init_suggestions(*workspace).found_exclusions)
      out.push_back(exclusion.glob);
    return out;
  };
  EXPECT_EQ(exclusions(), (std::vector<std::string>{"pkg/.github/ISSUE_TEMPLATE/**", "docs/template.md",
                                                    "pkg/CODE_OF_CONDUCT.md"}));
  for (const char* name :
       {"a/nomination-template", "b/nomination-template", "c/biotemplate", "d/000-template"})
    write(std::string(name) + ".md");
  EXPECT_EQ(exclusions(), (std::vector<std::string>{"pkg/.github/ISSUE_TEMPLATE/**", "**/*template.md",
                                                    "pkg/CODE_OF_CONDUCT.md"}));
}

TEST_F(InitFoundTest, GeneratedFilesWithoutAPatternAreListedOneByOne) {
  write("docs/a.md", kGenerated);
  write("docs/b.md", "# Written\n");  // no earlier kind: it cannot be an exception
  write("docs/c.md", kGenerated);
  EXPECT_EQ(found_kinds(), (std::vector<std::string>{"docs/a.md=generated", "docs/c.md=generated"}));
}

TEST_F(InitFoundTest, FolderSuggestionsNeedContentAndAgreement) {
  const std::string runbook = "# X\n\n## Symptoms\n\nA.\n\n## Mitigation\n\nB.\n\n## Recovery\n\nC.\n";
  for (const char* name : {"a", "b", "c"}) write(std::string("ops/") + name + ".md", runbook);
  // Three agent files by name alone say nothing about their folder.
  for (const char* dir : {"x", "y", "z"}) write(std::string("tools/") + dir + "/CLAUDE.md");
  // One document against the others keeps the folder unmapped.
  for (const char* name : {"a", "b", "c"}) write(std::string("mixed/") + name + ".md", runbook);
  write("mixed/d.md", "# Plan\n\n## Goals\n\nA.\n\n## Milestones\n\nB.\n\n## Open questions\n\nC.\n");
  EXPECT_EQ(found_kinds(), (std::vector<std::string>{"ops/**=runbook"}));
}

TEST_F(InitFoundTest, ExcludedFilesSuggestNoMapping) {
  write("tests/fixtures/CHANGES.md");
  write("tests/guide/a.md");
  write("LICENSE.md", kGenerated);
  EXPECT_TRUE(found_kinds().empty());
}

}  // namespace
}  // namespace tovik::commands

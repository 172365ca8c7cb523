/*
 * Tests for the GitHub Actions output: render_github writes one "::error" workflow command per
 * diagnostic, with the file path made relative to the repository root when the workspace sits
 * inside it, start and end lines always, and columns only when the range stays on one line. The
 * message gets its suggestion, help URL and related locations appended, joined by escaped
 * newlines. escape_data and escape_property are the two escaping levels for the message text and
 * the comma-separated properties, and repository_root finds the nearest directory holding a .git
 * entry.
 */
#include "diagnostics/outputs/github.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "output_fixture.hpp"

namespace tovik::diagnostics {
namespace {

using testing::sample_report;
using testing::with_repository;

// The workspace /w/site lies inside the repository /w, so every path gains the "site/" prefix. In
// the property value the comma, colon and percent of the file name are escaped, and the multi-line
// KND002 entry has no col or endColumn.
TEST(RenderGithub, AnnotationsRelativeToTheRepository) {
  EXPECT_EQ(render_github(sample_report(), "/w/site", std::string("/w")),
            with_repository(
                "::error file=site/README.md,line=1,endLine=1,title=LNK001,col=9,endColumn=12::"
                "Local link target y.md does not exist in the workspace.%0ASuggestion: Update the path or "
                "restore the "
                "target.%0AHelp: {REPO}/blob/v0.4.0/docs/rules/LNK001.md\n"
                "::error file=site/docs/café guide.md,line=1,endLine=2,title=KND002::"
                "Heading \"Café\" \\ has no kind.%0ASuggestion: Add a kind:%0Ahowto, reference.%0AHelp: "
                "{REPO}/blob/v0.4.0/docs/rules/KND002.md\n"
                "::error file=site/docs/café guide.md,line=2,endLine=2,title=LNK001,col=16,endColumn=19::"
                "Local link target b.md does not exist in the workspace.%0ASuggestion: Update the path or "
                "restore the "
                "target.%0AHelp: {REPO}/blob/v0.4.0/docs/rules/LNK001.md"
                "%0ARelated: site/README.md:1:1: Linked from here.%0ARelated: site/docs/b/index.md:3:1: "
                "Similar page here.\n"
                "::error file=site/notes/a%2Cb%3Ac%25.md,line=1,endLine=1,title=CFG900,col=1,endColumn=1::"
                "Value 100%25 is odd.\n"));
}

TEST(RenderGithub, PathsStayAbsoluteOutsideARepository) {
  std::vector<Diagnostic> report = {sample_report()[0]};
  // Everything after the file property; only the path differs across the three calls below.
  const std::string tail =
      ",line=1,endLine=1,title=LNK001,col=9,endColumn=12::Local link target y.md does not exist in the "
      "workspace.%0ASuggestion: Update the path or restore the target.%0AHelp: " +
      with_repository("{REPO}/blob/v0.4.0/docs/rules/LNK001.md\n");
  // Without a repository, the path is the workspace joined with the file name.
  EXPECT_EQ(render_github(report, "/w/site", std::nullopt), "::error file=/w/site/README.md" + tail);
  // A repository that does not hold the workspace leaves the joined path as it is.
  EXPECT_EQ(render_github(report, "/w/site", std::string("/w/other")),
            "::error file=/w/site/README.md" + tail);
  // When the repository is the workspace itself, the path is just the file name.
  EXPECT_EQ(render_github(report, "/w/site", std::string("/w/site")), "::error file=README.md" + tail);
  // An empty report renders as an empty string, with no trailing newline.
  EXPECT_EQ(render_github({}, "/w", std::string("/w")), "");
}

TEST(RenderGithub, ColumnsOnlyOnOneLineRanges) {
  const std::string text = "abcdefgh\nij\n";
  struct Case {
    ByteRange range;
    const char* properties;
  };
  const Case cases[] = {
      {{4, 5}, ",line=1,endLine=1,title=KND001,col=5,endColumn=5::"},  // one character at column 5
      {{4, 4}, ",line=1,endLine=1,title=KND001,col=5,endColumn=5::"},  // empty range at column 5
      {{0, 8}, ",line=1,endLine=1,title=KND001,col=1,endColumn=8::"},  // the whole line
      {{4, 10}, ",line=1,endLine=2,title=KND001::"},                   // two lines
      {{4, 9}, ",line=1,endLine=2,title=KND001::"},                    // up to the start of line 2
  };
  for (const Case& c : cases) {
    Diagnostic d = make_diagnostic("KND001", "m", "a.md", text, c.range, "");
    // Dropping the URL removes the Help suffix, so only the message follows the properties.
    d.url.reset();
    EXPECT_EQ(render_github({d}, "/w", std::string("/w")),
              std::string("::error file=a.md") + c.properties + "m\n")
        << c.range.start << ".." << c.range.end;
  }
}

TEST(RenderGithub, Escaping) {
  EXPECT_EQ(escape_data("50% a:b,c\r\nd"), "50%25 a:b,c%0D%0Ad");
  EXPECT_EQ(escape_property("50% a:b,c\r\nd"), "50%25 a%3Ab%2Cc%0D%0Ad");
  // "%" first, so the escapes themselves are not escaped again.
  EXPECT_EQ(escape_property("%0A"), "%250A");
  // The colon in "x:y.md" is escaped in the file property, while the CRLF in the message becomes
  // %0D%0A.
  Diagnostic d = make_diagnostic("KND001", "a\r\nb", "x:y.md", "z", {0, 1}, "");
  d.url.reset();
  d.related.push_back(make_related("q,r.md", "z", {0, 1}, "c\nd"));
  // Related paths sit in the data: only "%", CR and LF are escaped there.
  EXPECT_EQ(render_github({d}, "/w", std::string("/w")),
            "::error file=x%3Ay.md,line=1,endLine=1,title=KND001,col=1,endColumn=1::a%0D%0Ab%0ARelated: "
            "q,r.md:1:1: c%0Ad\n");
}

TEST(RepositoryRoot, NearestDirectoryWithAGitEntry) {
  namespace fs = std::filesystem;
  // mkdtemp replaces the trailing XXXXXX in place and returns null on failure.
  char pattern[] = "/tmp/tovik-github-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path tmp = pattern;
  fs::create_directories(tmp / "repo/.git");
  fs::create_directories(tmp / "repo/docs/site");
  fs::create_directories(tmp / "worktree/docs");
  // A worktree-style ".git" file, not a directory.
  std::ofstream(tmp / "worktree/.git") << "gitdir: /elsewhere\n";

  EXPECT_EQ(repository_root((tmp / "repo/docs/site").string()), (tmp / "repo").string());
  EXPECT_EQ(repository_root((tmp / "repo").string()), (tmp / "repo").string());
  // A ".git" file (a worktree or submodule) counts as well as a directory.
  EXPECT_EQ(repository_root((tmp / "worktree/docs").string()), (tmp / "worktree").string());
  // The check for no repository is only meaningful when no .git sits above the temporary
  // directory, so it is skipped otherwise.
  if (!fs::exists("/tmp/.git") && !fs::exists("/.git")) {
    EXPECT_EQ(repository_root(tmp.string()), std::nullopt);
  }

  Diagnostic d = make_diagnostic("KND001", "m", "a.md", "z", {0, 1}, "");
  d.url.reset();
  // With no repository given, the root is looked up from the workspace, giving a path relative to
  // repo.
  EXPECT_EQ(render_github({d}, (tmp / "repo/docs/site").string()),
            "::error file=docs/site/a.md,line=1,endLine=1,title=KND001,col=1,endColumn=1::m\n");
  // Removes the temporary tree; an earlier failed ASSERT returns before this line and leaves it
  // behind.
  fs::remove_all(tmp);
}

}  // namespace
}  // namespace tovik::diagnostics

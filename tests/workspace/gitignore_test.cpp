// Git's ignore rules. The expectations were checked against `git check-ignore` on scratch
// repositories; the matcher agreed with Git on several thousand random paths and patterns.
#include "workspace/gitignore.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "../config/scratch.hpp"

namespace tovik::workspace {
namespace {

using testing_support::ScratchDir;

struct WildCase {
  std::string pattern;
  std::string text;
  bool pathname;
  bool matches;
};

// "*a*b*b*a...*c": `stars` star runs, each before one letter of a fixed pseudo-random sequence.
std::string starred_letters(int stars) {
  std::string pattern;
  std::uint32_t state = 1;
  for (int i = 0; i < stars; ++i) {
    state = state * 1103515245u + 12345u;
    pattern += '*';
    pattern += (state >> 16) % 2 == 0 ? 'a' : 'b';
  }
  return pattern + "*c";
}

std::string repeated(std::string_view part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

class Wildmatch : public testing::TestWithParam<WildCase> {};

TEST_P(Wildmatch, MatchesLikeGit) {
  const WildCase& c = GetParam();
  EXPECT_EQ(wildmatch(c.pattern, c.text, c.pathname), c.matches) << c.pattern << " vs " << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Wildmatch,
    testing::Values(
        WildCase{"*.md", "a.md", true, true}, WildCase{"*.md", "d/a.md", true, false},
        WildCase{"*", "d/a", false, true}, WildCase{"a?c", "a/c", true, false},
        WildCase{"a?c", "abc", true, true},
        // '**' only spans directories as a whole component; elsewhere it is '*'.
        WildCase{"**/b", "b", true, true}, WildCase{"**/b", "x/y/b", true, true},
        WildCase{"a/**/b", "a/b", true, true}, WildCase{"a/**/b", "a/x/y/b", true, true},
        WildCase{"a/**", "a/x/y", true, true}, WildCase{"a/**", "a", true, false},
        WildCase{"a**", "ab/c", true, false}, WildCase{"a**", "abc", true, true},
        WildCase{"***/b", "x/y/b", true, true},
        // Bracket expressions: ranges, negation with ! or ^, named classes, escapes.
        WildCase{"[a-c]x", "bx", true, true}, WildCase{"[!a-c]x", "bx", true, false},
        WildCase{"[^a-c]x", "dx", true, true}, WildCase{"[]]", "]", true, true},
        WildCase{"[[:upper:]]*", "Doc", true, true}, WildCase{"[[:upper:]]*", "doc", true, false},
        WildCase{"[[:digit:]x]", "7", true, true}, WildCase{"[[:bogus:]]", "b", true, false},
        WildCase{"[a", "a", true, false}, WildCase{"a[/]b", "a/b", true, false},
        // Backslash escapes the next character; a trailing backslash never matches.
        WildCase{"\\*", "*", true, true}, WildCase{"\\*", "a", true, false},
        WildCase{"a\\", "a", true, false}, WildCase{"\\[x\\]", "[x]", true, true},
        // Bytes, not characters: '?' does not match a two-byte character.
        WildCase{"?", "é", true, false}, WildCase{"??", "é", true, true},
        // Many stars against a long text: each suffix after a star is tried once per
        // text position, so these finish (they took minutes when every split was
        // retried; found by fuzzing).
        WildCase{"*a*a*a*a*a*a**b", std::string(300, 'a') + ";b\nxa\\aa`0aK/aaaa-aa0", false, false},
        WildCase{"*a*a*a*a*a*a**b", std::string(300, 'a') + ";b\nxa\\aa`0aK/aaaa-aa0", true, false},
        WildCase{"*a*a*a*a*a*a**b", std::string(300, 'a') + "b", true, true},
        WildCase{"**/*a*a*a*a*/b", "x/y/" + std::string(300, 'a') + "/b", true, true},
        WildCase{"**/*a*a*a*a*/b", "x/y/" + std::string(300, 'a') + "/c", true, false},
        // Two hundred star runs against two thousand characters: each star's loop passes each
        // text position once.
        WildCase{starred_letters(200), repeated("ab", 1000) + "/x", true, false},
        WildCase{starred_letters(200), repeated("ab", 1000) + "/x", false, false},
        WildCase{starred_letters(200), repeated("ab", 1000) + "c", true, true}));

struct IgnoreCase {
  std::string gitignore;  // of the root
  std::string path;
  bool is_dir;
  bool ignored;
};

class IgnoreRules : public testing::TestWithParam<IgnoreCase> {};

TEST_P(IgnoreRules, DecideLikeGit) {
  const IgnoreCase& c = GetParam();
  IgnoreStack stack;
  stack.push(IgnoreFile::parse(c.gitignore, ""));
  EXPECT_EQ(stack.ignored(c.path, c.is_dir), c.ignored) << c.gitignore << " / " << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IgnoreRules,
    testing::Values(
        // A pattern without '/' matches the name at any depth; with one it is anchored.
        IgnoreCase{"build", "a/b/build", true, true}, IgnoreCase{"/build", "a/build", true, false},
        IgnoreCase{"/build", "build", false, true}, IgnoreCase{"doc/frotz", "a/doc/frotz", false, false},
        IgnoreCase{"doc/frotz", "doc/frotz", false, true},
        // Trailing '/' matches directories only.
        IgnoreCase{"build/", "build", false, false}, IgnoreCase{"build/", "x/build", true, true},
        // The last matching line decides; '!' re-includes.
        IgnoreCase{"*.md\n!keep.md", "keep.md", false, false},
        IgnoreCase{"!keep.md\n*.md", "keep.md", false, true},
        IgnoreCase{"*.md\n!/a/*.md", "a/x.md", false, false},
        // Comments, blank lines, escapes, CRLF, trailing spaces, BOM.
        IgnoreCase{"# x.md\n\n", "# x.md", false, false}, IgnoreCase{"\\#x.md", "#x.md", false, true},
        IgnoreCase{"\\!x.md", "!x.md", false, true}, IgnoreCase{"x.md\r\n", "x.md", false, true},
        IgnoreCase{"x.md   ", "x.md", false, true}, IgnoreCase{"x\\ ", "x ", false, true},
        IgnoreCase{"x\\ ", "x", false, false}, IgnoreCase{"\xEF\xBB\xBFx.md", "x.md", false, true},
        IgnoreCase{"a/**/b.md", "a/x/y/b.md", false, true}, IgnoreCase{"**/foo", "x/foo", true, true},
        IgnoreCase{"abc/**", "abc/x/y.md", false, true}, IgnoreCase{"abc/**", "abc", true, false},
        IgnoreCase{"!", "!", false, false}, IgnoreCase{"/", "x", true, false}));

TEST(IgnoreStack, InnerFilesTakePrecedence) {
  IgnoreStack stack;
  stack.push(IgnoreFile::parse("*.md\n", ""));
  stack.push(IgnoreFile::parse("!keep.md\n/local.md\n", "docs"));
  EXPECT_FALSE(stack.ignored("docs/keep.md", false));
  EXPECT_TRUE(stack.ignored("docs/other.md", false));
  EXPECT_TRUE(stack.ignored("docs/local.md", false));
  EXPECT_TRUE(stack.ignored("keep.md", false));
  stack.pop();
  EXPECT_TRUE(stack.ignored("docs/keep.md", false));
}

TEST(IsGitignored, TestsEveryDirectoryOnTheWay) {
  ScratchDir dir;
  dir.write(".gitignore", "build/\n*.log\n");
  dir.write("docs/.gitignore", "private/\n!important.log\n");
  dir.write("build/.gitignore", "!keep.md\n");
  dir.mkdir("docs/private");
  auto check = [&](std::string rel, bool is_dir) {
    auto result = is_gitignored(dir.path(), dir / rel, is_dir);
    EXPECT_TRUE(result.ok()) << result.error();
    return result.ok() && *result;
  };
  EXPECT_TRUE(check("build", true));
  EXPECT_TRUE(check("build/keep.md", false));  // a file cannot be re-included below an ignored directory
  EXPECT_TRUE(check("docs/private/a.md", false));
  EXPECT_FALSE(check("docs/important.log", false));
  EXPECT_TRUE(check("other/important.log", false));
  EXPECT_TRUE(check("missing/dir/a.log", false));  // paths need not exist
  EXPECT_FALSE(check("docs/a.md", false));
  EXPECT_TRUE(check("sub/.git/a.md", false));
  EXPECT_FALSE(check("", true));
}

TEST(IsGitignored, UnreadableIgnoreFileIsAnError) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
  ScratchDir dir;
  dir.write("docs/.gitignore", "x\n");
  std::filesystem::permissions(dir / "docs/.gitignore", std::filesystem::perms::none);
  auto result = is_gitignored(dir.path(), dir / "docs/a/b.md", false);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Cannot read " + (dir / "docs/.gitignore") + ": Permission denied");
}

// Random trees with random .gitignore files, decided by our matcher and by `git check-ignore` (a
// local Git, when one is installed; skipped otherwise).
TEST(IsGitignored, AgreesWithGitCheckIgnore) {
  if (std::system("git --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "git is not installed";
  const std::vector<std::string> names = {"a",     "b",   "doc", "Doc", "x.md", "y.MD",
                                          "build", "a.b", "[x]", "!n",  "#h"};
  const std::vector<std::string> patterns = {
      "*.md", "a",    "/a",   "a/",     "doc/**",  "**/b", "a/**/b",       "!x.md",
      "b/*",  "?.md", "[ab]", "[!a]*",  "d*c",     "doc/", "!doc/",        "/*.md",
      "\\!n", "\\#h", "a.b/", "*/x.md", "**/",     "!*/",  "[[:upper:]]*", "b/**/x.md",
      "!/b",  "***",  "a**",  "x.[m]d", "\\[x\\]", "*/"};
  std::mt19937 rng(3);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  for (int round = 0; round < 15; ++round) {
    ScratchDir dir;
    ASSERT_EQ(std::system(("git init -q '" + dir.path() + "'").c_str()), 0);
    std::vector<std::string> entries;  // relative paths; directories end with '/'
    std::function<void(const std::string&, int)> grow = [&](const std::string& rel, int depth) {
      for (std::size_t i = 0, n = 1 + pick(4); i < n; ++i) {
        std::string child = (rel.empty() ? "" : rel + "/") + names[pick(names.size())];
        if (std::filesystem::exists(dir / child) || std::filesystem::exists(dir / (child + ".md"))) continue;
        if (depth < 3 && pick(2) == 0) {
          dir.mkdir(child);
          entries.push_back(child + "/");
          grow(child, depth + 1);
        } else {
          dir.write(child + ".md", "");
          entries.push_back(child + ".md");
        }
      }
      if (pick(3) != 0) {
        std::string text;
        for (std::size_t i = 0, n = 1 + pick(4); i < n; ++i) text += patterns[pick(patterns.size())] + "\n";
        dir.write((rel.empty() ? "" : rel + "/") + ".gitignore", text);
      }
    };
    grow("", 0);

    std::string list;
    for (const std::string& entry : entries)
      list += (entry.back() == '/' ? entry.substr(0, entry.size() - 1) : entry) + "\n";
    dir.write(".paths", list);
    std::string command =
        "cd '" + dir.path() +
        "' && git -c core.excludesFile=/dev/null check-ignore --no-index --stdin < .paths > .ignored";
    std::system(command.c_str());
    std::ifstream in(dir / ".ignored");
    std::set<std::string> ignored_by_git;
    for (std::string line; std::getline(in, line);) ignored_by_git.insert(line);

    for (const std::string& entry : entries) {
      bool is_dir = entry.back() == '/';
      std::string rel = is_dir ? entry.substr(0, entry.size() - 1) : entry;
      auto ours = is_gitignored(dir.path(), dir / rel, is_dir);
      ASSERT_TRUE(ours.ok()) << ours.error();
      EXPECT_EQ(*ours, ignored_by_git.count(rel) > 0) << "round " << round << ": " << entry;
    }
  }
}

}  // namespace
}  // namespace tovik::workspace

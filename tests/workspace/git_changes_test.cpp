// Reading Git's NUL-separated name-status list: which paths a change leaves in the work tree and
// which it removes.
#include "workspace/git_changes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovik::workspace {
namespace {

using namespace std::string_literals;

// One parse input: name labels failure messages, output holds the raw name-status bytes, and
// changed and removed are the expected lists in order.
struct Case {
  const char* name;
  std::string output;
  std::vector<std::string> changed;
  std::vector<std::string> removed;
};

TEST(ParseNameStatus, SortsEveryStatusIntoChangedOrRemoved) {
  // The s suffix keeps embedded NULs, so "M\0a.md"s holds six bytes; a plain literal would stop at
  // the first NUL.
  const std::vector<Case> cases{
      {"empty", "", {}, {}},
      {"modified, added, type change, unmerged",
       "M\0a.md\0A\0b.md\0T\0c.md\0U\0d.md\0"s,
       {"a.md", "b.md", "c.md", "d.md"},
       {}},
      {"deleted", "D\0gone.md\0"s, {}, {"gone.md"}},
      {"renamed: old path removed, new path changed", "R087\0old.md\0new.md\0"s, {"new.md"}, {"old.md"}},
      {"copied: the source stays", "C100\0src.md\0copy.md\0"s, {"copy.md"}, {}},
      {"names with newline, tab, leading dash and non-UTF-8 bytes",
       "M\0new\nline.md\0A\0-dash.md\0D\0caf\xe9.md\0R100\0a\tb.md\0 c.md\0"s,
       {"new\nline.md", "-dash.md", " c.md"},
       {"caf\xe9.md", "a\tb.md"}},
      {"no final NUL", "M\0a.md"s, {"a.md"}, {}},
  };
  for (const auto& c : cases) {
    // A fresh GitChanges for each case keeps paths from one case out of the next.
    GitChanges changes;
    ASSERT_TRUE(parse_name_status(c.output, changes)) << c.name;
    EXPECT_EQ(changes.changed, c.changed) << c.name;
    EXPECT_EQ(changes.removed, c.removed) << c.name;
  }
}

TEST(ParseNameStatus, RejectsTruncatedRecords) {
  // Each input ends mid-record: a status with no path, a rename with only its old path, an empty
  // status, and a valid record followed by a rename missing its new path. A missing final NUL
  // alone is accepted, as the previous test shows.
  for (const std::string& output : {"M\0"s, "R100\0old.md\0"s, "\0a.md\0"s, "M\0a.md\0R050\0x.md"s}) {
    GitChanges changes;
    EXPECT_FALSE(parse_name_status(output, changes)) << output;
  }
}

}  // namespace
}  // namespace tovik::workspace

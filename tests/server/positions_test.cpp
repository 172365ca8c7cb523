#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/document_store.hpp"
#include "server/positions.hpp"
#include "server/uri.hpp"

namespace tovik::server {
namespace {

// "é" is two bytes and one UTF-16 unit; "😀" is four bytes and two units (a surrogate pair).
const std::string kText =
    "a\xC3\xA9"
    "b\r\n\xF0\x9F\x98\x80x\rlast\n";

TEST(LineIndex, ConvertsBetweenBytesAndUtf16Positions) {
  LineIndex lines(kText);
  struct Case {
    std::size_t offset;
    LspPosition position;
  };
  const std::vector<Case> cases = {
      {0, {0, 0}},  {1, {0, 1}},  {3, {0, 2}},  {4, {0, 3}},  // line 1: a é b, then "\r\n"
      {6, {1, 0}},  {10, {1, 2}}, {11, {1, 3}},               // line 2: the emoji counts two units
      {12, {2, 0}}, {16, {2, 4}}, {17, {3, 0}},               // lone "\r" ends line 2; empty last line
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lines.position_of(c.offset), c.position) << c.offset;
    EXPECT_EQ(lines.offset_of(c.position), c.offset) << c.offset;
  }
  EXPECT_EQ(lines.line_count(), 4u);
}

TEST(LineIndex, ClampsPositionsOutsideTheText) {
  LineIndex lines(kText);
  struct Case {
    LspPosition position;
    std::size_t offset;
    bool clamped;
  };
  const std::vector<Case> cases = {
      {{0, 99}, 4, true},            // past the end of a line: its end, before the "\r\n"
      {{1, 1}, 6, false},            // between the halves of a surrogate pair: the character's start
      {{9, 0}, kText.size(), true},  // past the last line
      {{0, 3}, 4, false},
  };
  for (const auto& c : cases) {
    bool clamped = false;
    EXPECT_EQ(lines.offset_of(c.position, &clamped), c.offset);
    EXPECT_EQ(clamped, c.clamped);
  }
  EXPECT_EQ(lines.position_of(999), (LspPosition{3, 0}));
  EXPECT_EQ(lines.position_of(2), (LspPosition{0, 1}));  // inside "é": its start
}

TEST(ApplyChanges, AppliesIncrementalAndWholeTextChangesInOrder) {
  std::string text = "hello\nw\xF0\x9F\x98\x80rld\n";
  std::vector<std::string> notes;
  apply_changes(text,
                {{LspRange{{1, 1}, {1, 3}}, "o"},  // the emoji is two units wide
                 {LspRange{{0, 0}, {0, 0}}, ">> "},
                 {LspRange{{0, 8}, {1, 0}}, " "}},  // joins the lines
                notes);
  EXPECT_EQ(text, ">> hello world\n");
  EXPECT_TRUE(notes.empty());
  apply_changes(text, {{std::nullopt, "new"}, {LspRange{{0, 3}, {0, 3}}, "!"}}, notes);
  EXPECT_EQ(text, "new!");
}

TEST(ApplyChanges, ClampsRangesPastTheEndAndNotesIt) {
  std::string text = "ab\ncd";
  std::vector<std::string> notes;
  apply_changes(text, {{LspRange{{0, 10}, {0, 12}}, "X"}, {LspRange{{7, 0}, {8, 0}}, "!"}}, notes);
  EXPECT_EQ(text, "abX\ncd!");
  EXPECT_EQ(notes.size(), 2u);
  // An end before the start is an insertion at the start.
  apply_changes(text, {{LspRange{{1, 2}, {1, 0}}, "-"}}, notes);
  EXPECT_EQ(text, "abX\ncd-!");
}

TEST(ReadChanges, RejectsMalformedChangesWhole) {
  std::string problem;
  const std::vector<Json> bad = {
      Json::object(),
      Json::parse(R"([{"range": {"start": {"line": 0}}, "text": "x"}])"),
      Json::parse(R"([{"text": 3}])"),
      Json::parse(R"([{"text": "ok"},
                      {"range": {"start": {"line": -1, "character": 0}, "end": {"line": 0, "character": 0}},
                       "text": "x"}])"),
  };
  for (const auto& changes : bad) EXPECT_FALSE(read_changes(changes, problem)) << changes.dump();
  auto good =
      read_changes(Json::parse(R"([{"text": "whole"}, {"range": null, "text": "also whole"}])"), problem);
  ASSERT_TRUE(good);
  EXPECT_FALSE((*good)[1].range);
}

TEST(Uri, DecodesAndEncodesFilePaths) {
  EXPECT_EQ(uri_to_path("file:///ws/a%20b/c.md"), "/ws/a b/c.md");
  EXPECT_EQ(uri_to_path("file://localhost/ws/./x/../c.md"), "/ws/c.md");
  EXPECT_EQ(uri_to_path("FILE:///ws/%C3%A9.md"), "/ws/\xC3\xA9.md");
  for (const char* bad : {"untitled:Untitled-1", "file://host/ws/a.md", "file:///ws/%zz.md",
                          "file:///ws/%00.md", "file://", "http:///ws/a.md"})
    EXPECT_FALSE(uri_to_path(bad)) << bad;
  EXPECT_EQ(path_to_uri("/ws/a b/\xC3\xA9#1.md"), "file:///ws/a%20b/%C3%A9%231.md");
  EXPECT_EQ(uri_to_path(path_to_uri("/ws/a b/\xC3\xA9#1.md")), "/ws/a b/\xC3\xA9#1.md");
}

}  // namespace
}  // namespace tovik::server

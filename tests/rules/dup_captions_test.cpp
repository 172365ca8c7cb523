// Command captions in list items: an item that opens with an identifier and ends in a colon
// introduces the command after it and defines no key, while a described key still does.
#include <gtest/gtest.h>

#include "md/convert.hpp"
#include "rules/cross_file/dup_units.hpp"

namespace tovik::rules {
namespace {

struct CaptionCase {
  const char* name;
  const char* markdown;
  std::vector<std::string> keys;  // of the only definition block; empty: no block at all
};

TEST(DefinitionBlocks, CommandCaptionsDefineNoKeys) {
  const std::vector<CaptionCase> cases = {
      {"translated caption of a command",
       "- `--oneline` auf einer Zeile anzeigen:\n\n`git log --oneline`\n",
       {}},
      {"caption with a full-width colon",
       "- `--oneline` \xE3\x82\x92\xE8\xA1\xA8\xE7\xA4\xBA\xEF\xBC\x9A\n",
       {}},
      {"described key", "- `--oneline` shows one commit per line\n", {"--oneline"}},
      {"separator before the description", "- `--oneline`: shows one commit per line:\n", {"--oneline"}},
      {"caption followed by a nested list",
       "- `--format` takes one of:\n  - `short`\n  - `full`\n",
       {"--format"}},
      {"only the caption item loses its key",
       "- `--oneline` auf einer Zeile anzeigen:\n- `--graph` draws the history\n",
       {"--graph"}},
  };
  for (const auto& c : cases) {
    auto doc = md::parse_document(c.markdown);
    ASSERT_TRUE(doc.ok()) << c.name;
    auto blocks = cross_file::definition_blocks(*doc);
    if (c.keys.empty()) {
      EXPECT_TRUE(blocks.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(blocks.size(), 1u) << c.name;
    std::vector<std::string> keys(blocks[0].keys.begin(), blocks[0].keys.end());
    EXPECT_EQ(keys, c.keys) << c.name;
  }
}

}  // namespace
}  // namespace tovik::rules

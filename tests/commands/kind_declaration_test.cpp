// Adding a kind declaration to a document's text: new and existing frontmatter, line endings, and
// the documents it must refuse.
#include "commands/kind_declaration.hpp"

#include <gtest/gtest.h>

#include "md/convert.hpp"

namespace tovik::commands {
namespace {

Result<std::string> declare(const std::string& source,
                            config::DocumentKind kind = config::DocumentKind::howto) {
  auto doc = md::parse_document(source);
  EXPECT_TRUE(doc.ok());
  return with_kind_declaration(*doc, kind);
}

TEST(KindDeclaration, AddsOrCreatesFrontmatter) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"# Title\n\nText.\n", "---\nkind: howto\n---\n# Title\n\nText.\n"},
      {"", "---\nkind: howto\n---\n"},
      {"# T\r\n\r\nText.\r\n", "---\r\nkind: howto\r\n---\r\n# T\r\n\r\nText.\r\n"},
      {"\xEF\xBB\xBF# T\n", "\xEF\xBB\xBF---\nkind: howto\n---\n# T\n"},
      {"---\ntitle: A\nlang: en\n---\n# T\n", "---\ntitle: A\nlang: en\nkind: howto\n---\n# T\n"},
      {"---\r\ntitle: A\r\n---\r\n# T\r\n", "---\r\ntitle: A\r\nkind: howto\r\n---\r\n# T\r\n"},
      {"---\n---\n# T\n", "---\nkind: howto\n---\n# T\n"},
      // A declared name that is not a kind is replaced in its line, the other lines kept.
      {"---\ntitle: A\nkind: guide\nlang: en\n---\n# T\n",
       "---\ntitle: A\nkind: howto\nlang: en\n---\n# T\n"},
      {"---\r\nkind: Guide # by hand\r\n---\r\n# T\r\n", "---\r\nkind: howto\r\n---\r\n# T\r\n"},
  };
  for (const auto& [source, expected] : cases) {
    auto text = declare(source);
    ASSERT_TRUE(text.ok()) << source << ": " << text.error();
    EXPECT_EQ(*text, expected) << source;
  }
}

TEST(KindDeclaration, RefusesWhatItCannotAddSafely) {
  for (const std::string source : {
           "---\ntitle: [x\n---\n# T\n",        // invalid frontmatter
           "---\nkind: reference\n---\n# T\n",  // a kind is already declared
           "---\n{kind: guide}\n---\n# T\n",    // the unknown kind has no line of its own to replace
           "---\n{title: a}\n---\n# T\n",       // a flow mapping: a line added after it is not YAML
       }) {
    auto text = declare(source);
    EXPECT_FALSE(text.ok()) << source;
    if (!text.ok()) {
      EXPECT_EQ(text.error(), "Cannot add the kind to this file's frontmatter; declare it by hand.");
    }
  }
}

}  // namespace
}  // namespace tovik::commands

// Heading slugs, character references and the anchors of one document.
#include "index/anchors.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/char_refs.hpp"
#include "index/slug.hpp"
#include "md/convert.hpp"

namespace tovik::index {
namespace {

// Each case pairs a heading's raw text with the exact slug that slugify must return. Non-ASCII
// text is written either literally or as UTF-8 byte escapes.
struct SlugCase {
  const char* heading;
  const char* slug;
};

// The cases fix which characters slugify keeps: letters and decimal digits of any script,
// underscores and hyphens. Every space becomes one hyphen, with no trimming or collapsing.
// Everything else is removed, and letters are lowercased with full mappings. Worked case: in "C++
// & C#", the plus signs, ampersand and hash go, but both spaces around the ampersand stay, giving
// "c--c".
TEST(Slugify, PunctuationSymbolsLettersAndDigits) {
  const std::vector<SlugCase> cases = {
      {"Café & Co.", "café--co"},  // both spaces stay, nothing collapses
      {"Hello, World!", "hello-world"},
      {"  Leading and trailing  ", "--leading-and-trailing--"},
      {"snake_case and kebab-case", "snake_case-and-kebab-case"},
      {"Version 2.0 (beta)", "version-20-beta"},
      {"C++ & C#", "c--c"},
      {"Tab\there", "tabhere"},                                // control characters go
      {"Über Größe", "über-größe"},                            // letters of every script stay
      {"ΣΊΣΥΦΟΣ", "σίσυφος"},                                  // full lowercase mapping, final sigma
      {"İstanbul", "i\xCC\x87stanbul"},                        // İ lowercases to i + combining dot
      {"日本語の見出し", "日本語の見出し"},                    // Han and kana are letters
      {"x² + y²", "x--y"},                                     // other numbers and symbols go
      {"١٢٣ Arabic digits", "١٢٣-arabic-digits"},              // decimal digits of any script stay
      {"Emoji 🚀 launch", "emoji--launch"},                     // symbols go, their spaces stay
      {"\xE2\x80\x9CQuoted\xE2\x80\x9D text", "quoted-text"},  // initial and final quotes
      {"Ⓐ option", "ⓐ-option"},                                // an alphabetic symbol stays
      {"non\xC2\xA0"
       "breaking",
       "nonbreaking"},  // a no-break space is a separator
      {"", ""},
  };
  // The heading goes into the failure message so a broken case can be found. EXPECT_EQ does not
  // stop the loop, so every case still runs after a failure.
  for (const auto& c : cases) EXPECT_EQ(slugify(c.heading), c.slug) << c.heading;
}

// Named references come from a table, and numeric ones may be decimal or hex with either letter
// case. Zero, surrogates, values above the Unicode range and unparsably long numbers all decode to
// the same three-byte sequence. A reference with no semicolon, an empty name, no digits or an
// unknown name is copied through verbatim.
TEST(CharacterReferences, NamedNumericAndInvalid) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"q&amp;a", "q&a"},
      {"&#38;&#x26;&#X26;", "&&&"},
      {"x&#0;", "x\xEF\xBF\xBD"},                   // zero
      {"&#xD800;", "\xEF\xBF\xBD"},                 // a surrogate
      {"&#x110000;", "\xEF\xBF\xBD"},               // above U+10FFFF
      {"&#99999999999999999999;", "\xEF\xBF\xBD"},  // overflow
      {"&#x80;&#x9F;", "\xE2\x82\xAC\xC5\xB8"},     // Windows-1252: euro sign, Y diaeresis
      {"&#x81;", "\xC2\x81"},                       // a byte the table leaves alone
      {"&unknown; &amp &; &#; &#x;", "&unknown; &amp &; &#; &#x;"},
      {"&eacute;t&eacute;", "été"},
  };
  for (const auto& [text, decoded] : cases) EXPECT_EQ(decode_character_references(text), decoded) << text;
}

// Shared by the DocumentAnchors tests; every Markdown input given to it is expected to parse.
AnchorMap anchors_of_text(const std::string& text) {
  auto doc = md::parse_document(text);
  EXPECT_TRUE(doc.ok());
  return document_anchors(*doc);
}

// Collects names in the map's iteration order. Because AnchorCase lists expected names sorted, the
// comparison relies on AnchorMap iterating by name.
std::vector<std::string> names(const AnchorMap& anchors) {
  std::vector<std::string> out;
  for (const auto& [name, span] : anchors) out.push_back(name);
  return out;
}

struct AnchorCase {
  const char* label;
  const char* markdown;
  std::vector<std::string> anchors;  // sorted
};

// Repeats take the next unused "-N" suffix, so "Setup 1" first claims "setup-1" and the third
// "Setup" becomes "setup-2". An attribute list adds its ids, while the heading slug still covers
// the literal attribute text. For example, "Install {: #first #second .note key=value}" keeps its
// spaces as hyphens and drops the brace, colon, hashes, dot and equals sign, giving
// "install--first-second-note-keyvalue". HTML id and name values add anchors after decoding
// references.
TEST(DocumentAnchors, HeadingsAttributeListsAndHtml) {
  const std::vector<AnchorCase> cases = {
      {"repeated headings", "# Setup\n\n# Setup\n\n# Setup\n", {"setup", "setup-1", "setup-2"}},
      {"a numbered heading takes its suffix first",
       "# Setup 1\n\n# Setup\n\n# Setup\n",
       {"setup", "setup-1", "setup-2"}},
      {"an empty heading", "#\n\n#\n", {"", "-1"}},
      {"attribute list", "# Install {#setup}\n", {"install", "install-setup", "setup"}},
      {"attribute list with colon, two ids and a class",
       "## Install {: #first #second .note key=value}\n",
       {"first", "install", "install--first-second-note-keyvalue", "second"}},
      {"escaped attribute list", "# Install \\{#setup}\n", {"install-setup"}},
      {"attribute list before an ATX closing sequence", "## API {#api} ##\n", {"api", "api-api"}},
      {"setext heading with an attribute list", "Title {#x}\n===\n", {"title", "title-x", "x"}},
      {"a lone hash is no id", "# Tag {# .cls}\n", {"tag", "tag--cls"}},
      {"HTML name, id and unquoted values",
       "# Top\n\n<a name=\"legacy\"></a>\n\nText <span id='q&amp;a'>x</span> and <b ID=bare>y</b>.\n",
       {"bare", "legacy", "q&a", "top"}},
      {"tags in code, comments and frontmatter add nothing",
       "---\nkind: howto\nnote: <a id=\"fm\">\n---\n\n# Top\n\n`<a id=\"code\">`\n\n```\n<a "
       "id=\"fence\">\n```\n\n"
       "<!-- <a id=\"comment\"> -->\n",
       {"top"}},
      {"the body of a script element is skipped",
       "<script>\nvar s = '<div id=\"inner\">';\n</script>\n\n<div id=\"after\"></div>\n",
       {"after"}},
      {"an escaped tag", "Text \\<a id=\"esc\"> here.\n", {}},
      {"a reference decoding to zero", "<a id=\"x&#0;\"></a>\n", {"x\xEF\xBF\xBD"}},
  };
  for (const auto& c : cases) EXPECT_EQ(names(anchors_of_text(c.markdown)), c.anchors) << c.label;
}

// The HTML id and the later heading both yield "intro". The map keeps one entry, and its span must
// start at the heading, so the substring read from its start is "# Intro".
TEST(DocumentAnchors, HeadingSlugWinsOverAnEarlierHtmlId) {
  std::string text = "<a id=\"intro\"></a>\n\n# Intro\n";
  AnchorMap anchors = anchors_of_text(text);
  ASSERT_EQ(anchors.count("intro"), 1u);
  EXPECT_EQ(text.substr(anchors.at("intro").start, 7), "# Intro");
}

// Each repeat needs the next free suffix. Having exactly 3000 entries that end at "example-2999"
// shows every suffix from 1 to 2999 is used once, with no collisions.
TEST(DocumentAnchors, ManyRepeatedHeadingsStayLinear) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "## Example\n\n";
  AnchorMap anchors = anchors_of_text(text);
  EXPECT_EQ(anchors.size(), 3000u);
  EXPECT_EQ(anchors.count("example-2999"), 1u);
}

}  // namespace
}  // namespace tovik::index

// DUP003: standalone paragraphs compared by their five-character shingles, around the letter
// count and similarity thresholds, with normalisation and the paragraphs that never compare.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "dup_support.hpp"
#include "md/convert.hpp"
#include "rules/cross_file/dup_units.hpp"

namespace tovik::rules {
namespace {

using testing_support::DupRun;
using testing_support::findings;
using testing_support::frontmatter;

// Exactly `letters` letters: words of five letters and a shorter last one, separated by spaces.
std::string paragraph_with_letters(std::size_t letters) {
  static const std::string words =
      "alpha bravo charl delta echoo foxtr golfy hotel india julie kilos limas "
      "mikes novem oscar papas quebe romeo sierr tango unifo victo whisk xrays";
  std::string out;
  std::size_t count = 0;
  for (char c : words) {
    if (count == letters) break;
    if (c != ' ') ++count;
    out += c;
  }
  return out + ".\n";
}

const std::string kProse =
    "The scheduler retries a failed job three times and then moves it to the dead letter queue, where an "
    "operator can inspect the payload and requeue it by hand.";

TEST(Dup003, LetterCountThreshold) {
  for (std::size_t letters : {79u, 80u}) {
    DupRun run;
    std::string text = paragraph_with_letters(letters);
    run.write("ref.md", frontmatter("reference") + text);
    run.write("guide.md", frontmatter("howto") + text);
    std::vector<std::string> expected;
    if (letters == 80) expected.push_back("guide.md:5 DUP003 -> ref.md:5");
    EXPECT_EQ(findings(run.run()), expected) << letters;
  }
  DupRun run;
  config::DupSettings fewer;
  fewer.min_paragraph_chars = 79;
  run.settings["guide.md"] = fewer;
  run.settings["ref.md"] = fewer;
  run.write("ref.md", frontmatter("reference") + paragraph_with_letters(79));
  run.write("guide.md", frontmatter("howto") + paragraph_with_letters(79));
  EXPECT_EQ(findings(run.run()), (std::vector<std::string>{"guide.md:5 DUP003 -> ref.md:5"}));
}

// The Jaccard similarity of two ASCII texts' five-character shingles, after lowercasing and
// collapsing white space, computed independently of the rule.
double ascii_jaccard(const std::string& a, const std::string& b) {
  auto shingle_set = [](const std::string& text) {
    std::string norm;
    for (char c : text) {
      if (c == ' ' || c == '\n') {
        if (!norm.empty() && norm.back() != ' ') norm += ' ';
      } else {
        norm += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
    }
    while (!norm.empty() && norm.back() == ' ') norm.pop_back();
    std::set<std::string> out;
    for (std::size_t i = 0; i + 5 <= norm.size(); ++i) out.insert(norm.substr(i, 5));
    return out;
  };
  auto sa = shingle_set(a);
  auto sb = shingle_set(b);
  std::size_t shared = 0;
  for (const auto& s : sa) shared += sb.count(s);
  return static_cast<double>(shared) / static_cast<double>(sa.size() + sb.size() - shared);
}

TEST(Dup003, SimilarityAtAndJustUnderTheLimit) {
  std::string edited = kProse;
  edited.replace(edited.find("three"), 5, "four");
  double jaccard = ascii_jaccard(kProse, edited);
  ASSERT_GT(jaccard, 0.8);
  ASSERT_LT(jaccard, 1.0);
  for (bool at_limit : {true, false}) {
    DupRun run;
    config::DupSettings settings;
    settings.min_paragraph_similarity = at_limit ? jaccard : std::nextafter(jaccard, 1.0);
    run.settings["guide.md"] = settings;
    run.write("ref.md", frontmatter("reference") + kProse + "\n");
    run.write("guide.md", frontmatter("howto") + edited + "\n");
    std::vector<std::string> expected;
    if (at_limit) expected.push_back("guide.md:5 DUP003 -> ref.md:5");
    EXPECT_EQ(findings(run.run()), expected) << at_limit;
  }
}

TEST(Dup003, ComparesTheNormalisedVisibleText) {
  DupRun run;
  run.write("ref.md", frontmatter("reference") + kProse + "\n");
  // Letter case, line breaks, emphasis and a link destination make no difference.
  std::string variant = kProse;
  variant.replace(variant.find("The scheduler"), 13, "THE   *scheduler*");
  variant.replace(variant.find("dead letter queue"), 17, "[dead\nletter queue](queues.md#dead)");
  run.write("guide.md", frontmatter("howto") + variant + "\n");
  EXPECT_EQ(findings(run.run()), (std::vector<std::string>{"guide.md:5 DUP003 -> ref.md:5"}));
}

TEST(Dup003, ParagraphsThatAreNotStandalone) {
  auto doc = md::parse_document("- " + kProse + "\n\n> " + kProse + "\n\n| a |\n|---|\n| " + kProse +
                                " |\n\n" + kProse + "\n");
  ASSERT_TRUE(doc.ok());
  auto paragraphs = cross_file::standalone_paragraphs(*doc, 80);
  ASSERT_EQ(paragraphs.size(), 1u);
  EXPECT_EQ(doc->source.substr(paragraphs[0].span.start, 13), "The scheduler");
}

TEST(Dup003, ShinglesAreCharactersNotBytes) {
  EXPECT_EQ(cross_file::shingles("\xC3\xA9t\xC3\xA9 ab", 5),
            (std::vector<std::string_view>{"\xC3\xA9t\xC3\xA9 a", "t\xC3\xA9 ab"}));
  EXPECT_TRUE(cross_file::shingles("abcd", 5).empty());
  // Fewer than eight distinct shingles never compare, however many letters: "aaaa..." has one.
  DupRun run;
  std::string same(100, 'a');
  run.write("ref.md", frontmatter("reference") + same + "\n");
  run.write("guide.md", frontmatter("howto") + same + "\n");
  EXPECT_TRUE(findings(run.run()).empty());
}

// The packed keys of a paragraph's shingles are those of its shingle texts, in order of first
// occurrence, on text of one byte per character (read eight bytes at a time) and on other text.
TEST(Dup003, ShingleKeysAreThoseOfTheShingleTexts) {
  const std::vector<std::string> texts = {"the scheduler retries the job",
                                          "ab",
                                          "abcdefgh",
                                          "r\xC3\xA9sum\xC3\xA9 of the r\xC3\xA9sum\xC3\xA9",
                                          "aaaaaaaaaaaa",
                                          "\xD0\x97\xD0\xB4\xD1\x80\xD0\xB0 ok"};
  for (const std::string& text : texts) {
    for (std::uint64_t size = 1; size <= 8; ++size) {
      std::vector<std::uint64_t> expected_short;
      std::set<std::string_view> expected_long;
      for (std::string_view shingle : cross_file::shingles(text, size)) {
        if (auto key = cross_file::short_shingle_key(shingle)) {
          if (std::find(expected_short.begin(), expected_short.end(), *key) == expected_short.end())
            expected_short.push_back(*key);
        } else {
          expected_long.insert(shingle);
        }
      }
      const cross_file::ParagraphShingles got = cross_file::paragraph_shingles(text, size);
      EXPECT_EQ(got.short_keys, expected_short) << text << " size " << size;
      std::set<std::string_view> got_long;
      for (std::size_t i = 0; i < got.long_shingles.size(); ++i) got_long.insert(got.long_shingle(i));
      EXPECT_EQ(got_long, expected_long) << text << " size " << size;
      EXPECT_EQ(got.long_shingles.size(), expected_long.size()) << text << " size " << size;
    }
  }
}

// Paragraphs of characters beyond ASCII have shingles longer than seven bytes, numbered by their
// text: a later document's repeat of one must find the number given to the first, after that
// document's paragraphs are gone.
TEST(Dup003, LongShinglesMatchAcrossDocuments) {
  std::string paragraph;
  for (int i = 0; i < 6; ++i)
    paragraph +=
        "\xD0\x9F\xD0\xBB\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x80\xD0\xBE\xD0\xB2\xD1\x89\xD0\xB8\xD0\xBA "
        "\xD0\xB7\xD0\xB0\xD0\xB4\xD0\xB0\xD1\x87 "
        "\xD0\xBF\xD0\xBE\xD0\xB2\xD1\x82\xD0\xBE\xD1\x80\xD1\x8F\xD0\xB5\xD1\x82 "
        "\xD1\x80\xD0\xB0\xD0\xB1\xD0\xBE\xD1\x82\xD1\x83 " +
        std::to_string(i) + ". ";
  DupRun run;
  run.write("a-ref.md", frontmatter("reference") + paragraph + "\n");
  run.write("b-other.md", frontmatter("howto") + kProse + "\n");
  run.write("c-guide.md", frontmatter("howto") + paragraph + "\n");
  EXPECT_EQ(findings(run.run()), (std::vector<std::string>{"c-guide.md:5 DUP003 -> a-ref.md:5"}));
}

TEST(Dup003, GeneratedPageOwnsButReceivesNothing) {
  DupRun run;
  run.write("gen.md", kProse + "\n");
  run.write("guide.md", frontmatter("howto") + kProse + "\n");
  run.write("other.md", "---\nkind: howto\n---\n\n" + kProse + "\n");
  run.configured["gen.md"] = config::DocumentKind::generated;
  // The two how-tos tie with each other, but a higher-ranked match wins over the tie.
  EXPECT_EQ(findings(run.run()),
            (std::vector<std::string>{"guide.md:5 DUP003 -> gen.md:1", "other.md:5 DUP003 -> gen.md:1"}));
}

TEST(Dup003, ShingleSizeAndDomainPartitionTheComparison) {
  DupRun run;
  config::DupSettings four;
  four.shingle_size = 4;
  run.settings["guide.md"] = four;
  run.write("ref.md", frontmatter("reference") + kProse + "\n");
  run.write("guide.md", frontmatter("howto") + kProse + "\n");
  run.write("web/page.md", frontmatter("howto") + kProse + "\n");
  run.domains["web/page.md"] = "web";
  EXPECT_TRUE(findings(run.run()).empty());
}

// Dated records share their template's wording without owning each other's text; long-lived pages
// that share a paragraph still tie.
TEST(Own002, RecordsFromOneTemplateDoNotTie) {
  const std::string boilerplate =
      "Before stabilizing this feature, we should collect feedback from crate maintainers and make sure "
      "the error messages stay readable.\n";
  struct Case {
    const char* name;
    const char* kind_a;
    const char* kind_b;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"two decision records", "adr", "adr", {}},
      {"two change records", "changelog", "changelog", {}},
      {"two plans", "plan", "plan", {"a.md:5 OWN002 -> b.md:5", "b.md:5 OWN002 -> a.md:5"}},
      {"two how-to pages", "howto", "howto", {"a.md:5 OWN002 -> b.md:5", "b.md:5 OWN002 -> a.md:5"}},
      {"a decision record and a how-to", "adr", "howto", {"b.md:5 DUP003 -> a.md:5"}},
  };
  for (const Case& c : cases) {
    DupRun run;
    run.write("a.md", frontmatter(c.kind_a) + boilerplate);
    run.write("b.md", frontmatter(c.kind_b) + boilerplate);
    EXPECT_EQ(findings(run.run()), c.expected) << c.name;
  }
  // Records that claim ownership tie like any canonical documents.
  DupRun run;
  run.write("a.md", "---\nkind: adr\ncanonical: true\n---\n\n" + boilerplate);
  run.write("b.md", "---\nkind: adr\ncanonical: true\n---\n\n" + boilerplate);
  EXPECT_EQ(findings(run.run()),
            (std::vector<std::string>{"a.md:6 OWN002 -> b.md:6", "b.md:6 OWN002 -> a.md:6"}));
}

// Paragraphs that are not shared prose: a unit's description of itself, and a command with a short
// caption. Beside each, the nearest paragraph that is shared prose.
TEST(Dup003, SelfDescriptionsAndCommandsAreNoSharedProse) {
  struct Case {
    const char* name;
    std::string paragraph;
    bool compared;
  };
  const Case cases[] = {
      {"a crate describes itself",
       "This crate is an internal component of uv. The Rust API exposed here is unstable and will have "
       "frequent breaking changes.\n",
       false},
      {"a charter describes itself",
       "This charter adheres to the conventions described in the Kubernetes Charter README and uses the "
       "Roles and Organization Management outlined in sig-governance.\n",
       false},
      {"the same statement about the crates as a group",
       "The uv crates are internal components of uv. The Rust API exposed here is unstable and will have "
       "frequent breaking changes.\n",
       true},
      {"this as a pronoun",
       "This is an internal component of uv. The Rust API exposed here is unstable and will have frequent "
       "breaking changes.\n",
       true},
      {"a command with a short caption",
       "Sincronizza una cartella: `tool sync --archive --delete --exclude {{pattern}} {{path/to/source}} "
       "{{user@host:path/to/target}}`\n",
       false},
      {"a command explained in prose",
       "To copy a directory to a remote host while skipping the files that match a pattern, run `tool sync "
       "--archive --exclude {{pattern}}` with the source and the target.\n",
       true},
  };
  for (const Case& c : cases) {
    DupRun run;
    run.write("pages/a.md", frontmatter("readme") + c.paragraph);
    run.write("pages.it/a.md", frontmatter("readme") + c.paragraph);
    std::vector<std::string> expected;
    if (c.compared)
      expected = {"pages.it/a.md:5 OWN002 -> pages/a.md:5", "pages/a.md:5 OWN002 -> pages.it/a.md:5"};
    EXPECT_EQ(findings(run.run()), expected) << c.name;
  }
}

}  // namespace
}  // namespace tovik::rules

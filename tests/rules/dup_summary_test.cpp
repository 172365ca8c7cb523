// Per-document summaries of the duplication rules: integer shingle keys that stand exactly for the
// shingle texts, and findings from stored summaries that equal those of a fresh run.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "dup_support.hpp"
#include "md/convert.hpp"
#include "rules/cross_file/dup_units.hpp"
#include "rules/cross_file/summary.hpp"

namespace tovik::rules {
namespace {

using testing_support::DupRun;
using testing_support::findings;
using testing_support::frontmatter;

// The shingle text a packed key stands for.
std::string unpack(std::uint64_t key) {
  std::string text(key & 0xFF, '\0');
  std::uint64_t bytes = key >> 8;
  std::memcpy(text.data(), &bytes, text.size());
  return text;
}

TEST(DupSummary, ShingleKeysAreTheDistinctShingleTexts) {
  const std::vector<std::string> texts = {
      "",
      "abc",
      "abcde",
      "aaaaaaaaaaaa",
      "the scheduler retries a failed job",
      "\xC3\xA9t\xC3\xA9 ab \xC3\xA9t\xC3\xA9 ab",  // two-byte letters: some shingles pass 7 bytes
      "\xE8\xA8\xAD\xE5\xAE\x9A\xE3\x82\x92\xE5\xA4\x89\xE6\x9B\xB4",  // three-byte letters only
      std::string("a\0b\0c", 5) + "ab",                                // zero bytes are content
  };
  for (const std::string& text : texts) {
    for (std::uint64_t size : {1u, 2u, 3u, 5u, 7u, 8u}) {
      std::set<std::string_view> views;
      for (std::string_view s : cross_file::shingles(text, size)) views.insert(s);
      std::set<std::string> expected(views.begin(), views.end());

      cross_file::ParagraphShingles got = cross_file::paragraph_shingles(text, size);
      std::set<std::string> seen;
      for (std::uint64_t key : got.short_keys) seen.insert(unpack(key));
      for (std::size_t i = 0; i < got.long_shingles.size(); ++i)
        seen.insert(std::string(got.long_shingle(i)));
      EXPECT_EQ(seen, expected) << "size " << size << " text " << text;
      EXPECT_EQ(got.distinct(), expected.size()) << "size " << size << " text " << text;
      // In the order they first occur.
      std::vector<std::string> order;
      std::set<std::string> met;
      for (std::string_view s : cross_file::shingles(text, size)) {
        if (cross_file::short_shingle_key(s) && met.insert(std::string(s)).second) order.emplace_back(s);
      }
      std::vector<std::string> got_order;
      for (std::uint64_t key : got.short_keys) got_order.push_back(unpack(key));
      EXPECT_EQ(got_order, order) << "size " << size << " text " << text;
    }
  }
}

TEST(DupSummary, AVeryLongParagraphKeepsItsDistinctShinglesSorted) {
  std::string text;
  std::uint32_t state = 1;
  while (text.size() < 70000) {
    state = state * 1103515245u + 12345u;
    text += static_cast<char>('a' + (state >> 16) % 6);
  }
  std::set<std::string> expected;
  for (std::string_view s : cross_file::shingles(text, 4)) expected.emplace(s);
  cross_file::ParagraphShingles got = cross_file::paragraph_shingles(text, 4);
  std::set<std::string> seen;
  for (std::uint64_t key : got.short_keys) seen.insert(unpack(key));
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(got.short_keys.size(), expected.size());
  EXPECT_TRUE(std::is_sorted(got.short_keys.begin(), got.short_keys.end()));
}

TEST(DupSummary, PackedKeysTellLengthsApart) {
  EXPECT_NE(cross_file::short_shingle_key("ab"), cross_file::short_shingle_key(std::string("ab\0", 3)));
  EXPECT_NE(cross_file::short_shingle_key("a"), cross_file::short_shingle_key(std::string("a\0", 2)));
  EXPECT_EQ(cross_file::short_shingle_key("abcdefg"), cross_file::short_shingle_key("abcdefg"));
  EXPECT_FALSE(cross_file::short_shingle_key("abcdefgh"));
  EXPECT_FALSE(cross_file::short_shingle_key(""));
}

const std::vector<std::string> kKeys = {"timeout", "retries", "backoff", "endpoint", "token"};
const std::string kProse =
    "The scheduler retries a failed job three times and then moves it to the dead letter queue, where an "
    "operator can inspect the payload and requeue it by hand.";
const std::string kOther =
    "Each worker keeps a lease on the jobs it runs and renews it every ten seconds; a lease that lapses "
    "returns the job to the queue for another worker.";

// A workspace where definitions, a restating section and paragraphs all match across files.
void write_workspace(DupRun& run, const std::string& changing) {
  run.write("ref.md", frontmatter("reference") + "# Reference\n\n" + testing_support::described_list(kKeys) +
                          "\n" + kProse + "\n\n## Leases\n\n" + kOther + "\n");
  run.write("plan.md", frontmatter("plan") + "# Plan\n\n" + testing_support::described_list(kKeys));
  run.write("guide.md", frontmatter("howto") + changing);
  run.write("other.md", frontmatter("howto") + "# Other\n\n" + kOther + "\n");
}

// The trailing link of every section, found from the links ordered by their end, is the one a scan
// of all links finds: the non-image link inside the section that ends last, with only sentence
// punctuation after it.
TEST(DupSummary, TrailingLinkOfEachSectionIsTheLastLinkInside) {
  const std::vector<std::string> documents = {
      "# A\n\nSee [b](b.md).\n\n## B\n\nText [c](c.md) and more.\n\n## C\n\n![img](i.png)\n",
      "# A\n\n[x](x.md) [y](y.md)\n\n## B\n\n- [z](z.md)\n\n### C\n\nNo link.\n",
      "# A\n\n[![badge](b.svg)](b.md)\n\n## B\n\n[<https://a.example>](c.md).\n",
      "# A\n\n[r]\n\n[r]: r.md\n\n## B\n\n<https://x.example>\n",
      "Before any heading [p](p.md)\n\n# A\n\n## B\n\n[q](q.md) !\n",
  };
  for (const std::string& text : documents) {
    auto doc = md::parse_document(text);
    ASSERT_TRUE(doc.ok());
    const cross_file::TrailingLinks trailing(*doc);
    for (const cross_file::SectionUnit& unit : cross_file::section_units(*doc)) {
      // The plain scan over every link.
      std::optional<std::uint32_t> last;
      for (std::uint32_t i = 0; i < doc->links.size(); ++i) {
        const md::RawLink& link = doc->links[i];
        if (link.image || link.span.start < unit.span.start || link.span.end > unit.span.end) continue;
        if (!last || link.span.end > doc->links[*last].span.end) last = i;
      }
      std::optional<std::uint32_t> found = trailing.in(unit.span);
      if (found) {
        EXPECT_EQ(found, last) << text;
      } else if (last) {
        // No trailing link: something other than sentence punctuation follows the last one.
        std::string_view tail = std::string_view(text).substr(doc->links[*last].span.end,
                                                              unit.span.end - doc->links[*last].span.end);
        EXPECT_NE(tail.find_first_not_of(" \n.!?"), std::string_view::npos) << text;
      }
    }
  }
  // The cases above do reach each outcome.
  auto doc = md::parse_document("# A\n\nSee [b](b.md).\n\n## B\n\n[c](c.md) and more.\n");
  ASSERT_TRUE(doc.ok());
  const cross_file::TrailingLinks trailing(*doc);
  auto units = cross_file::section_units(*doc);
  ASSERT_EQ(units.size(), 3u);  // the part before the first heading, A, B
  ASSERT_TRUE(trailing.in(units[1].span));
  EXPECT_EQ(doc->links[*trailing.in(units[1].span)].destination, "b.md");
  EXPECT_FALSE(trailing.in(units[2].span));
}

TEST(DupSummary, StoredSummariesAndOneNewOneGiveTheFreshRunsFindings) {
  const std::vector<std::string> versions = {
      "# Guide\n\n" + kProse + "\n",
      "# Guide\n\nNothing repeated here at all.\n",
      "# Guide\n\n" + kOther + "\n\n" + kProse + "\n",
      "# Guide\n\nSee the keys.\n\n" + testing_support::described_list(kKeys) +
          "\nRead [the reference](ref.md).\n",
  };
  std::set<std::vector<std::string>> outcomes;
  for (std::size_t before = 0; before < versions.size(); ++before) {
    DupRun old_run;
    write_workspace(old_run, versions[before]);
    const RunInput& old_input = old_run.prepare();
    std::vector<cross_file::DuplicationSummary> stored = cross_file::duplication_summaries(old_input);
    ASSERT_EQ(stored.size(), old_input.files.size());
    {
      CrossFileOutput fresh;
      cross_file::check_duplication(old_input, fresh);
      CrossFileOutput from_stored;
      cross_file::check_duplication(old_input, stored, from_stored);
      EXPECT_EQ(findings(from_stored), findings(fresh));
    }
    for (std::size_t after = 0; after < versions.size(); ++after) {
      // The edited workspace: same files, guide.md changed. The unchanged files keep their old
      // summaries (their texts are the same, so the views still describe them).
      DupRun new_run;
      write_workspace(new_run, versions[after]);
      const RunInput& input = new_run.prepare();
      std::vector<cross_file::DuplicationSummary> summaries = stored;
      for (std::size_t f = 0; f < input.files.size(); ++f) {
        if (input.files[f].display_path == "guide.md") {
          summaries[f] = cross_file::summarize_for_duplication(input.files[f]);
        }
      }
      CrossFileOutput fresh;
      cross_file::check_duplication(input, fresh);
      CrossFileOutput incremental;
      cross_file::check_duplication(input, summaries, incremental);
      EXPECT_EQ(findings(incremental), findings(fresh)) << before << " -> " << after;
      outcomes.insert(findings(fresh));
    }
  }
  // The versions lead to different findings, so a stale summary would show.
  EXPECT_EQ(outcomes.size(), versions.size());
}

}  // namespace
}  // namespace tovik::rules

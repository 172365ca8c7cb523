/*
 * Checks the rule reference pages held in the catalogue and the way they are rendered. One test
 * holds each catalogue page against a table of codes, titles and opening paragraphs, and checks
 * its frontmatter, section order and Basis wording. Another reads the pages and two reference
 * documents from the source tree and resolves each relative link on disk, matching fragments
 * against heading slugs built here. The last two drive render_rule_page, which drops frontmatter,
 * adds a status line and turns relative links outside code into absolute repository URLs.
 */
#include "rules/pages.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "catalogue/catalogue.hpp"
#include "md/convert.hpp"
#include "md/destination.hpp"

namespace tovik::rules {
namespace {

namespace fs = std::filesystem;

// The expected head of one rule page: its code, its title and its opening paragraph.
struct PageHead {
  // The rule code, looked up in the catalogue and written into the title line as "CODE: title".
  const char* code;
  const char* title;
  const char* opening;  // the first paragraph of "What it checks", line breaks as spaces
};

// Holds one row per catalogue rule. The first test requires as many rows as catalogue entries, a
// catalogue entry for each code and distinct titles, so adding a rule means adding a row. Openings
// must equal the page text exactly once its line breaks are read as spaces.
const PageHead kHeads[] = {
    {"DUP001", "Repeated identifier definitions",
     "Compares definition lists and tables across files in the same language and configured domain. A "
     "qualifying pair shares at least five distinct inline-code identifiers and has identifier-set Jaccard "
     "similarity of at least 0.8."},
    {"DUP002", "Restatement followed by a link",
     "Finds sections that end with a local link and share at least five distinct inline-code identifiers "
     "with its target. At least 80% of the source section's identifiers must appear in that target. A link "
     "without a fragment compares against the complete target document."},
    {"DUP003", "Near-duplicate prose",
     "Compares standalone paragraphs in the same language and configured domain. Default candidates contain "
     "at least 80 letters or numbers and eight distinct five-character shingles. Shingle-set Jaccard "
     "similarity must reach 0.9."},
    {"EVD001", "Evaluative claims without evidence",
     "A comparative quality claim without a nearby source or measurement in a declared document."},
    {"KND001", "Missing document kind",
     "Reports a file whose kind cannot be resolved because its frontmatter is invalid, or neither "
     "frontmatter nor a matching configuration entry assigns a kind."},
    {"KND002", "Invalid document kind",
     "Reports an unknown frontmatter kind or a frontmatter declaration of `generated`."},
    {"LNK001", "Missing local link target",
     "Reports a local Markdown link or image whose target is confirmed missing inside the workspace, or "
     "whose letter case differs from the target's name. Reference links are resolved through their "
     "definitions."},
    {"LNK002", "Missing local link anchor",
     "Reports a fragment that is confirmed absent from an indexed Markdown target. The target's headings, "
     "repeated-heading suffixes, and HTML `id` and `name` attributes contribute anchors. `name` counts on "
     "any element, because GitHub also scrolls to headings that declare one. A trailing heading attribute "
     "list, such as `{#install}` or `{: #install .note}`, contributes its ids and the slug of the heading "
     "text before it."},
    {"MIX001", "Conflicting section responsibilities",
     "A section with an explicit project-decision heading or decision prose and at least two direct prose "
     "paragraphs in a how-to, reference, or runbook."},
    {"ORD001", "Long preambles",
     "More than 30 occupied prose/table lines, or a table longer than 10 lines, before a detected main flow "
     "in a how-to or runbook."},
    {"ORD002", "Exceptions before the main flow",
     "A troubleshooting, FAQ, known-issues, or exceptions heading before the main flow in a how-to or "
     "runbook."},
    {"OWN001", "Definitions shared with a plan",
     "Finds matching definition-key sets in a plan and another document in the same language and configured "
     "domain. Defaults require five shared keys and Jaccard similarity of at least 0.8."},
    {"OWN002", "Ambiguous content ownership",
     "Reports directly matching content whose highest-ranked owners are tied. Both canonical documents tie "
     "even if their kinds differ. Without canonical declarations, the normal ownership ordering applies."},
    {"PTR001", "Repository-root pointers",
     "A sentence directs the reader to a link whose target is a repository root."},
    {"PTR002", "Directory pointer", "Reports a local link to a directory that is not a configured catalog."},
    {"PTR003", "Unlocated source pointers",
     "A sentence says to `see the source` without naming a recognizable source file or symbol."},
    {"RAT001", "Rationale before a procedure",
     "At least two decision-argument paragraphs totaling at least 160 visible characters before the first "
     "actionable instruction, command, or ordered procedure in a how-to or reference."},
    {"RAT002", "Design-choice headings",
     "A how-to or reference heading starts with a phrase explaining a design choice."},
    {"STL001", "Current-state values",
     "A sentence contains a current-state marker and a version, hash, image tag, or count, without a "
     "requirement or range marker."},
    {"STL002", "Deployment-state assertions",
     "A deployment-state assertion with a completion, current-state, live-state, or production-environment "
     "signal in a long-lived page."},
    {"STL003", "Embedded commit identifiers",
     "A commit, SHA, or build context is immediately followed by a hexadecimal identifier of 7 to 40 "
     "characters."},
    {"STL004", "Unconstrained versions",
     "A standalone version label or explicit version-state assertion in a long-lived page, without a "
     "requirement or historical context."},
    {"SUP001", "Invalid suppression",
     "Reports a suppression comment with an unknown or incomplete rule code, a missing reason, malformed "
     "syntax, or an invalid location."},
    {"SUP002", "Unused suppression",
     "Reports a rule code in a valid suppression when that rule completed for the file and the declaration "
     "suppressed no diagnostic for that code."},
    {"VOX001", "Conversation remnants",
     "A sentence contains a phrase addressing the requester of an earlier conversation, or reporting what "
     "that requester asked for, confirmed, or authorized."},
    {"VOX002", "Excluded-scope headings",
     "A heading framed around non-goals or excluded scope in a long-lived page."},
    {"VOX003", "Production narration",
     "An implementation-process heading or first-person singular production narrative in a long-lived page."},

};

// Reads the whole file in binary mode, so line endings stay as written. A file that cannot be
// opened yields empty text, which is why the link test checks existence first.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// GitHub-style heading anchors: lowercase ASCII, spaces to hyphens, punctuation other than
// "-" and "_" dropped. Enough for the plain headings of our own documents.
std::string slug(std::string_view heading) {
  std::string out;
  for (char c : heading) {
    unsigned char u = static_cast<unsigned char>(c);
    // Only ASCII capitals are lowered. Bytes of 0x80 or above pass through below, so UTF-8 letters
    // survive unchanged.
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if (c == ' ') {
      // Each space becomes its own hyphen, so two spaces give "--".
      out += '-';
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || u >= 0x80) {
      // Any other ASCII byte is dropped: "Why it matters?" gives "why-it-matters", and "Document
      // kinds" gives "document-kinds".
      out += c;
    }
  }
  return out;
}

// Collects one slug per section heading. A parse failure yields an empty set, so any fragment into
// that file fails the count check. Repeated headings collapse into a single entry with no suffix
// added.
std::set<std::string> anchors_of(const std::string& markdown) {
  std::set<std::string> anchors;
  auto doc = md::parse_document(markdown);
  if (!doc) return anchors;
  for (const auto& section : doc->sections) {
    // Sections without a heading contribute no anchor.
    if (section.heading) anchors.insert(slug(*section.heading));
  }
  return anchors;
}

// The level-two headings every page must have, in this order. The test appends a Fix section for
// SUP002 alone.
const std::vector<std::string> kSections{"## What it checks", "## Basis",        "## Why it matters",
                                         "## Example",        "## Instead",      "## Exceptions",
                                         "## Inputs",         "## Configuration"};

TEST(RulePages, EveryPageHasFrontmatterTitleOpeningAndSectionsInOrder) {
  // The table and the catalogue must have the same size before the entry checks, so a rule without
  // a row fails here.
  ASSERT_EQ(std::size(kHeads), catalogue::catalogue().size());
  std::set<std::string> titles;
  for (const auto& head : kHeads) {
    SCOPED_TRACE(head.code);
    const catalogue::RuleSpec* spec = catalogue::rule_spec(head.code);
    ASSERT_NE(spec, nullptr);
    std::string page(spec->page);
    // For example, "---\nkind: reference\n---\n\n# PTR003: Unlocated source pointers\n".
    std::string expected_start =
        "---\nkind: reference\n---\n\n# " + std::string(head.code) + ": " + head.title + "\n";
    EXPECT_EQ(page.substr(0, expected_start.size()), expected_start);
    // insert returns false for a title already seen, which catches two rules sharing one title.
    EXPECT_TRUE(titles.insert(head.title).second);

    std::vector<std::string> headings;
    std::istringstream lines(page);
    bool fenced = false;
    for (std::string line; std::getline(lines, line);) {
      // Each line starting with three backticks flips the flag, so "## " lines inside example code
      // blocks are not taken as sections.
      if (line.starts_with("```")) fenced = !fenced;
      if (!fenced && line.starts_with("## ")) headings.push_back(line);
    }
    std::vector<std::string> expected = kSections;
    if (std::string(head.code) == "SUP002") expected.push_back("## Fix");
    EXPECT_EQ(headings, expected);

    // The opening paragraph, with its line breaks read as spaces.
    std::size_t at = page.find("## What it checks\n\n");
    ASSERT_NE(at, std::string::npos);
    std::size_t start = at + std::string("## What it checks\n\n").size();
    // The opening ends at the next blank line. If there is none, end is npos and substr takes the
    // rest of the page.
    std::size_t end = page.find("\n\n", start);
    std::string opening = page.substr(start, end - start);
    std::replace(opening.begin(), opening.end(), '\n', ' ');
    EXPECT_EQ(opening, head.opening);

    std::size_t basis = page.find("## Basis\n\n");
    ASSERT_NE(basis, std::string::npos);
    // Offset 10 is the length of "## Basis\n\n". The 40 characters taken exceed the longest prefix
    // checked below, which has 30, and substr stops at the page end.
    std::string basis_text = page.substr(basis + 10, 40);
    // A basis other than these three has no wording check.
    if (spec->basis == "heuristic") {
      EXPECT_TRUE(basis_text.starts_with("Heuristic.")) << basis_text;
    }
    if (spec->basis == "consistency") {
      EXPECT_TRUE(basis_text.starts_with("Consistency.")) << basis_text;
    }
    if (spec->basis == "convention") {
      EXPECT_TRUE(basis_text.starts_with("This normative rule applies to")) << basis_text;
    }
  }
}

// Every relative link of every page and of the two reference documents points to a file of the
// repository, and a fragment to one of its headings.
TEST(RulePages, RelativeLinksResolveInTheRepository) {
  // A path to the source tree fixed at build time, so links are resolved against files on disk.
  const fs::path root = TOVIK_SOURCE_DIR;
  std::vector<fs::path> documents{root / "docs/reference/configuration.md", root / "spec/convention.md"};
  // One page per catalogue rule, named after its code, for example docs/rules/PTR003.md.
  for (const auto& spec : catalogue::catalogue())
    documents.push_back(root / "docs/rules" / (std::string(spec.code) + ".md"));
  for (const auto& path : documents) {
    SCOPED_TRACE(path.string());
    ASSERT_TRUE(fs::exists(path));
    auto doc = md::parse_document(read_file(path));
    ASSERT_TRUE(doc.ok());
    for (const auto& link : doc->links) {
      const std::string& dest = link.destination;
      // External destinations are skipped. Every other destination is read as a path relative to
      // the linking document.
      if (md::is_external_destination(dest)) continue;
      // Splitting at the first "#": "../x.md#a" gives file "../x.md" and fragment "a", while
      // "#what" gives an empty file, meaning the document itself.
      std::size_t hash = dest.find('#');
      std::string file = dest.substr(0, hash);
      std::string fragment = hash == std::string::npos ? "" : dest.substr(hash + 1);
      // lexically_normal folds ".." segments without touching the disk.
      fs::path target = file.empty() ? path : (path.parent_path() / file).lexically_normal();
      EXPECT_TRUE(fs::is_regular_file(target)) << dest;
      // The fragment is checked only when the file exists, so a missing file is reported once. The
      // fragment must equal a heading slug exactly, in the form slug builds.
      if (!fragment.empty() && fs::is_regular_file(target)) {
        EXPECT_EQ(anchors_of(read_file(target)).count(fragment), 1u) << dest;
      }
    }
  }
}

// The rendered page begins at the title, drops the frontmatter, puts a status line of stable or
// preview under the title, and has no trailing newline.
TEST(RenderRulePage, StatusLineUnderTheTitleAndNoFrontmatter) {
  std::string stable = render_rule_page(*catalogue::rule_spec("LNK001"));
  EXPECT_TRUE(
      stable.starts_with("# LNK001: Missing local link target\n\nStatus: stable.\n\n## What it checks\n"))
      << stable.substr(0, 120);
  std::string preview = render_rule_page(*catalogue::rule_spec("DUP003"));
  EXPECT_TRUE(preview.starts_with("# DUP003: Near-duplicate prose\n\nStatus: preview.\n"))
      << preview.substr(0, 80);
  EXPECT_NE(preview.back(), '\n');
}

TEST(RenderRulePage, RewritesRelativeLinksOutsideCode) {
  // Mixes every link form: relative paths into spec/ and docs/, a query with a fragment, an
  // in-page anchor, a root-relative path, an external URL, a reference definition, and a relative
  // link inside a fenced block.
  const std::string page =
      "---\nkind: reference\n---\n\n# XYZ001: Test\n\n"
      "See [kinds](../../spec/convention.md#document-kinds), [selection](../reference/configuration.md), "
      "[other](STL003.md?plain=1#x), [top](#what), [abs](/docs/a.md), [web](https://example.com/a.md) "
      "and [again][ref].\n\n```markdown\n[in code](../x.md)\n```\n\n[ref]: ./SUP001.md\n";
  // Only the page text of SUP002 is replaced. The Status: stable line expected at the end comes
  // from the rest of its entry.
  catalogue::RuleSpec spec = *catalogue::rule_spec("SUP002");
  spec.page = page;
  std::string out = render_rule_page(spec);
  std::string base = catalogue::rule_doc_url("");
  // Keeps rule_doc_url up to and including "/blob/", the prefix every rewritten link shares before
  // its tag path.
  base = base.substr(0, base.find("/blob/") + 6);
  // A relative path is resolved from docs/rules, so "../../spec/convention.md" becomes
  // spec/convention.md under spec-v0.2.0. Other files go under v0.4.0, and queries, fragments and
  // reference definitions keep their place.
  EXPECT_NE(out.find("(" + base + "spec-v0.2.0/spec/convention.md#document-kinds)"), std::string::npos)
      << out;
  EXPECT_NE(out.find("(" + base + "v0.4.0/docs/reference/configuration.md)"), std::string::npos) << out;
  EXPECT_NE(out.find("(" + base + "v0.4.0/docs/rules/STL003.md?plain=1#x)"), std::string::npos) << out;
  EXPECT_NE(out.find("[ref]: " + base + "v0.4.0/docs/rules/SUP001.md"), std::string::npos) << out;
  // In-page anchors, root-relative paths, external URLs and links inside code stay as written.
  EXPECT_NE(out.find("(#what)"), std::string::npos);
  EXPECT_NE(out.find("(/docs/a.md)"), std::string::npos);
  EXPECT_NE(out.find("(https://example.com/a.md)"), std::string::npos);
  EXPECT_NE(out.find("[in code](../x.md)"), std::string::npos);
  // The test page's frontmatter does not appear in the output.
  EXPECT_TRUE(out.starts_with("# XYZ001: Test\n\nStatus: stable.\n\nSee")) << out;
}

}  // namespace
}  // namespace tovik::rules

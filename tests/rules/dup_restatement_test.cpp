// DUP002: a section that ends with a local link and restates the identifiers of the linked
// section (or document), the trailing-link test, containment thresholds and undecidable links.
#include <gtest/gtest.h>

#include "dup_support.hpp"
#include "md/convert.hpp"
#include "rules/cross_file/dup_units.hpp"

namespace tovik::rules {
namespace {

using testing_support::DupRun;
using testing_support::findings;
using testing_support::frontmatter;

const std::string kReference =
    frontmatter("reference") +
    "# Settings\n\n"
    "## Client\n\n"
    "Keys `timeout`, `retries`, `backoff`, `endpoint` and `token` configure it.\n\n"
    "## Server\n\n"
    "Keys `port` and `host`.\n";

std::string howto_section(const std::string& identifiers, const std::string& ending) {
  return frontmatter("howto") + "# Connect\n\nUse " + identifiers + " as described in " + ending + "\n";
}

const std::string kFiveIds = "`timeout`, `retries`, `backoff`, `endpoint` and `token`";

// Each case either keeps or breaks one condition: a local link as the section's last content,
// followed only by punctuation, and enough of the target section's identifiers restated.
TEST(Dup002, TrailingLinkCases) {
  struct Case {
    const char* name;
    std::string guide;
    bool reported;
  };
  // In "under 80%", the guide's seven identifiers include all five of the source's, but 5/7 is
  // about 0.71.
  const std::vector<Case> cases = {
      {"link to the section, then punctuation", howto_section(kFiveIds, "[client](ref.md#client)."), true},
      {"full-width punctuation and spaces", howto_section(kFiveIds, "[client](ref.md#client) \xE3\x80\x82"),
       true},
      {"link without fragment: whole document", howto_section(kFiveIds, "[settings](ref.md)"), true},
      {"words after the link", howto_section(kFiveIds, "[client](ref.md#client) for details."), false},
      {"image after the link", howto_section(kFiveIds, "[client](ref.md#client) ![x](x.png)"), false},
      {"link to a section without the identifiers", howto_section(kFiveIds, "[server](ref.md#server)."),
       false},
      {"four identifiers",
       howto_section("`timeout`, `retries`, `backoff` and `endpoint`", "[c](ref.md#client)"), false},
      {"under 80% of the source's identifiers",
       howto_section(kFiveIds + ", `a`, `b`", "[client](ref.md#client)."), false},
      {"external link", howto_section(kFiveIds, "[client](https://example.com/ref.md#client)."), false},
      {"missing anchor", howto_section(kFiveIds, "[client](ref.md#nowhere)."), false},
  };
  for (const auto& c : cases) {
    DupRun run;
    run.write("ref.md", kReference);
    run.write("guide.md", c.guide);
    auto out = run.run();
    std::vector<std::string> expected;
    if (c.reported)
      expected.push_back("guide.md:5 DUP002 -> ref.md:" +
                         std::string(c.guide.find("ref.md#") != std::string::npos ? "7" : "1"));
    EXPECT_EQ(findings(out), expected) << c.name;
    // Every link here either resolves or is plainly external or missing, so no rule is left
    // undecided.
    EXPECT_TRUE(out.incomplete.empty()) << c.name;
  }
}

// The diagnostic spans the restating section, and its related location is the linked section, so
// both ends of the match are checked by byte range.
TEST(Dup002, MessageAndTheTargetSideOfTheMatch) {
  DupRun run;
  run.write("ref.md", kReference);
  run.write("guide.md", howto_section(kFiveIds, "[client](ref.md#client)."));
  auto out = run.run();
  ASSERT_EQ(out.diagnostics.size(), 1u);
  EXPECT_EQ(out.diagnostics[0].message,
            "This section repeats identifiers from a linked section instead of leaving a focused reference.");
  // The section unit runs from its heading to the end (no sub-section); the related location is
  // the linked section up to its next sibling.
  const auto& source = run.f.document("guide.md").document->source;
  EXPECT_EQ(out.diagnostics[0].byte_range.start, source.find("# Connect"));
  EXPECT_EQ(out.diagnostics[0].byte_range.end, source.size());
  const auto& ref = run.f.document("ref.md").document->source;
  EXPECT_EQ(out.diagnostics[0].related[0].byte_range.start, ref.find("## Client"));
  EXPECT_EQ(out.diagnostics[0].related[0].byte_range.end, ref.find("## Server"));

  // The match holds both ways: a reference restating a how-to's section makes the how-to's
  // (lower-ranked) target section report.
  DupRun reverse;
  reverse.write("guide.md", frontmatter("howto") + "# Connect\n\nSet " + kFiveIds + ".\n");
  reverse.write("ref.md",
                frontmatter("reference") + "# Keys\n\n" + kFiveIds + ", see [connect](guide.md#connect).\n");
  EXPECT_EQ(findings(reverse.run()), (std::vector<std::string>{"guide.md:5 DUP002 -> ref.md:5"}));
}

// A fragment-only link points into the same file, and web/ref.md sits in another domain, so
// neither link is compared and there are no findings.
TEST(Dup002, LinksThatNeverMatch) {
  DupRun run;
  // A link to the same file, and a target in another domain.
  run.write("guide.md", frontmatter("howto") + "# Connect\n\nUse " + kFiveIds + " as in [x](#connect).\n");
  run.write("web/ref.md", kReference);
  run.write("other.md", howto_section(kFiveIds, "[client](web/ref.md#client)."));
  run.domains["web/ref.md"] = "web";
  EXPECT_TRUE(findings(run.run()).empty());
}

// Each link cannot be resolved to a target: a template placeholder, a path climbing above the
// workspace, and a malformed percent escape.
TEST(Dup002, UndecidableLinksLeaveDup002AndOwn002Open) {
  for (const std::string& link : {std::string("[c]({{base}}/ref.md)."), std::string("[c](../../out.md)."),
                                  std::string("[c](ref.md#%zz).")}) {
    DupRun run;
    run.write("ref.md", kReference);
    run.write("guide.md", howto_section(kFiveIds, link));
    auto out = run.run();
    EXPECT_TRUE(out.diagnostics.empty()) << link;
    // Only the linking file is marked incomplete, for both rules, and no diagnostic is emitted in
    // place of the undecided ones.
    EXPECT_EQ(out.incomplete["guide.md"], (CodeSet{"DUP002", "OWN002"})) << link;
    EXPECT_EQ(out.incomplete.count("ref.md"), 0u) << link;
  }
}

// The text before the first heading is its own unit, so this document gives four units: the
// preamble, One, Two and Three.
TEST(SectionUnits, EndAtTheFirstSubSection) {
  auto doc = md::parse_document("Intro `a`.\n\n# One `b`\n\nText `c`.\n\n## Two\n\n`d`\n\n# Three\n");
  ASSERT_TRUE(doc.ok());
  auto units = cross_file::section_units(*doc);
  ASSERT_EQ(units.size(), 4u);
  auto text = [&](md::Span s) { return doc->source.substr(s.start, s.end - s.start); };
  EXPECT_EQ(text(units[0].span), "Intro `a`.\n\n");
  EXPECT_EQ(text(units[1].span), "# One `b`\n\nText `c`.\n\n");
  // Identifiers come from the heading and body code spans, but One stops at "## Two", so `d`
  // belongs only to unit 2.
  EXPECT_EQ(units[1].identifiers, (std::vector<std::string_view>{"b", "c"}));
  EXPECT_EQ(units[2].identifiers, (std::vector<std::string_view>{"d"}));
}

}  // namespace
}  // namespace tovik::rules

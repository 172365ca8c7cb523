// Kind suggestions: each signal on its own, documents that mix signals, and the generated marks.
#include "config/kind_suggest.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "md/convert.hpp"

namespace tovik::config {
namespace {

struct Case {
  std::string name;
  std::string path;
  std::string markdown;
  std::optional<DocumentKind> kind;  // nothing: no suggestion
  Confidence at_least = Confidence::low;
};

std::optional<SuggestedKind> suggest(const std::string& path, const std::string& markdown) {
  auto doc = md::parse_document(markdown);
  EXPECT_TRUE(doc.ok());
  return suggest_kind(path, *doc);
}

// Each case's suggestion: none, or its kind at its confidence or higher, with the signals behind it.
void expect_suggestions(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    auto suggestion = suggest(c.path, c.markdown);
    if (!c.kind) {
      EXPECT_FALSE(suggestion) << c.name << ": " << kind_name(suggestion->kind);
      continue;
    }
    ASSERT_TRUE(suggestion) << c.name;
    EXPECT_EQ(kind_name(suggestion->kind), kind_name(*c.kind)) << c.name;
    EXPECT_GE(suggestion->confidence, c.at_least) << c.name;
    EXPECT_FALSE(suggestion->signals.empty()) << c.name;
  }
}

TEST(KindSuggest, EachSignalSuggestsItsKind) {
  const std::string runbook = "## Symptoms\n\nA.\n\n## Mitigation\n\nB.\n\n## Recovery\n\nC.\n";
  const std::vector<Case> cases = {
      {"numbered steps", "a.md",
       "# Set it\n\n1. Clone it.\n2. **Run** `make`.\n3. Then install it.\n4. Open it.\n",
       DocumentKind::howto},
      {"numbered criteria are no steps", "a.md",
       "# Aims\n\n1. **Speed.** A.\n2. Size. B.\n3. Why? C.\n4. Scale.\n", std::nullopt},
      {"shell commands", "a.md", "# X\n\n```sh\nmake\n```\n\n```console\n$ make\n```\n\n```bash\nls\n```\n",
       DocumentKind::howto},
      {"option table", "a.md", "# X\n\n| Option | Default |\n|---|---|\n| a | b |\n",
       DocumentKind::reference},
      {"list of names in code", "a.md", "# X\n\n- `a`: one\n- `b`: two\n- `c`: three\n",
       DocumentKind::reference},
      {"decision sections", "a.md", "# X\n\n## Context\n\nA.\n\n## Decision\n\nB.\n\n## Consequences\n\nC.\n",
       DocumentKind::adr, Confidence::high},
      {"version headings", "a.md",
       "# Log\n\n## v2.0.0\n\nA.\n\n## 1.9.1 (2025-01-02)\n\nB.\n\n## 2024-12-01\n\nC.\n",
       DocumentKind::changelog, Confidence::medium},
      {"runbook sections", "a.md", "# X\n\n" + runbook, DocumentKind::runbook, Confidence::high},
      {"plan sections and tasks", "a.md", "# X\n\n## Goals\n\nA.\n\n## Milestones\n\n- [ ] a\n- [x] b\n",
       DocumentKind::plan, Confidence::high},
      {"checklist of things to do", "a.md",
       "# Launch\n\n- [ ] Read the rules.\n- [ ] Send an email to the list.\n- [x] Ensure you are a member.\n"
       "- [ ] Announce it.\n",
       DocumentKind::howto},
      {"assistant instructions", "a.md", "# X\n\nYou are a coding agent. You must run the tests.\n",
       DocumentKind::agents},
      {"question headings", "a.md", "# FAQ\n\n## Why?\n\nA.\n\n## How?\n\nB.\n\n## When?\n\nC.\n",
       DocumentKind::reference},
      {"file name", "pkg/CHANGELOG.md", "# Changes\n", DocumentKind::changelog, Confidence::high},
      {"agent file name", "sub/CLAUDE.md", "# Notes\n", DocumentKind::agents, Confidence::high},
      {"folder name", "docs/tutorials/first.md", "# First\n", DocumentKind::howto},
      {"nearest conventional folder wins", "docs/reference/guides/x.md", "# X\n", DocumentKind::howto},
      {"nothing to go on", "notes/x.md", "Just a line.\n", std::nullopt},
  };
  expect_suggestions(cases);
}

TEST(KindSuggest, MixedSignalsAreWeighed) {
  // Place and content agree: high. Content against the place: not high, and the stronger wins.
  auto agree = suggest("docs/guides/install.md", "# Install\n\n1. A.\n2. B.\n3. C.\n\n```sh\nmake\n```\n");
  ASSERT_TRUE(agree);
  EXPECT_EQ(agree->kind, DocumentKind::howto);
  EXPECT_EQ(agree->confidence, Confidence::high);
  EXPECT_GE(agree->signals.size(), 3u);

  auto against =
      suggest("docs/guides/flags.md",
              "# Flags\n\n| Flag | Default |\n|---|---|\n| a | b |\n\n| Option | Type |\n|---|---|\n| "
              "c | d |\n\n## Options\n\n## Fields\n");
  ASSERT_TRUE(against);
  EXPECT_EQ(against->kind, DocumentKind::reference);
  ASSERT_FALSE(against->against.empty());
  EXPECT_EQ(against->against.front().kind, DocumentKind::howto);

  // A decision record with a few numbered steps stays a decision record.
  auto decision =
      suggest("docs/0007-cache.md",
              "# Cache\n\n## Context\n\nA.\n\n## Decision\n\n1. a\n2. b\n3. c\n\n## Consequences\n\nC.\n");
  ASSERT_TRUE(decision);
  EXPECT_EQ(decision->kind, DocumentKind::adr);

  // Two kinds with equal evidence: never high.
  auto tie = suggest(
      "a.md", "# X\n\n## Context\n\nA.\n\n## Decision\n\nB.\n\n## Goals\n\nC.\n\n## Milestones\n\nD.\n");
  ASSERT_TRUE(tie);
  EXPECT_NE(tie->confidence, Confidence::high);
}

TEST(KindSuggest, RecordsBooksAndTemplatesOfRealRepositories) {
  // Dated records (meeting notes, elections, reports), a book's chapters and appendices, charters
  // and style guides; and prose alone, which says nothing about a kind.
  const std::vector<Case> cases = {
      {"meeting notes folder", "sig-apps/minutes/2016-05-02.md", "# Notes\n\nWe met.\n",
       DocumentKind::changelog},
      {"election folder", "elections/steering/2023/candidate-x.md", "# X\n\nA.\n\nB.\n\nC.\n",
       DocumentKind::changelog},
      {"record name", "sig-x/annual-report-2024.md", "# Report\n\nA.\n", DocumentKind::changelog},
      {"meeting minutes name", "notes/201801-201807_Community_Meeting_Minutes.md", "# M\n",
       DocumentKind::changelog},
      {"events folder", "events/2019/summit/logistics.md", "# Logistics\n", DocumentKind::plan},
      {"change pages folder", "docs/changes/new-hook.md", "# New hook\n\n## Motivation\n\nA.\n",
       DocumentKind::changelog},
      {"book chapter", "src/ch03-01-variables.md", "# Variables\n\n```console\n$ cargo run\n```\n",
       DocumentKind::howto},
      {"book appendix", "src/appendix-01-keywords.md", "# Keywords\n", DocumentKind::reference},
      {"charter", "sig-x/charter.md", "# Charter\n\n## Goals\n\nA.\n", DocumentKind::reference},
      {"style guide", "STYLE.md", "# Style\n\n1. a\n2. b\n3. c\n", DocumentKind::reference},
      {"agents folder", "agents/review.md", "# Review\n", DocumentKind::agents},
      {"position statement", "sig-x/api-position-statement.md", "# Position\n", DocumentKind::adr},
      {"three-digit record number", "naming/002-allowlist.md", "# Allowlist\n\n## Context\n\nA.\n",
       DocumentKind::adr},
      {"prose alone", "notes/bio.md", "# Me\n\nOne.\n\nTwo.\n\nThree.\n\nFour.\n", std::nullopt},
  };
  expect_suggestions(cases);
}

TEST(KindSuggest, GovernancePagesStepHeadingsAndDatedSections) {
  // What a community repository holds: policies, role descriptions and service levels are pages to
  // look things up in; numbered step headings are a procedure; meeting notes dated by month name
  // are records; a book's table of contents and front pages introduce it.
  const std::vector<Case> cases = {
      {"step headings", "contributors/review.md",
       "# Review\n\n## Step 1: Fork it\n\nA.\n\n## Step 2 \xe2\x80\x94 Open a pull request\n\nB.\n",
       DocumentKind::howto},
      {"numbered imperative headings", "contributors/flow.md",
       "# Flow\n\n## 1. Request a review\n\nA.\n\n## 2. Merge the change\n\nB.\n", DocumentKind::howto},
      {"numbered headings that are not steps", "x.md",
       "# X\n\n## 1. Cats and dogs\n\nA.\n\n## 2. Birds\n\nB.\n", std::nullopt},
      {"month dated headings", "notes/meetings.md",
       "# Meetings\n\n## August 17, 2016\n\nA.\n\n## 3 Sep 2016\n\nB.\n\n## March 2017\n\nC.\n",
       DocumentKind::changelog, Confidence::medium},
      {"section numbers are no versions", "x.md",
       "# X\n\n## 1.1 Background\n\nA.\n\n## 2.1 Trigger by hand\n\nB.\n\n## 3.1 Action in the cloud\n\nC.\n",
       std::nullopt},
      {"a month without a year is no date", "x.md", "# X\n\n## May we merge?\n\nA.\n\n## March on\n\nB.\n",
       std::nullopt},
      {"role sections", "x.md",
       "# Approver\n\n## Requirements\n\nA.\n\n## Responsibilities and privileges\n\nB.\n",
       DocumentKind::reference},
      {"policy sections", "x.md", "# Policy\n\n## Scope\n\nA.\n\n## Definitions\n\nB.\n",
       DocumentKind::reference},
      {"service level folder", "sig-scale/slos/api-latency.md", "# Latency\n", DocumentKind::reference},
      {"governance name", "sig-x/governance.md", "# How we decide\n", DocumentKind::reference,
       Confidence::medium},
      {"code of conduct", "CODE_OF_CONDUCT.md", "# Code\n", DocumentKind::reference},
      {"roadmap word", "sig-x/2024-roadmap.md", "# Next\n", DocumentKind::plan},
      {"agenda word", "meetings/agenda.md", "# Agenda\n", DocumentKind::changelog},
      {"table of contents page", "src/SUMMARY.md", "# Summary\n\n- [A](a.md)\n", DocumentKind::readme,
       Confidence::medium},
      {"book foreword", "src/foreword.md", "# Foreword\n\nWords.\n", DocumentKind::readme},
  };
  expect_suggestions(cases);
}

TEST(KindSuggest, TitlesNameTheirDocuments) {
  // A title's head noun, in the frontmatter's title or the first heading, says what the page is;
  // the subject after a preposition or a colon's second part does not. A name is read the same way.
  const std::vector<Case> cases = {
      {"guidelines title and name agree", "comms/zoom-guidelines.md", "# Zoom Guidelines\n\nBe kind.\n",
       DocumentKind::reference, Confidence::high},
      {"frontmatter title", "comms/calendar.md",
       "---\ntitle: \"Calendar and Meeting Guidelines\"\n---\n## Establishing a meeting\n\nA.\n",
       DocumentKind::reference},
      {"head before the preposition", "mentoring/mentees.md", "# Mentee Guide for Group Mentoring\n\nA.\n",
       DocumentKind::howto},
      {"subject after the preposition is no head", "x.md", "# Guide to the Roadmap\n\nA.\n",
       DocumentKind::howto},
      {"part before the colon", "sig-network/chair.md", "# Role: SIG Chair\n\nA.\n", DocumentKind::reference},
      {"parenthesised part", "sig-x/extensions.md", "# API Extensions (SIG position statement)\n\nA.\n",
       DocumentKind::adr},
      {"dash parts", "sig-x/sameness.md", "# Namespace Sameness - SIG Multicluster Position Statement\n",
       DocumentKind::adr},
      {"style guide is no procedure", "x.md", "# Event style guide\n", DocumentKind::reference},
      {"code of conduct at the end", "x.md", "# Kubernetes Community Code of Conduct\n",
       DocumentKind::reference},
      {"code of conduct as a subject", "x.md", "# Bootstrapping Document for the Code of Conduct Committee\n",
       std::nullopt},
      {"gerund title and steps", "comms/survey.md",
       "# Requesting a Community Survey\n\n## 1. Determine the goals\n\nA.\n\n## 2. Request a review\n\nB.\n",
       DocumentKind::howto, Confidence::high},
      {"name head before a preposition", "x/migration-to-structured-logging.md", "# X\n",
       DocumentKind::howto},
      {"last name word with a kind", "sig-x/api-review-process.md", "# X\n", DocumentKind::howto},
      {"title and name agree on a process", "sig-x/api-review-process.md",
       "# Kubernetes API Review Process\n", DocumentKind::howto, Confidence::high},
      {"charter word in a name", "sig-node/ci-group-charter.md", "# CI subgroup charters\n",
       DocumentKind::reference, Confidence::high},
      {"election rules", "committee/election.md",
       "# Elections\n\n## Length of Terms\n\nA.\n\n## Eligibility for voting\n\nB.\n\n## Eligibility for "
       "candidacy\n\nC.\n\n## Vacancies\n\nD.\n",
       DocumentKind::reference, Confidence::high},
  };
  expect_suggestions(cases);
}

TEST(KindSuggest, OpeningsTaskHeadingsSchedulesAndContents) {
  // What the opening paragraph says the page holds, sections named by their tasks, a schedule's
  // weeks, a decision's status line and a table of contents; and the look-alikes that are none.
  const std::vector<Case> cases = {
      {"opening names the steps", "x/leadership-changes.md",
       "# Leadership Changes\n\nThis document covers steps needed to propose a change.\n",
       DocumentKind::howto},
      {"opening names a catalogue", "x/issues.md",
       "# Known issues\n\nThis document serves as a catalog of issues we know.\n", DocumentKind::reference},
      {"opening names the page a guide", "x/picks.md", "# Picks\n\nThis guide is for the person who picks.\n",
       DocumentKind::howto},
      {"opening that speaks of itself only", "x/a.md", "# A\n\nThis document is old and probably obsolete.\n",
       std::nullopt},
      {"purpose beyond the opening is none", "x/a.md",
       "# A\n\nOne.\n\nTwo.\n\nThree.\n\nFour.\n\nThis document covers steps.\n", std::nullopt},
      {"task headings", "x/e2e.md",
       "# E2E\n\n## Running the tests\n\nA.\n\n## Building Kubernetes\n\nB.\n\n## Cleaning up the cluster\n\n"
       "```sh\nmake\n```\n\n```sh\nmake clean\n```\n",
       DocumentKind::howto, Confidence::high},
      {"a bare verb heading names a command", "x/a.md", "# CLI\n\n## Run\n\nA.\n\n## Build\n\nB.\n",
       std::nullopt},
      {"week headings", "x/curriculum.md",
       "# Leads Curriculum\n\n## Week 1: Intro\n\nA.\n\n## Week 2: Break\n\nB.\n\n## Week 3: Release\n\nC.\n",
       DocumentKind::plan, Confidence::high},
      {"status line", "naming/002-allowlist.md",
       "# Replace a term\n\n**Status:** Accepted\n\n## Context\n\nA.\n", DocumentKind::adr, Confidence::high},
      {"a released status is no decision's", "x/a.md", "# A\n\nStatus: Released\n", std::nullopt},
      {"table of contents", "src/SUMMARY.md",
       "# Book\n\n- [A](a.md)\n- [B](b.md)\n  - [C](c.md)\n- [D](d.md)\n- [E](e.md)\n", DocumentKind::readme,
       Confidence::high},
      {"links with words are no contents", "x/a.md",
       "# A\n\n- [A](a.md) first\n- [B](b.md) second\n- [C](c.md) third\n- [D](d.md)\n- [E](e.md)\n",
       std::nullopt},
      {"outer task items tell the checklist", "x/leads.md",
       "# Changes\n\n- [ ] Discuss it with the leads.\n  - [ ] intent to step down\n  - [ ] the deadline\n"
       "- [ ] Send an email.\n  - [ ] links to notes\n- [ ] Update the files.\n",
       DocumentKind::howto},
  };
  expect_suggestions(cases);
}

TEST(KindSuggest, WeakSignalsDoNotReachHighConfidence) {
  // A year in a name is no decision record's number; a home page layout away from an index page is
  // no README; a lone folder or name gives at most medium.
  auto dated = suggest("archive/2019-meeting-notes.md", "# Notes\n");
  ASSERT_TRUE(dated);
  EXPECT_EQ(dated->kind, DocumentKind::changelog);
  auto numbered = suggest("docs/0003-sqlite.md", "# SQLite\n");
  ASSERT_TRUE(numbered);
  EXPECT_EQ(numbered->kind, DocumentKind::adr);
  EXPECT_EQ(numbered->confidence, Confidence::low);
  EXPECT_FALSE(suggest("docs/live.md", "---\nlayout: home\n---\n"));
  auto home = suggest("docs/index.md", "---\nlayout: home\n---\n");
  ASSERT_TRUE(home);
  EXPECT_EQ(home->kind, DocumentKind::readme);
  // One section name repeated under each part is one section, not a pattern.
  auto repeated = suggest(
      "a.md", "# Repos\n\n## A\n\n### Goals\n\nX.\n\n## B\n\n### Goals\n\nY.\n\n## C\n\n### Goals\n\nZ.\n");
  ASSERT_TRUE(repeated);
  EXPECT_EQ(repeated->confidence, Confidence::low);
  auto folder = suggest("events/logistics.md", "# Logistics\n");
  ASSERT_TRUE(folder);
  EXPECT_NE(folder->confidence, Confidence::high);
}

TEST(KindSuggest, DeclaredNamesThatAreNotKinds) {
  const std::vector<std::pair<std::string, std::optional<DocumentKind>>> meanings = {
      {"Howto", DocumentKind::howto},
      {" adr ", DocumentKind::adr},
      {"guide", DocumentKind::howto},
      {"guides", DocumentKind::howto},
      {"API", DocumentKind::reference},
      {"rfc", DocumentKind::plan},
      {"release notes", DocumentKind::changelog},
      {"generated", std::nullopt},
      {"banana", std::nullopt},
  };
  for (const auto& [declared, kind] : meanings) EXPECT_EQ(declared_kind_meaning(declared), kind) << declared;

  // The declaration outweighs a folder that says otherwise, and alone is enough to write.
  auto declared = suggest("docs/reference/setup.md", "---\nkind: guide\n---\n# Setup\n");
  ASSERT_TRUE(declared);
  EXPECT_EQ(declared->kind, DocumentKind::howto);
  auto alone = suggest("a.md", "---\nkind: Tutorial\n---\n# A\n");
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->confidence, Confidence::high);
  EXPECT_EQ(alone->signals.front().description, "declared kind \"Tutorial\"");
}

TEST(KindSuggest, VersionHeadingsAreNotTakenForNumbering) {
  auto suggestion = suggest("notes.md", "# History\n\n## 1.2.0 - 2026-03-01\n\nA.\n\n## 1.1.0\n\nB.\n");
  ASSERT_TRUE(suggestion);
  EXPECT_EQ(suggestion->kind, DocumentKind::changelog);
}

TEST(KindSuggest, GeneratedMarksInTheFirstLinesOnly) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"<!-- This file is generated. DO NOT EDIT -->\n# X\n", true},
      {"<!---\nThis is an autogenerated file!\n--->\n", true},
      {"<!-- DO NOT EDIT THIS FILE.\n\nIt is generated from src/. -->\n", true},
      {"Code generated by tool; DO NOT EDIT.\n", true},
      {"# Guide\n\nRead the log, but do not edit any file.\n", false},  // an instruction, not a notice
      {"# Guide\n\nThe table is generated by the build.\n", false},
      {"# X\n\n\n\n\n\n\n\n\n\n<!-- DO NOT EDIT -->\n", false},  // too far down
      // After frontmatter, however long.
      {"---\ntitle: Groups\na: 1\nb: 2\nc: 3\nd: 4\ne: 5\nf: 6\n---\n\n<!---\nThis is an autogenerated file!\n--->\n", true},
      {"---\ntitle: Groups\n---\n# Groups\n\nNothing here is generated.\n", false},
      {"---\ntitle: never closed\n<!-- DO NOT EDIT -->\n", true},  // still the first lines
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(marked_generated(text), expected) << text;
}

TEST(KindSuggest, ConfidenceNames) {
  EXPECT_EQ(parse_confidence("medium"), Confidence::medium);
  EXPECT_EQ(parse_confidence("High"), std::nullopt);
  EXPECT_EQ(confidence_name(Confidence::low), "low");
}

}  // namespace
}  // namespace tovik::config

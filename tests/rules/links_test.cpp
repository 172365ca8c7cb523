// The link rules on a fixture workspace: LNK001 (per file), LNK002 and PTR002 (cross-file pass),
// and the retention of cross-file findings when only some files are checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../index/index_fixture.hpp"
#include "config/kind_resolution.hpp"
#include "rules/engine.hpp"
#include "rules/runners.hpp"

namespace tovik::rules {
namespace {

using diagnostics::Diagnostic;
using testing_support::IndexFixture;

// The fixture's documents as a run: every file gets `enabled`, its kind from its frontmatter
// (or `kind` when given), and the one configuration.
struct LinkRun {
  // Temporary workspace directory and the index built from it; documents must be written and
  // build() called before prepare.
  IndexFixture f;
  config::Config config;
  // Kinds live behind unique_ptr so the pointers stored in each RunFile stay valid while the
  // vector grows.
  std::vector<std::unique_ptr<config::KindResolution>> kinds;
  // A deque keeps existing strings in place on emplace_back, so each RunFile's path view stays
  // valid as more paths are added.
  std::deque<std::string> paths;  // the files' paths, which the input views
  RunInput input;

  // Resets input on each call, but kinds and paths keep growing. Only after a single call do
  // kinds[i] and input.files[i] belong to the same document, which mark_generated relies on.
  void prepare(std::vector<std::string_view> enabled, std::set<std::string> selected = {},
               std::optional<config::DocumentKind> kind = std::nullopt) {
    config.base_dir = f.dir.path();
    input = RunInput{};
    input.root = f.dir.path();
    input.index = &f.index;
    for (const auto& doc : f.index.documents) {
      // The document's frontmatter decides the kind first; `kind` is only the configured fallback
      // passed to resolve_kind.
      kinds.push_back(
          std::make_unique<config::KindResolution>(config::resolve_kind(doc.document->frontmatter.get(), kind)));
      RunFile file;
      file.path = paths.emplace_back(f.dir.path() + "/" + doc.path);
      file.display_path = doc.display_path;
      // An empty set selects every file; otherwise a file is selected when its workspace-relative
      // path is listed.
      file.selected = selected.empty() || selected.count(doc.path) > 0;
      file.document = doc.document.get();
      file.kind = kinds.back().get();
      file.config = &config;
      file.enabled = enabled;
      input.files.push_back(std::move(file));
    }
  }

  // Looks a file up by display path; on a miss it records a test failure and returns the first
  // file so the test can go on.
  const RunFile& file(const std::string& display) const {
    for (const auto& file : input.files) {
      if (file.display_path == display) return file;
    }
    ADD_FAILURE() << display;
    return input.files.front();
  }

  RunnerOutput local_links(const std::string& display) const {
    const RunFile& run_file = file(display);
    // Turns the file's enabled codes into the CodeSet the context holds, then runs only the
    // per-file link runner.
    CodeSet enabled(run_file.enabled.begin(), run_file.enabled.end());
    return run_local_links(FileContext{run_file, enabled, input}, input);
  }
};

// Flattens each finding to "file: code message" so a whole run compares as one ordered list.
std::vector<std::string> messages(const std::vector<Diagnostic>& diagnostics) {
  std::vector<std::string> out;
  for (const auto& d : diagnostics) out.push_back(d.filename + ": " + d.code + " " + d.message);
  return out;
}

// Expected suggestion for a missing local target when no site mapping applies.
const std::string kNoSite =
    "Update the path or restore the target; paths resolve from this document's directory, or from the "
    "workspace "
    "root when they start with /, and tovik does not add .md or index.md.";

TEST(Lnk001, MissingTargetsAndLetterCase) {
  LinkRun run;
  run.f.dir.write("docs/guide.md", "# Guide\n");
  run.f.dir.mkdir("docs/sub");
  // guide.md exists, so [ok] passes, and the fragment, the directory sub/ and the web URL raise no
  // LNK001. The missing file, the Guide.md case mismatch, the image and the reference definition's
  // target are reported, in source order.
  run.f.dir.write(
      "docs/page.md",
      "# Page\n\n"
      "[ok](guide.md) [fragment](guide.md#nowhere) [dir](sub/) [web](https://example.com/x.md)\n\n"
      "[gone](missing.md) [case](Guide.md) ![image](pic.png)\n\n"
      "See [the notes][notes].\n\n"
      "[notes]: ../notes.md\n");
  run.f.build();
  run.prepare({"LNK001"});
  RunnerOutput out = run.local_links("docs/page.md");
  EXPECT_EQ(messages(out.diagnostics),
            (std::vector<std::string>{
                "docs/page.md: LNK001 Local link target missing.md does not exist in the workspace.",
                "docs/page.md: LNK001 Local link target Guide.md differs in letter case from docs/guide.md.",
                "docs/page.md: LNK001 Local link target pic.png does not exist in the workspace.",
                "docs/page.md: LNK001 Local link target ../notes.md does not exist in the workspace.",
            }));
  EXPECT_TRUE(out.incomplete.empty());
  EXPECT_TRUE(out.incomplete_reasons.empty());
  ASSERT_EQ(out.diagnostics.size(), 4u);
  const std::string& source = run.f.document("docs/page.md").document->source;
  const Diagnostic& gone = out.diagnostics[0];
  // The range covers the whole link, label included, not only its destination.
  EXPECT_EQ(source.substr(gone.byte_range.start, gone.byte_range.end - gone.byte_range.start),
            "[gone](missing.md)");
  EXPECT_EQ(gone.suggestion, kNoSite);
  EXPECT_TRUE(gone.related.empty());
  EXPECT_FALSE(gone.fix.has_value());
  EXPECT_EQ(
      out.diagnostics[1].suggestion,
      "Change the link to the same letter case; GitHub and Linux treat names that differ only in case as "
      "different files, even where Windows or macOS open them.");
  // A reference link is reported where it is used, not at its definition.
  const Diagnostic& reference = out.diagnostics[3];
  EXPECT_EQ(source.substr(reference.byte_range.start, reference.byte_range.end - reference.byte_range.start),
            "[the notes][notes]");
}

// Each link here cannot be decided, so the rule reports nothing and marks LNK001 incomplete
// without a reason text.
TEST(Lnk001, UndecidableLinksMakeTheRuleIncomplete) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"template", "[t]({{base}}/x.md)"},
      {"outside the workspace", "[o](../../elsewhere.md)"},
      {"malformed escape", "[p](a%2.md)"},
      {"symbolic link on the way", "[s](link/x.md)"},
  };
  for (const auto& [label, link] : cases) {
    LinkRun run;
    run.f.dir.mkdir("real");
    // docs/link is a symbolic link to real, so link/x.md from docs/page.md passes through it.
    run.f.dir.symlink("real", "docs/link");
    run.f.dir.write("docs/page.md", std::string("# Page\n\n") + link + "\n");
    run.f.build();
    run.prepare({"LNK001"});
    RunnerOutput out = run.local_links("docs/page.md");
    EXPECT_TRUE(out.diagnostics.empty()) << label;
    EXPECT_EQ(out.incomplete, CodeSet{"LNK001"}) << label;
    EXPECT_TRUE(out.incomplete_reasons.empty()) << label;
  }
}

TEST(Lnk001, InspectionErrorIsAnIncompleteReason) {
  LinkRun run;
  run.f.dir.write(".gitignore", "cache/\n");
  // cache/loop is a symbolic link to its own name, so resolving the target fails, and that failure
  // becomes the incomplete reason text.
  run.f.dir.symlink("loop", "cache/loop");
  run.f.dir.write("page.md", "# Page\n\n[x](cache/loop/x.md)\n");
  run.f.build();
  run.prepare({"LNK001"});
  RunnerOutput out = run.local_links("page.md");
  EXPECT_TRUE(out.diagnostics.empty());
  EXPECT_EQ(out.incomplete, CodeSet{"LNK001"});
  ASSERT_EQ(out.incomplete_reasons.size(), 1u);
  EXPECT_TRUE(
      out.incomplete_reasons[0].starts_with("Cannot inspect link target cache/loop/x.md: Cannot resolve "
                                            "link target: "))
      << out.incomplete_reasons[0];
}

TEST(Lnk001, SiteSuggestionNamesTheSiteRoot) {
  // The same links are checked with the site rooted in a subdirectory and at the workspace root.
  for (std::string root : {"book/src", "."}) {
    LinkRun run;
    run.f.dir.write("book/src/intro.md", "# Intro\n\n[next](next.html) [home](/guide/home)\n");
    // Every file maps to a site rooted at `root`. Neither next.html nor /guide/home has a page or
    // file there, so both links draw the site suggestion.
    run.f.build(true, {}, [&](const std::string&) {
      return std::optional<config::SiteMapping>(
          config::SiteMapping{"**", root, std::nullopt, "/guide/", "", std::nullopt, std::nullopt});
    });
    run.prepare({"LNK001"});
    RunnerOutput out = run.local_links("book/src/intro.md");
    std::string shown = root == "." ? "." : root;
    ASSERT_EQ(out.diagnostics.size(), 2u) << root;
    for (const auto& d : out.diagnostics) {
      EXPECT_EQ(d.suggestion, "Update the path or restore the target; the site rooted at " + shown +
                                  " has no page or file for this route either.");
    }
  }
}

TEST(Lnk001, PageSourceRoutesAndDisabledRule) {
  LinkRun run;
  run.f.dir.write("book/src/intro.md", "# Intro\n\n[next](next.html) [up](/guide/Intro)\n");
  // next.md is the page source of next.html, so that link passes and only the case mismatch is
  // reported.
  run.f.dir.write("book/src/next.md", "# Next\n");
  run.f.build(true, {}, [](const std::string&) {
    return std::optional<config::SiteMapping>(
        config::SiteMapping{"**", "book/src", std::nullopt, "/guide", "", std::nullopt, std::nullopt});
  });
  run.prepare({"LNK001"});
  RunnerOutput out = run.local_links("book/src/intro.md");
  // The route /guide/Intro reaches no page: intro.md differs in case, and the route is not lowercased.
  EXPECT_EQ(
      messages(out.diagnostics),
      (std::vector<std::string>{"book/src/intro.md: LNK001 Local link target /guide/Intro differs in letter "
                                "case from book/src/intro.md."}));
  // Preparing again with only KND001 leaves LNK001 disabled, so the same links produce no
  // findings.
  run.prepare({"KND001"});
  EXPECT_TRUE(run.local_links("book/src/intro.md").diagnostics.empty());
}

// A workspace for the cross-file rules: a target with headings, a catalog directory with a
// subdirectory, an unindexed Markdown file and a generated document.
void make_cross_file_tree(IndexFixture& f) {
  // The target offers its two headings and the explicit HTML anchor legacy as fragment targets.
  f.dir.write("docs/target.md", "# Storage settings\n\n## Retention\n\n<a name=\"legacy\"></a>\n");
  f.dir.write("docs/api/v1/endpoints.md", "# Endpoints\n");
  f.dir.write("excluded.md", "# Excluded\n");
  // The retention and legacy fragments resolve, #source reaches its own heading, and
  // retention-period, Storage-settings and nowhere do not. The excluded file's fragment cannot be
  // decided, and missing.md#x draws no anchor finding. Among the directories, api/ is a declared
  // catalog while api/v1, ./ and ../ are reported.
  f.dir.write("docs/source.md",
              "---\nkind: howto\n---\n\n# Source\n\n"
              "[a](target.md#retention) [b](target.md#retention-period) [c](target.md#Storage-settings)\n\n"
              "[d](target.md#legacy) [e](#source) [f](#nowhere) [g](../excluded.md#x)\n\n"
              "[h](api/) [i](api/v1) [j](./) [k](../) [l](missing.md#x) [m](target.md)\n");
  // Its broken fragment and directory link would be reported if this document were checked.
  f.dir.write("docs/generated.md", "# Gen\n\n[x](target.md#nope) [y](api/)\n");
}

// Maps docs/generated.md to the kind `generated`, as a [[kinds]] entry would.
void mark_generated(LinkRun& run) {
  // Relies on kinds and input.files sharing indexes, which holds after one prepare call; it must
  // run after prepare, which would otherwise recreate the kind.
  for (std::size_t i = 0; i < run.input.files.size(); ++i) {
    if (run.input.files[i].display_path == "docs/generated.md") {
      *run.kinds[i] = config::resolve_kind(std::nullopt, config::DocumentKind::generated);
    }
  }
}

TEST(CrossFileLinks, AnchorsAndDirectories) {
  LinkRun run;
  make_cross_file_tree(run.f);
  // The second argument leaves excluded.md out of the index, which makes fragments into it
  // undecidable.
  run.f.build(true, {"excluded.md"});
  // Declares docs/api/ a catalog, so [h](api/) is not reported while its subdirectory v1 still is.
  run.config.settings.lint.ptr.catalog_dirs = {"docs/api/"};
  run.prepare({"LNK002", "PTR002"});
  mark_generated(run);
  CrossFileOutput out = run_cross_file(run.input);
  EXPECT_EQ(messages(out.diagnostics),
            (std::vector<std::string>{
                "docs/source.md: LNK002 Anchor retention-period does not exist in docs/target.md.",
                "docs/source.md: LNK002 Anchor Storage-settings does not exist in docs/target.md.",
                "docs/source.md: LNK002 Anchor nowhere does not exist in docs/source.md.",
                "docs/source.md: PTR002 Link points to the directory docs/api/v1 without a declared catalog.",
                "docs/source.md: PTR002 Link points to the directory docs without a declared catalog.",
                "docs/source.md: PTR002 Link points to the directory . without a declared catalog.",
            }));
  ASSERT_EQ(out.diagnostics.size(), 6u);
  const Diagnostic& anchor = out.diagnostics[0];
  EXPECT_EQ(anchor.suggestion,
            "Update the fragment to an existing heading or explicit HTML anchor in the target document.");
  // The related location points at the target's start with an empty range, since there is no
  // anchor to point at.
  ASSERT_EQ(anchor.related.size(), 1u);
  EXPECT_EQ(anchor.related[0].filename, "docs/target.md");
  EXPECT_EQ(anchor.related[0].location, (diagnostics::Position{1, 1}));
  EXPECT_EQ(anchor.related[0].byte_range, (diagnostics::ByteRange{0, 0}));
  EXPECT_EQ(anchor.related[0].message, "The target document has no matching anchor.");
  const Diagnostic& directory = out.diagnostics[3];
  EXPECT_EQ(directory.suggestion,
            "Link to the document that answers the reader's question, or declare this directory in "
            "lint.ptr.catalog-dirs if it is a maintained index.");
  ASSERT_EQ(directory.related.size(), 1u);
  // The directory is named relative to the workspace root, not as written in the link.
  EXPECT_EQ(directory.related[0].filename, "docs/api/v1");
  EXPECT_EQ(directory.related[0].message, "Directory target.");
  // The fragment into an unindexed file cannot be decided; the generated document is not checked.
  EXPECT_EQ(out.incomplete["docs/source.md"], CodeSet{"LNK002"});
  EXPECT_EQ(out.incomplete.count("docs/generated.md"), 0u);
}

TEST(CrossFileLinks, UndecidedLinks) {
  LinkRun run;
  run.f.dir.write("a.md", "# A\n\n[t]({{ page }}#x) [o](../up.md)\n");
  run.f.dir.write("b.md", "# B\n\n[p](b%2.md)\n");
  run.f.dir.write("c.md", "# C\n\n[s](shared/)\n");
  run.f.dir.mkdir("real");
  run.f.dir.symlink("real", "shared");
  run.f.build();
  // The fallback kind howto applies to all three files since none has frontmatter; DUP001 and
  // OWN002 are enabled yet add nothing here.
  run.prepare({"DUP001", "LNK002", "OWN002", "PTR002"}, {}, config::DocumentKind::howto);
  CrossFileOutput out = run_cross_file(run.input);
  EXPECT_TRUE(out.diagnostics.empty());
  // The template and the path above the workspace leave both link rules undecided.
  EXPECT_EQ(out.incomplete["a.md"], (CodeSet{"LNK002", "PTR002"}));
  // A malformed escape is undetermined before any target is known: both link rules.
  EXPECT_EQ(out.incomplete["b.md"], (CodeSet{"LNK002", "PTR002"}));
  // A symbolic link is not followed, so whether it names a directory is unknown too.
  EXPECT_EQ(out.incomplete["c.md"], (CodeSet{"LNK002", "PTR002"}));
}

TEST(CrossFileLinks, FindingsInUnselectedFilesPointingIntoSelectedOnesAreKept) {
  LinkRun run;
  make_cross_file_tree(run.f);
  run.f.build(true, {"excluded.md"});
  // Only docs/target.md is selected, so findings in docs/source.md survive only where they point
  // into selected input. No catalog is declared in this run, so [h](api/) is reported too.
  run.prepare({"LNK002", "PTR002"}, {"docs/target.md"});
  mark_generated(run);
  // Listing docs/api as an input path keeps the PTR002 findings for docs/api and docs/api/v1. The
  // findings for docs, for the workspace root and for the anchor inside source.md are dropped.
  run.input.input_paths = {run.f.dir.path() + "/docs/api", run.f.dir.path() + "/docs/target.md"};
  RunOutput out = run_rules(run.input);
  std::vector<std::string> kept = messages(out.diagnostics);
  // Sorted so the expectation does not depend on the order in which run_rules emits findings.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept,
            (std::vector<std::string>{
                "docs/source.md: LNK002 Anchor Storage-settings does not exist in docs/target.md.",
                "docs/source.md: LNK002 Anchor retention-period does not exist in docs/target.md.",
                "docs/source.md: PTR002 Link points to the directory docs/api without a declared catalog.",
                "docs/source.md: PTR002 Link points to the directory docs/api/v1 without a declared catalog.",
            }));
}

}  // namespace
}  // namespace tovik::rules

// Link classification and resolution against a fixture tree: percent escapes, templates, the
// workspace boundary, letter case, directories, site routes, symbolic links and the fallback to
// the file system below directories the walk did not list.
#include "index/resolve.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/percent.hpp"
#include "index_fixture.hpp"

namespace tovik::index {
namespace {

using testing_support::IndexFixture;

// percent_decode returns nullopt unless every "%" is followed by two hex digits of either case and
// the decoded bytes form valid UTF-8. A "+" is kept as is, not turned into a space.
TEST(PercentDecode, EscapesAndFailures) {
  EXPECT_EQ(percent_decode("a%20b%2Fc"), "a b/c");
  EXPECT_EQ(percent_decode("%C3%A9t%c3%a9"), "été");
  EXPECT_EQ(percent_decode("a+b"), "a+b");
  // A lone trailing "%" fails the whole decode rather than passing through unchanged.
  EXPECT_EQ(percent_decode("100%"), std::nullopt);
  EXPECT_EQ(percent_decode("%2"), std::nullopt);
  EXPECT_EQ(percent_decode("%zz"), std::nullopt);
  EXPECT_EQ(percent_decode("%FF"), std::nullopt);  // not UTF-8
}

// The fixture: plain documents, a file differing in case, a directory, non-Markdown files, an
// unindexed Markdown file, a site with a public directory, a symbolic link, and a directory
// ignored by .gitignore holding a file and a symbolic link loop.
void make_tree(IndexFixture& f) {
  f.dir.write("README.md", "# Top\n");
  f.dir.write("docs/guide.md", "# Install\n\n## Usage\n");
  f.dir.write("docs/Upper.md", "# Upper\n");
  f.dir.write("docs/my guide.md", "# Spaces\n");
  // An empty directory, so "docs/api" exists only as a directory and resolves with the directory
  // status.
  f.dir.mkdir("docs/api");
  f.dir.write("docs/pic.png", "");
  f.dir.write("excluded.md", "# Excluded\n");
  f.dir.write("site/src/intro.md", "# Intro\n");
  f.dir.write("site/src/setup.md", "# Setup\n");
  // Both the page "setup.md" and the directory "setup/" exist. The route tests use this to show
  // the page winning for "/book/setup" while the as-written "setup" finds the directory.
  f.dir.write("site/src/setup/index.md", "# Setup index\n");
  f.dir.write("site/src/guide/Getting-Started.md", "# Getting started\n");
  // The file is spelled in lowercase, while the index candidates try README.md, so
  // "/book/sub/index.html" ends up missing.
  f.dir.write("site/src/sub/readme.md", "# Sub\n");
  f.dir.write("site/public/logo.svg", "");
  // The walk records symbolic links as "other" entries, so links to link.md are never followed to
  // docs/guide.md.
  f.dir.symlink("docs/guide.md", "link.md");
  // Because of this rule the walk does not list "ignored/". Paths below it are answered by the
  // file system, and missing ones there count as build outputs.
  f.dir.write(".gitignore", "ignored/\n");
  f.dir.write("ignored/deep.md", "# Deep\n");
  // The link is named "loop" inside "ignored/" and points to "loop", which is itself, so any
  // lookup through it fails with a system error and gives the unreadable status.
  f.dir.symlink("loop", "ignored/loop");
}

// Only documents below site/src/ get a site. Its root is site/src, its public directory is
// site/public and its base is "/book"; the remaining fields are left empty or unset. Every other
// document resolves links as plain paths.
std::optional<config::SiteMapping> site_of(const std::string& rel) {
  if (!rel.starts_with("site/src/")) return std::nullopt;
  return config::SiteMapping{"site/src/**", "site/src", "site/public", "/book", "", std::nullopt, std::nullopt};
}

// The document holding the link is given relative to the root. A nullopt target means resolve_link
// reports no path; the anchor defaults to none.
struct ResolveCase {
  const char* document;
  const char* destination;
  LinkStatus status;
  std::optional<std::string> target;
  std::optional<std::string> anchor = std::nullopt;
};

// Statuses are compared through link_status_name so that a failure prints a readable name rather
// than an enum value.
void expect_cases(const WorkspaceIndex& index, const std::vector<ResolveCase>& cases) {
  for (const auto& c : cases) {
    const IndexedDocument* doc = find_document(index, c.document);
    // A document that is missing from the index, or that has no site, is resolved with a null
    // site, so no routes apply.
    const Site* site = doc != nullptr && doc->site ? &*doc->site : nullptr;
    LinkResolution r = resolve_link(index, c.document, site, c.destination);
    EXPECT_EQ(link_status_name(r.status), link_status_name(c.status))
        << c.document << " -> " << c.destination;
    EXPECT_EQ(r.target, c.target) << c.document << " -> " << c.destination;
    EXPECT_EQ(r.anchor, c.anchor) << c.document << " -> " << c.destination;
  }
}

TEST(ResolveLink, AgainstTheInventory) {
  IndexFixture f;
  make_tree(f);
  // excluded.md stays in the inventory but not among the documents, so it resolves as a file whose
  // anchors cannot be checked.
  f.build(true, {"excluded.md"}, site_of);
  using S = LinkStatus;
  // Fragments match case-sensitively, so "#Install" is missing. A query before the "#" is ignored,
  // and an empty fragment gives plain file. A leading "/" starts from the workspace root, and
  // climbing above it is outside_workspace. Backslashes and "%2F" act as slashes. Schemes, "//"
  // hosts and drive letters are external. A malformed escape yields anchor_unknown with no target.
  // Braces or a "$", even when percent-encoded, mark the link as templated.
  expect_cases(
      f.index,
      {
          {"README.md", "docs/guide.md", S::file, "docs/guide.md"},
          {"README.md", "./docs/../docs/guide.md", S::file, "docs/guide.md"},
          {"README.md", "docs/guide.md#install", S::anchor_found, "docs/guide.md", "install"},
          {"README.md", "docs/guide.md#Install", S::anchor_missing, "docs/guide.md", "Install"},
          {"README.md", "docs/guide.md#", S::file, "docs/guide.md", ""},
          {"README.md", "docs/guide.md?plain=1#usage", S::anchor_found, "docs/guide.md", "usage"},
          {"README.md", "#top", S::anchor_found, "README.md", "top"},
          {"README.md", "?q", S::file, "README.md"},
          {"README.md", "docs/upper.md", S::missing, "docs/upper.md"},  // only docs/Upper.md exists
          {"README.md", "Docs/guide.md", S::missing, "Docs/guide.md"},
          {"README.md", "docs/missing.md", S::missing, "docs/missing.md"},
          {"README.md", "docs/guide", S::missing, "docs/guide"},  // no ".md" is added
          {"README.md", "docs/api", S::directory, "docs/api"},
          {"README.md", "docs/api/#x", S::directory, "docs/api", "x"},
          {"README.md", ".", S::directory, ""},
          {"README.md", "docs/pic.png", S::file, "docs/pic.png"},
          {"README.md", "docs/pic.png#x", S::anchor_unknown, "docs/pic.png", "x"},
          {"README.md", "excluded.md#x", S::anchor_unknown, "excluded.md", "x"},
          {"README.md", "excluded.md", S::file, "excluded.md"},
          {"README.md", "docs/my%20guide.md#spaces", S::anchor_found, "docs/my guide.md", "spaces"},
          {"README.md", "docs%2Fguide.md", S::file, "docs/guide.md"},
          {"README.md", "docs\\guide.md", S::file, "docs/guide.md"},
          {"docs/guide.md", "/README.md#top", S::anchor_found, "README.md", "top"},
          {"docs/guide.md", "../README.md", S::file, "README.md"},
          {"docs/guide.md", "../../README.md", S::outside_workspace, std::nullopt},
          {"docs/guide.md", "/../README.md", S::outside_workspace, std::nullopt},
          {"README.md", "https://example.com/x.md", S::external, std::nullopt},
          {"README.md", "mailto:someone@example.com", S::external, std::nullopt},
          {"README.md", "//cdn.example.com/x", S::external, std::nullopt},
          {"README.md", "C:/docs/x.md", S::external, std::nullopt},
          {"README.md", "%2F%2Fhost/x", S::external, std::nullopt},  // "//" only after decoding
          {"README.md", "a%2.md", S::anchor_unknown, std::nullopt},
          {"README.md", "docs/guide.md#a%2", S::anchor_unknown, std::nullopt},
          {"README.md", "{{ page }}.md", S::templated, std::nullopt},
          {"README.md", "docs%7Bx%7D.md", S::templated, std::nullopt},
          {"README.md", "docs/guide.md?v=$VERSION", S::templated, std::nullopt},
          {"README.md", "docs/guide.md#%3Cx%3E", S::templated, std::nullopt},
          {"README.md", "link.md", S::anchor_unknown, "link.md"},  // a symbolic link is not followed
          {"README.md", "link.md/x", S::anchor_unknown, "link.md/x"},
          // Below a directory the walk skipped, the file system answers.
          {"README.md", "ignored/deep.md", S::file, "ignored/deep.md"},
          // A missing path the ignore files cover is a build output: undetermined.
          {"README.md", "ignored/gone.md", S::anchor_unknown, "ignored/gone.md"},
          {"README.md", "Ignored/deep.md", S::missing, "Ignored/deep.md"},
          {"README.md", "ignored/loop/x.md", S::unreadable, "ignored/loop/x.md"},
          // Site routes (base "/book/", root site/src, public site/public).
          {"site/src/intro.md", "/book/setup", S::file,
           "site/src/setup.md"},                                           // page source over the directory
          {"site/src/intro.md", "setup", S::directory, "site/src/setup"},  // as written wins
          {"site/src/intro.md", "/book/guide/getting-started", S::file, "site/src/guide/Getting-Started.md"},
          {"site/src/intro.md", "guide/getting-started.html#getting-started", S::anchor_found,
           "site/src/guide/Getting-Started.md", "getting-started"},
          {"site/src/intro.md", "/book/sub/index.html", S::missing,
           "site/src/sub/README.md"},  // README.md is not a lowercased readme.md
          {"site/src/intro.md", "/book/sub/", S::directory, "site/src/sub"},
          {"site/src/intro.md", "/book/logo.svg", S::file, "site/public/logo.svg"},
          {"site/src/intro.md", "/book/", S::directory, "site/src"},
          {"site/src/intro.md", "intro.html", S::file, "site/src/intro.md"},
          {"site/src/intro.md", "/other/intro", S::missing, "other/intro"},  // outside the base
          {"site/src/intro.md", "/book/../../x", S::outside_workspace, std::nullopt},
      });
}

// The status alone does not show why the target could not be read. The error string carries a
// fixed prefix followed by the system's own message.
TEST(ResolveLink, UnreadableTargetCarriesTheSystemError) {
  IndexFixture f;
  make_tree(f);
  f.build();
  LinkResolution r = resolve_link(f.index, "README.md", nullptr, "ignored/loop/x.md");
  ASSERT_EQ(r.status, LinkStatus::unreadable);
  ASSERT_TRUE(r.error.has_value());
  EXPECT_TRUE(r.error->starts_with("Cannot resolve link target: ")) << *r.error;
}

// build(false) leaves the index without an inventory, so every existence check asks the file
// system. The link from docs/root-link to "/" shows that a path written inside the workspace but
// leaving it through a symbolic link is reported as outside_workspace. link.md now counts as a
// file that is not indexed.
TEST(ResolveLink, WithoutAnInventoryTheFileSystemAnswers) {
  IndexFixture f;
  make_tree(f);
  f.dir.symlink("/", "docs/root-link");
  f.build(false);
  using S = LinkStatus;
  expect_cases(f.index, {
                            {"README.md", "docs/guide.md#usage", S::anchor_found, "docs/guide.md", "usage"},
                            {"README.md", "docs/upper.md", S::missing, "docs/upper.md"},
                            {"README.md", "docs/missing.md", S::missing, "docs/missing.md"},
                            {"README.md", "docs/api", S::directory, "docs/api"},
                            {"README.md", "link.md#usage", S::anchor_unknown, "link.md",
                             "usage"},  // a file, not indexed
                            {"README.md", "docs/root-link/etc", S::outside_workspace, "docs/root-link/etc"},
                            {"README.md", "ignored/loop", S::unreadable, "ignored/loop"},
                        });
}

// A single as-written candidate that differs only in letter case gives case_mismatch, along with
// the spelling that exists. Above, that spelling comes from the inventory; below the unlisted
// "ignored/" directory, it comes from listing that directory.
TEST(ChooseTarget, CaseMismatchKeepsTheExistingSpelling) {
  IndexFixture f;
  make_tree(f);
  f.build();
  TargetChoice choice = choose_target(f.index, {{"docs/upper.md", CandidateOrigin::as_written}});
  EXPECT_EQ(choice.inspection.kind, TargetKind::case_mismatch);
  EXPECT_EQ(choice.inspection.existing, "docs/Upper.md");
  // Below a skipped directory the spelling comes from the directory listing.
  choice = choose_target(f.index, {{"Ignored/Deep.md", CandidateOrigin::as_written}});
  EXPECT_EQ(choice.inspection.kind, TargetKind::case_mismatch);
  EXPECT_EQ(choice.inspection.existing, "ignored/deep.md");
}

// For "/book/setup" the candidates run "book/setup", "site/src/setup" (a directory), then
// "site/src/setup.md". By default choose_target passes over the directory and takes the page. With
// the flag set, the first existing directory ends the search, so "site/src/setup" is chosen.
TEST(ChooseTarget, AnyDirectoryEndsTheSearchWhenAsked) {
  IndexFixture f;
  make_tree(f);
  f.build(true, {}, site_of);
  const Site& site = *f.document("site/src/intro.md").site;
  // The final true asks for every candidate; early stays false because a site route, not a direct
  // answer, decides this link.
  LinkCandidates found = link_candidates(f.index.root, "site/src/intro.md", "/book/setup", &site, true);
  ASSERT_FALSE(found.early);
  EXPECT_EQ(choose_target(f.index, found.candidates).target, "site/src/setup.md");
  TargetChoice first_directory = choose_target(f.index, found.candidates, true);
  EXPECT_EQ(first_directory.inspection.kind, TargetKind::directory);
  EXPECT_EQ(first_directory.target, "site/src/setup");
}

// Inside the base the order is: the path as written from the root, the route under the site root,
// page sources (.md, .mdx), the directory's index and README, and finally the public directory.
TEST(LinkCandidates, SiteRoutesInOrder) {
  IndexFixture f;
  f.dir.write("site/src/a.md", "# A\n");
  f.build(true, {}, site_of);
  const Site& site = *f.document("site/src/a.md").site;
  auto paths_of = [&](std::string_view destination) {
    std::vector<std::string> out;
    for (const auto& c : link_candidates(f.index.root, "site/src/a.md", destination, &site).candidates) {
      out.push_back(c.path);
    }
    return out;
  };
  EXPECT_EQ(paths_of("/book/setup"),
            (std::vector<std::string>{"book/setup", "site/src/setup", "site/src/setup.md",
                                      "site/src/setup.mdx", "site/src/setup/index.md",
                                      "site/src/setup/index.mdx", "site/src/setup/README.md",
                                      "site/src/setup/README.mdx", "site/public/setup"}));
  // With a trailing slash, the directory's index and README files move ahead of the sibling page
  // files.
  EXPECT_EQ(paths_of("/book/setup/"),
            (std::vector<std::string>{"book/setup", "site/src/setup", "site/src/setup/index.md",
                                      "site/src/setup/index.mdx", "site/src/setup/README.md",
                                      "site/src/setup/README.mdx", "site/src/setup.md", "site/src/setup.mdx",
                                      "site/public/setup"}));
  // An ".html" route tries the file itself, then only index.md and README.md, without the .mdx
  // forms.
  EXPECT_EQ(paths_of("/book/x/index.html"),
            (std::vector<std::string>{"book/x/index.html", "site/src/x/index.html", "site/src/x/index.md",
                                      "site/src/x/README.md", "site/public/x/index.html"}));
  // A relative ".html" link tries the file beside the document, then the same name with ".md".
  EXPECT_EQ(paths_of("b.html"), (std::vector<std::string>{"site/src/b.html", "site/src/b.md"}));
  // A route outside the base keeps only the path as written from the root, with no site
  // candidates.
  EXPECT_EQ(paths_of("/elsewhere"), (std::vector<std::string>{"elsewhere"}));
  // A fragment-only link resolves to the document itself.
  EXPECT_EQ(paths_of("#x"), (std::vector<std::string>{"site/src/a.md"}));
}

}  // namespace
}  // namespace tovik::index

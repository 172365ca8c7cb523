// Links inside sites whose generator is known: each generator's heading ids, its routes, pages
// that declare their own routes, links that leave the site, and build outputs that the ignore
// files cover.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "index/anchors.hpp"
#include "index/resolve.hpp"
#include "index/slug.hpp"
#include "index_fixture.hpp"
#include "md/convert.hpp"

namespace tovik::index {
namespace {

using config::SiteGenerator;
using testing_support::IndexFixture;

// One heading and the id that each of the three generator slug functions must build from it.
struct SlugCase {
  const char* heading;
  const char* vitepress;
  const char* mkdocs;
  const char* mdbook;
};

// Headings taken from the VitePress, MkDocs, Docusaurus and mdBook sites the rules were checked on,
// with the ids their generators build.
TEST(GeneratorSlugs, PunctuationCodeAndLetters) {
  // VitePress and MkDocs strip accents, trim the ends and collapse runs of hyphens. VitePress also
  // turns "." and "_" into hyphens and prefixes "_" to a slug starting with a digit, as in
  // "_1-getting-started". MkDocs keeps underscores, drops dots and drops non-Latin letters, so
  // Japanese gives "". mdBook maps every space to a hyphen and keeps "²" and "½". In these
  // expectations "Ü" keeps its capital for mdBook.
  const std::vector<SlugCase> cases = {
      {"server.host", "server-host", "serverhost", "serverhost"},
      {"resolve.tsconfigPaths", "resolve-tsconfigpaths", "resolvetsconfigpaths", "resolvetsconfigpaths"},
      {"Café & Co.", "cafe-co", "cafe-co", "café--co"},
      {"Über Größe", "uber-große", "uber-groe", "Über-größe"},
      {"  Leading -- and trailing  ", "leading-and-trailing", "leading-and-trailing",
       "--leading----and-trailing--"},
      {"1. Getting started", "_1-getting-started", "1-getting-started", "1-getting-started"},
      {"snake_case here", "snake-case-here", "snake_case-here", "snake_case-here"},
      {"Remove `--https` flag and `https: true`", "remove-https-flag-and-https-true",
       "remove-https-flag-and-https-true", "remove---https-flag-and-https-true"},
      {"“Quoted” text", "quoted-text", "quoted-text", "quoted-text"},
      {"日本語の見出し", "日本語の見出し", "", "日本語の見出し"},
      {"x² + ½", "x2-1⁄2", "x2-12", "x²--½"},
      {"Tab\there", "tabhere", "tab-here", "tab-here"},
  };
  // All three functions are checked for every heading, each with its own message, so one failing
  // generator does not hide the others.
  for (const auto& c : cases) {
    EXPECT_EQ(vitepress_slug(c.heading), c.vitepress) << c.heading;
    EXPECT_EQ(mkdocs_slug(c.heading), c.mkdocs) << c.heading;
    EXPECT_EQ(mdbook_slug(c.heading), c.mdbook) << c.heading;
  }
}

// Yields names in the iteration order of page.names, which the sorted expected lists rely on.
std::vector<std::string> names(const PageAnchors& page) {
  std::vector<std::string> out;
  for (const auto& [name, span] : page.names) out.push_back(name);
  return out;
}

// Parses the page and asks for its anchors under the given generator; the result also carries the
// open flag checked below.
PageAnchors anchors_for(const std::string& markdown, SiteGenerator generator) {
  auto doc = md::parse_document(markdown);
  EXPECT_TRUE(doc.ok());
  return page_anchors(*doc, generator);
}

struct PageCase {
  const char* label;
  SiteGenerator generator;
  const char* markdown;
  std::vector<std::string> anchors;  // sorted
  // Expected PageAnchors::open. It is true only where the page pulls in content the Markdown does
  // not show: a component block, an include comment, or a "::: " block.
  bool open = false;
};

// VitePress numbers repeats with "-N", and "Setup!" slugs to "setup", so it becomes "setup-2". An
// explicit id replaces the slug. MkDocs numbers with "_N" and raises N on an id that is already
// counted: "Setup_1" finds "setup_1" taken and gets "setup_2", so the fourth "Setup" climbs to
// "setup_3". Docusaurus keeps both GitHub-style slugs next to the explicit id.
TEST(GeneratorAnchors, RepeatsExplicitIdsAndGeneratedContent) {
  const std::vector<PageCase> cases = {
      {"VitePress repeats",
       SiteGenerator::vitepress,
       "## Setup\n\n## Setup\n\n## Setup!\n",
       {"setup", "setup-1", "setup-2"}},
      {"VitePress explicit id replaces the slug",
       SiteGenerator::vitepress,
       "## server.host {#host}\n\n## `build.lib`\n",
       {"build-lib", "host"}},
      {"an inline badge leaves the page closed",
       SiteGenerator::vitepress,
       "## input <NonInheritBadge />\n\nText <Badge text=\"x\" />.\n",
       {"input"}},
      {"a component block opens the page",
       SiteGenerator::vitepress,
       "# Blog\n\n<BlogIndex />\n",
       {"blog"},
       true},
      {"an included file opens the page",
       SiteGenerator::vitepress,
       "# A\n\n<!--@include: ./b.md-->\n",
       {"a"},
       true},
      {"MkDocs repeats with underscores, also for ids that look counted",
       SiteGenerator::mkdocs,
       "# Setup\n\n# Setup\n\n# Setup_1\n\n# Setup\n",
       {"setup", "setup_1", "setup_2", "setup_3"}},
      {"MkDocs attribute lists on headings and on other elements",
       SiteGenerator::mkdocs,
       "## Install {: #setup .note }\n\nA paragraph.\n{#para}\n\n[](){#empty-link}\n\n`{#code}`\n",
       {"empty-link", "para", "setup"}},
      {"a generated block opens the page", SiteGenerator::mkdocs, "# API\n\n::: uv.module\n", {"api"}, true},
      {"mdBook repeats and explicit ids",
       SiteGenerator::mdbook,
       "# Intro\n\n# Intro\n\n## Ünïcode {#own}\n",
       {"intro", "intro-1", "own"}},
      {"Docusaurus keeps the GitHub-style ids",
       SiteGenerator::docusaurus,
       "## getState() {#get-state}\n",
       {"get-state", "getstate", "getstate-get-state"}},
      {"components do not open Docusaurus pages", SiteGenerator::docusaurus, "# A\n\n<Tabs />\n", {"a"}},
  };
  // The anchor names and the open flag are compared separately, so either can fail on its own.
  for (const auto& c : cases) {
    PageAnchors page = anchors_for(c.markdown, c.generator);
    EXPECT_EQ(names(page), c.anchors) << c.label;
    EXPECT_EQ(page.open, c.open) << c.label;
  }
}

// The mapping covers everything below root with the named generator, and every other field is left
// at its default. Tests set public_dir, docs and docs_base afterwards where they need them.
config::SiteMapping mapping(std::string root, std::string generator) {
  config::SiteMapping site;
  site.path = root + "/**";
  site.root = std::move(root);
  site.generator = std::move(generator);
  return site;
}

// Unlike the case in the resolve tests, this one has no fragment field; only status and target are
// compared.
struct ResolveCase {
  const char* document;
  const char* destination;
  LinkStatus status;
  std::optional<std::string> target;
};

// Picks up the source document's site the same way the resolve tests do, but does not check the
// anchor.
void expect_cases(const WorkspaceIndex& index, const std::vector<ResolveCase>& cases) {
  for (const auto& c : cases) {
    const IndexedDocument* doc = find_document(index, c.document);
    const Site* site = doc != nullptr && doc->site ? &*doc->site : nullptr;
    LinkResolution r = resolve_link(index, c.document, site, c.destination);
    EXPECT_EQ(link_status_name(r.status), link_status_name(c.status))
        << c.document << " -> " << c.destination;
    EXPECT_EQ(r.target, c.target) << c.document << " -> " << c.destination;
  }
}

// From docs/config/shared.md, served at /config/shared, "../guide" with or without a slash reaches
// guide/index.md. ".html" and extensionless routes both find the ".md" source. A page beats a
// directory of the same name, so "/plugins" and "../plugins/" give plugins.md, while the empty
// directory stays a directory. The public directory is served at the site root.
TEST(GeneratorRoutes, VitePress) {
  IndexFixture f;
  f.dir.write("README.md", "[Docs](docs/)\n");
  f.dir.write("docs/index.md", "# Home\n");
  f.dir.write("docs/guide/index.md", "# Guide\n\n## server.host\n");
  f.dir.write("docs/guide/features.md", "# Features\n");
  f.dir.write("docs/config/shared.md", "# Shared\n");
  f.dir.write("docs/plugins.md", "# Plugins\n");
  f.dir.write("docs/plugins/logo.svg", "");
  f.dir.mkdir("docs/empty");
  f.dir.write("docs/public/logo.png", "");
  // Only files below docs/ belong to the site, which is why README.md's "docs/" stays a plain
  // directory.
  f.build(true, {}, [](const std::string& rel) -> std::optional<config::SiteMapping> {
    if (!rel.starts_with("docs/")) return std::nullopt;
    auto site = mapping("docs", "vitepress");
    site.public_dir = "docs/public";
    return site;
  });
  const char* page = "docs/config/shared.md";
  expect_cases(f.index,
               {
                   {page, "/", LinkStatus::file, "docs/index.md"},
                   {page, "../guide/", LinkStatus::file, "docs/guide/index.md"},
                   {page, "../guide", LinkStatus::file, "docs/guide/index.md"},
                   {page, "/guide/#server-host", LinkStatus::anchor_found, "docs/guide/index.md"},
                   {page, "/guide/features.html", LinkStatus::file, "docs/guide/features.md"},
                   {page, "/guide/features#nowhere", LinkStatus::anchor_missing, "docs/guide/features.md"},
                   {page, "/plugins", LinkStatus::file, "docs/plugins.md"},
                   {page, "../plugins/", LinkStatus::file, "docs/plugins.md"},
                   {page, "/logo.png", LinkStatus::file, "docs/public/logo.png"},
                   {page, "../empty", LinkStatus::directory, "docs/empty"},
                   {page, "/missing", LinkStatus::missing, "docs/missing"},
                   // Above the site's root the link leaves the site.
                   {page, "../../README.md", LinkStatus::external, std::nullopt},
                   // Outside the site nothing changes: a directory is a directory.
                   {"README.md", "docs/", LinkStatus::directory, "docs"},
               });
}

// A front-matter id replaces the file name in the route. An absolute slug sets the whole route,
// and a relative slug replaces only the last segment. A dated blog file "2019-05-28-first-post"
// becomes "/blog/2019/05/28/first-post", and a dated folder resolves to its index.md.
TEST(GeneratorRoutes, DocusaurusDeclaredRoutesAndTheDocsFolder) {
  IndexFixture f;
  f.dir.write("docs/faq/OrganizingState.md", "---\nid: organizing-state\n---\n\n# Organizing State\n");
  f.dir.write("docs/tutorials/index-page.md", "---\nslug: /start/here\n---\n\n# Start\n");
  f.dir.write("docs/tutorials/relative.md", "---\nslug: nearby\n---\n\n# Nearby\n");
  f.dir.write("docs/api/Store.md", "# Store\n\n### getState()\n");
  f.dir.write("docs/understanding/Glossary.md", "# Glossary\n");
  f.dir.write("website/blog/2019-05-28-first-post.md", "# First\n");
  f.dir.write("website/blog/2020-01-02-folder-post/index.md", "# Folder\n");
  f.dir.write("website/pages/about.md", "# About\n");
  f.dir.write("website/static/img/a.png", "");
  // The website site mounts docs/ at route base "/", which is how about.md reaches the docs pages.
  // Every other document gets a site rooted at docs/ that shares website/static as its public
  // directory.
  f.build(true, {}, [](const std::string& rel) -> std::optional<config::SiteMapping> {
    if (rel.starts_with("website/")) {
      auto site = mapping("website", "docusaurus");
      site.public_dir = "website/static";
      site.docs = "docs";
      site.docs_base = "/";
      return site;
    }
    auto site = mapping("docs", "docusaurus");
    site.public_dir = "website/static";
    return site;
  });
  const char* glossary = "docs/understanding/Glossary.md";
  const char* about = "website/pages/about.md";
  expect_cases(
      f.index,
      {
          {glossary, "/faq/organizing-state", LinkStatus::file, "docs/faq/OrganizingState.md"},
          {glossary, "../faq/organizing-state", LinkStatus::file, "docs/faq/OrganizingState.md"},
          {glossary, "/start/here", LinkStatus::file, "docs/tutorials/index-page.md"},
          {glossary, "../tutorials/nearby", LinkStatus::file, "docs/tutorials/relative.md"},
          // A relative file path resolves from the docs folder's root as well.
          {glossary, "api/Store.md#getstate", LinkStatus::anchor_found, "docs/api/Store.md"},
          {glossary, "api/Store.md#getState", LinkStatus::anchor_missing, "docs/api/Store.md"},
          {glossary, "/img/a.png", LinkStatus::file, "website/static/img/a.png"},
          {glossary, "/faq/nothing", LinkStatus::missing, "docs/faq/nothing"},
          // From the website's own pages, the docs route base reaches the docs.
          {about, "/faq/organizing-state", LinkStatus::file, "docs/faq/OrganizingState.md"},
          {about, "/blog/2019/05/28/first-post", LinkStatus::file, "website/blog/2019-05-28-first-post.md"},
          {about, "/blog/2020/01/02/folder-post", LinkStatus::file,
           "website/blog/2020-01-02-folder-post/index.md"},
      });
}

// With directory URLs, install.md is served at guide/install/, so relative routes climb one level
// more. The explicit "{#first}" replaces the "step-one" slug. cli.md is never written, but
// .gitignore covers it and /site, so links there are anchor_unknown rather than missing.
TEST(GeneratorRoutes, MkDocsDirectoryUrlsAndIgnoredBuildOutput) {
  IndexFixture f;
  f.dir.write(".gitignore", "/site\n/docs/reference/cli.md\n");
  f.dir.write("docs/index.md", "# Home\n");
  f.dir.write("docs/guide/install.md", "# Install\n\n## Step one {#first}\n");
  f.dir.write("docs/guide/upgrade.md", "# Upgrade\n");
  f.dir.write("docs/reference/index.md", "# Reference\n");
  f.dir.write("notes.md", "# Notes\n");
  f.build(true, {}, [](const std::string& rel) -> std::optional<config::SiteMapping> {
    if (!rel.starts_with("docs/")) return std::nullopt;
    return mapping("docs", "mkdocs");
  });
  const char* page = "docs/guide/install.md";
  expect_cases(f.index,
               {
                   {page, "upgrade.md", LinkStatus::file, "docs/guide/upgrade.md"},
                   // Served at guide/install/, the page reaches guide/upgrade/ with "../upgrade/".
                   {page, "../upgrade/", LinkStatus::file, "docs/guide/upgrade.md"},
                   {page, "#first", LinkStatus::anchor_found, "docs/guide/install.md"},
                   {page, "#step-one", LinkStatus::anchor_missing, "docs/guide/install.md"},
                   // Generated pages and the built site are ignored outputs: undetermined.
                   {page, "../reference/cli.md#uv-run", LinkStatus::anchor_unknown, "docs/reference/cli.md"},
                   {page, "/reference/cli/", LinkStatus::anchor_unknown, "docs/reference/cli"},
                   {page, "../reference/missing.md", LinkStatus::missing, "docs/reference/missing.md"},
                   // Outside sites the same holds.
                   {"notes.md", "site/index.html", LinkStatus::anchor_unknown, "site/index.html"},
                   {"notes.md", "missing.md", LinkStatus::missing, "missing.md"},
               });
}

// ".html" routes map to their ".md" source, and "index.html" maps to README.md. A missing chapter
// is reported with ".html" kept. A path that climbs out of this book into a sibling book is
// external.
TEST(GeneratorRoutes, MdBookHtmlPagesAndSiblingBooks) {
  IndexFixture f;
  f.dir.write("books/one/src/README.md", "# One\n");
  f.dir.write("books/one/src/chapter_1.md", "# Chapter\n\n## Some Title\n");
  f.dir.write("books/one/src/second/nested.md", "# Nested\n");
  // Every document maps to the single book rooted at books/one/src.
  f.build(true, {}, [](const std::string&) -> std::optional<config::SiteMapping> {
    return mapping("books/one/src", "mdbook");
  });
  const char* page = "books/one/src/second/nested.md";
  expect_cases(f.index, {
                            {page, "../chapter_1.html#some-title", LinkStatus::anchor_found,
                             "books/one/src/chapter_1.md"},
                            {page, "../index.html", LinkStatus::file, "books/one/src/README.md"},
                            {page, "../chapter_2.html", LinkStatus::missing, "books/one/src/chapter_2.html"},
                            {page, "../../../two/src/index.html", LinkStatus::external, std::nullopt},
                        });
}

}  // namespace
}  // namespace tovik::index

// The init command run in-process in a scratch repository: the suggestions it finds, the exact
// file it writes, and the cases where it must write nothing.
#include "commands/init.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/loader.hpp"
#include "config/site_detection.hpp"

namespace tovik::commands {
namespace {

namespace fs = std::filesystem;

// The exact file init writes when it finds nothing to suggest. Later cases compare against it
// directly or with site entries appended after it, so it pins the fixed include list and the
// closing comment line.
constexpr const char* kEmptyText =
    "include = [\"**/*.md\", \"**/*.markdown\"]\n"
    "preview = false\n"
    "\n"
    "# Review these path mappings and declare other kinds in document frontmatter.\n";

// Pairs the command's result with everything it printed to standard output while fd 1 was
// redirected.
struct InitRun {
  CommandResult result;
  std::string out;
};

// Reads in binary mode so CR bytes survive for exact comparison. A file that cannot be opened
// yields an empty string rather than an error, so the comparison then fails on content.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Runs init in the process's current directory with standard output captured (or sent to
// `stdout_path`).
InitRun run_init(const char* stdout_path = nullptr) {
  // Flushes what stdio still holds before fd 1 is swapped; otherwise earlier buffered text would
  // land in the capture file.
  std::fflush(stdout);
  // mkstemp rewrites the XXXXXX in place, so `pattern` afterwards holds the real name that the
  // unlink below needs.
  std::string pattern = ::testing::TempDir() + "tovik-init-out-XXXXXX";
  // A given path such as /dev/null or /dev/full must already exist, since it is opened without
  // O_CREAT.
  int out = stdout_path ? ::open(stdout_path, O_WRONLY) : ::mkstemp(pattern.data());
  // Unlinking at once leaves the open descriptor readable and writable while no named file lingers
  // in the temporary directory.
  if (!stdout_path) ::unlink(pattern.c_str());
  // Keeps a duplicate of the real standard output so it can be put back after the command returns.
  int saved = ::dup(1);
  ::dup2(out, 1);
  InitRun run;
  // Runs with no arguments, so init works from the current directory, which SetUp or the test has
  // set.
  run.result = init_command({});
  // Pushes init's buffered output into the capture descriptor before fd 1 is restored; without it
  // that text would appear on the real standard output later.
  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(saved);
  // Only the private temporary file is read back. With a caller's path, `run.out` stays empty.
  if (!stdout_path) {
    ::lseek(out, 0, SEEK_SET);
    // Rewound to the start, the file is drained in 4096-byte chunks until read returns 0 at the
    // end or -1 on error.
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out, buffer, sizeof buffer)) > 0) run.out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out);
  return run;
}

// Folds either outcome into one string, so a failing `"(exit 0)"` assertion prints the command's
// error message. A CommandError gives its message, and an integer exit code gives "(exit N)".
std::string error_of(const CommandResult& result) {
  auto* error = std::get_if<CommandError>(&result);
  return error ? error->message : "(exit " + std::to_string(std::get<int>(result)) + ")";
}

// A scratch repository (holding .git) that is the current directory during each test. It is
// root-owned with mode 0755, so a child without privileges cannot write into it.
class InitTest : public ::testing::Test {
 protected:
  // The repository sits one level below a scratch directory. That lets
  // ConfigurationInAParentDirectoryApplies place a tovik.toml above the repository root.
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "tovik-init-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // Canonical form resolves any symlink in the temporary directory's path. The paths init prints
    // therefore compare equal to path().
    scratch_ = fs::canonical(pattern).string();
    // mkdtemp creates the directory with mode 0700. Opening it to 0755 lets the unprivileged child
    // in UnwritableRootFailsAndLeavesNothing traverse into the repository, though it still cannot
    // write there.
    ASSERT_EQ(::chmod(scratch_.c_str(), 0755), 0);
    root_ = scratch_ + "/repo";
    // The .git entry marks root_ as the repository root. Init climbs to it from a subdirectory, as
    // FromASubdirectoryTheFileGoesToTheRepositoryRoot shows.
    fs::create_directories(root_ + "/.git");
    ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
    // The working directory is process-wide, so it is saved here and restored in TearDown for the
    // tests that follow.
    saved_cwd_ = fs::current_path().string();
    ASSERT_EQ(::chdir(root_.c_str()), 0);
    // A fixed mask makes the created file's mode predictable: 0666 & ~022 gives the 0644 that
    // EmptyRepositoryGetsTheMinimalFile expects.
    saved_umask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(saved_umask_);
    // Leaves the scratch tree before deleting it, so the process does not sit in a removed
    // directory.
    EXPECT_EQ(::chdir(saved_cwd_.c_str()), 0);
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
  }

  std::string path(const std::string& rel) const { return root_ + "/" + rel; }
  // Creates any missing parent folders; the default text is a one-heading Markdown document.
  void write(const std::string& rel, const std::string& text = "# Text\n") const {
    fs::create_directories(fs::path(path(rel)).parent_path());
    std::ofstream(path(rel), std::ios::binary) << text;
  }
  // Creates an empty folder; some suggestions come from a folder's name alone.
  void mkdir(const std::string& rel) const { fs::create_directories(path(rel)); }

  // Entries of the repository root other than .git, sorted.
  std::vector<std::string> root_entries() const {
    // Used to prove that a run left no stray temporary file. `.git` is skipped because SetUp
    // always creates it.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_)) {
      std::string name = entry.path().filename().string();
      if (name != ".git") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Loads the workspace for root_ with no explicit configuration path. On failure the expectation
  // prints the loader's message.
  config::WorkspaceConfig workspace() const {
    auto loaded = config::load_workspace_config(root_, std::nullopt);
    EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error());
    return *loaded;
  }

  // Parent of the repository, removed whole in TearDown.
  std::string scratch_;
  std::string root_;
  std::string saved_cwd_;
  // Holds the mask that SetUp replaced; it is put back in TearDown.
  mode_t saved_umask_ = 022;
};

TEST_F(InitTest, EmptyRepositoryGetsTheMinimalFile) {
  InitRun run = run_init();
  ASSERT_EQ(error_of(run.result), "(exit 0)");
  EXPECT_EQ(
      run.out,
      "Created tovik.toml. Review the suggested exclusions and kind mappings, then run `tovik check`.\n");
  // Byte-for-byte equality also checks the trailing newline and the blank line before the comment.
  EXPECT_EQ(read_file(path("tovik.toml")), kEmptyText);
  struct stat st {};
  ASSERT_EQ(::stat(path("tovik.toml").c_str(), &st), 0);
  // mkstemp-style temporaries are 0600. Mode 0644 shows the result was created as an ordinary file
  // under the process umask.
  EXPECT_EQ(st.st_mode & 07777, 0644u) << "a new file of the user's, not a private temporary file";
  // A lone tovik.toml shows that any intermediate file was renamed or removed.
  EXPECT_EQ(root_entries(), std::vector<std::string>{"tovik.toml"}) << "no temporary file is left";
}

TEST_F(InitTest, RepositoryWithEveryKindOfSuggestion) {
  for (const char* dir : {".github/ISSUE_TEMPLATE", ".github/PULL_REQUEST_TEMPLATE", "node_modules", "vendor",
                          "docs/howto", "docs/reference", "docs/runbooks", "docs/adr", "docs/plans"}) {
    mkdir(dir);
  }
  mkdir("third_party");
  write(".github/DISCUSSION_TEMPLATE", "a file, not a directory");
  write("PULL_REQUEST_TEMPLATE.md");
  // Both case variants are excluded individually, each spelled as it appears on disk.
  write(".github/pull_request_template.md");
  write(".github/Pull_Request_Template.md");
  write("docs/CODE_OF_CONDUCT.md");
  write("README.md");
  write("changelog.md");  // exact case only: not suggested
  write("CONTRIBUTING.md");
  write("docs/contributing.md");
  write(".github/SECURITY.md");
  write("docs/Support.md");
  // Only the inner.md below it exists as a file. No SUPPORT.md howto entry appears in the expected
  // text.
  write("SUPPORT.md/inner.md");  // a directory of that name is not a file
  write("AGENTS.md");
  write("pkg/AGENTS.md");
  write("tools/SKILL.md");
  write(".github/copilot-instructions.md");

  InitRun run = run_init();
  ASSERT_EQ(error_of(run.result), "(exit 0)");
  EXPECT_EQ(read_file(path("tovik.toml")),
            "include = [\"**/*.md\", \"**/*.markdown\"]\n"
            "# Templates, dependencies, and adopted texts are not project documentation.\n"
            "exclude = [\n"
            "  \".github/ISSUE_TEMPLATE/**\",\n"
            "  \".github/PULL_REQUEST_TEMPLATE/**\",\n"
            "  \"node_modules/**\",\n"
            "  \"vendor/**\",\n"
            "  \"third_party/**\",\n"
            "  \"PULL_REQUEST_TEMPLATE.md\",\n"
            "  \".github/Pull_Request_Template.md\",\n"
            "  \".github/pull_request_template.md\",\n"
            "  \"docs/CODE_OF_CONDUCT.md\",\n"
            "]\n"
            "preview = false\n"
            "\n"
            "# Review these path mappings and declare other kinds in document frontmatter.\n"
            "\n[[kinds]]\npath = \"**/README.md\"\nkind = \"readme\"\n"
            "\n[[kinds]]\npath = \"docs/howto/**\"\nkind = \"howto\"\n"
            "\n[[kinds]]\npath = \"docs/reference/**\"\nkind = \"reference\"\n"
            "\n[[kinds]]\npath = \"docs/runbooks/**\"\nkind = \"runbook\"\n"
            "\n[[kinds]]\npath = \"docs/adr/**\"\nkind = \"adr\"\n"
            "\n[[kinds]]\npath = \"docs/plans/**\"\nkind = \"plan\"\n"
            "\n[[kinds]]\npath = \"CONTRIBUTING.md\"\nkind = \"howto\"\n"
            "\n[[kinds]]\npath = \"docs/contributing.md\"\nkind = \"howto\"\n"
            "\n[[kinds]]\npath = \".github/SECURITY.md\"\nkind = \"howto\"\n"
            "\n[[kinds]]\npath = \"docs/Support.md\"\nkind = \"howto\"\n"
            "\n[[kinds]]\npath = \"**/AGENTS.md\"\nkind = \"agents\"\n"
            "\n[[kinds]]\npath = \"**/SKILL.md\"\nkind = \"agents\"\n"
            "\n[[kinds]]\npath = \".github/copilot-instructions.md\"\nkind = \"agents\"\n");
  EXPECT_EQ(
      run.out,
      "Created tovik.toml. Review the suggested exclusions and kind mappings, then run `tovik check`.\n");

  // The file is a valid configuration of the repository it describes.
  auto loaded = config::load_config(path("tovik.toml"));
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  // 13 is the count of [[kinds]] tables in the expected text: readme, five docs folders, four
  // howto files and three agent entries.
  EXPECT_EQ(loaded->kinds.size(), 13u);
  // The exclusion matches the mixed-case name exactly as written in the list.
  EXPECT_TRUE(config::is_excluded(*loaded, path(".github/Pull_Request_Template.md")));
}

TEST_F(InitTest, AgentFilesCountOnlyWhenTheyWouldBeChecked) {
  write(".gitignore", "ignored/\n");
  write("ignored/AGENTS.md");                               // ignored by .gitignore
  write("sub/.tovik.toml", "exclude = [\"CLAUDE.md\"]\n");  // a nested configuration excludes it
  write("sub/CLAUDE.md");
  write("narrow/tovik.toml", "include = [\"docs/**/*.md\"]\n");  // ... or does not include it
  write("narrow/SKILL.md");
  write("docs/agents.md");  // names compare exactly
  write(".github/COPILOT-instructions.md");
  write("docs/.github/copilot-instructions.md");  // only the path at the root counts
  write(".git/AGENTS.md");                        // never walked

  // With none of the agent files reachable by a check, and no README or docs folders, there is
  // nothing at all to suggest.
  InitSuggestions suggestions = collect_init_suggestions(workspace());
  // The streamed message is evaluated only when the expectation fails, that is, when `kinds` is
  // non-empty, so front() is valid there.
  EXPECT_TRUE(suggestions.kinds.empty()) << suggestions.kinds.front().glob;

  write("narrow/deeper/CLAUDE.md");  // still outside the include of narrow/tovik.toml
  write("sub/docs/AGENTS.md");       // sub/.tovik.toml excludes only its own CLAUDE.md
  suggestions = collect_init_suggestions(workspace());
  ASSERT_EQ(suggestions.kinds.size(), 1u);
  EXPECT_EQ(suggestions.kinds[0].glob, "**/AGENTS.md");
}

// `files` and `dirs` are created under an empty tree. `sites` lists the expected detections in the
// order detect_sites returns them.
struct SiteCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;  // path, text
  std::vector<std::string> dirs;
  // Each expected site as "label | root | public".
  std::vector<std::string> sites;
};

TEST_F(InitTest, SiteGeneratorsAreDetected) {
  // In "leaving the workspace", '../repo' resolves from scratch_/sites to root_, which exists, so
  // the rejection comes from leaving the tree and not from a missing folder. In the last case the
  // order B, a, b is plain byte order after the root.
  const std::vector<SiteCase> cases = {
      {"mkdocs docs_dir with a comment",
       {{"mkdocs.yml", "site_name: x\ndocs_dir: site-docs  # note\n"}},
       {"site-docs"},
       {"MkDocs: mkdocs.yml | site-docs | "}},
      {"mkdocs quoted docs_dir, CRLF",
       {{"mkdocs.yml", "docs_dir: 'my docs'\r\nnav: []\r\n"}},
       {"my docs"},
       {"MkDocs: mkdocs.yml | my docs | "}},
      {"mkdocs.yaml defaults to docs",
       {{"mkdocs.yaml", "site_name: x\n"}},
       {"docs"},
       {"MkDocs: mkdocs.yaml | docs | "}},
      {"mkdocs directory missing", {{"mkdocs.yml", "site_name: x\n"}}, {}, {}},
      {"mdbook default src",
       {{"book.toml", "[book]\ntitle = \"t\"\n"}},
       {"src"},
       {"mdBook: book.toml | src | "}},
      {"mdbook without src directory", {{"book.toml", "[book]\n"}}, {}, {}},
      {"mdbook configured src",
       {{"guide/book.toml", "[book]\nsrc = \"pages\"\n"}},
       {"guide/pages"},
       {"mdBook: guide/book.toml | guide/pages | "}},
      {"mdbook src not a string",
       {{"book.toml", "[book]\nsrc = 3\n"}},
       {"src"},
       {"mdBook: book.toml | src | "}},
      {"mdbook malformed", {{"book.toml", "[book\n"}}, {"src"}, {"mdBook: book.toml | src | "}},
      {"docusaurus with static",
       {{"website/docusaurus.config.ts", "export default {};\n"}},
       {"website/static"},
       {"Docusaurus: website/docusaurus.config.ts | website | website/static"}},
      {"docusaurus without static",
       {{"website/docusaurus.config.js", ""}},
       {},
       {"Docusaurus: website/docusaurus.config.js | website | "}},
      {"vitepress before docusaurus",
       {{".vitepress/config.mts", "export default { title: 'x' }\n"}, {"docusaurus.config.js", ""}},
       {"public"},
       {"VitePress: .vitepress/config.mts | . | public"}},
      {"vitepress first extension wins",
       {{"docs/.vitepress/config.js", "export default { srcDir: './pages' }\n"},
        {"docs/.vitepress/config.ts", "export default { srcDir: 'other' }\n"}},
       {"docs/pages/public", "docs/other"},
       {"VitePress: docs/.vitepress/config.js | docs/pages | docs/pages/public"}},
      {"vitepress srcDir missing directory: no fallback",
       {{".vitepress/config.js", "export default { srcDir: `gone` }\n"}, {"docusaurus.config.js", ""}},
       {},
       {}},
      {"vitepress srcDir leaving the workspace",
       {{".vitepress/config.js", "export default { srcDir: '../repo' }\n"}},
       {},
       {}},
      {"vitepress absolute srcDir",
       {{".vitepress/config.js", "export default { srcDir: '/tmp' }\n"}},
       {},
       {}},
      {"skipped directories",
       {{".hidden/mkdocs.yml", ""},
        {"vendor/mkdocs.yml", ""},
        {"node_modules/book.toml", ""},
        {"target/book.toml", ""},
        {"third_party/mkdocs.yml", ""}},
       {".hidden/docs", "vendor/docs", "node_modules/src", "target/src", "third_party/docs"},
       {}},
      {"root first, then subdirectories by name",
       {{"mkdocs.yml", ""}, {"b/book.toml", ""}, {"B/book.toml", ""}, {"a/mkdocs.yml", "docs_dir: \"d\"\n"}},
       {"docs", "a/d", "b/src", "B/src"},
       {"MkDocs: mkdocs.yml | docs | ", "mdBook: B/book.toml | B/src | ", "MkDocs: a/mkdocs.yml | a/d | ",
        "mdBook: b/book.toml | b/src | "}},
  };
  // Each case rebuilds the sites folder from nothing, so files from an earlier case cannot be
  // detected in a later one.
  for (const SiteCase& c : cases) {
    std::string dir = scratch_ + "/sites";
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& [rel, text] : c.files) {
      fs::create_directories(fs::path(dir + "/" + rel).parent_path());
      std::ofstream(dir + "/" + rel, std::ios::binary) << text;
    }
    for (const auto& rel : c.dirs) fs::create_directories(dir + "/" + rel);
    std::vector<std::string> found;
    for (const auto& site : config::detect_sites(dir)) {
      // An absent public folder prints as empty text, which gives expected strings ending in "| ".
      found.push_back(site.label + " | " + site.root + " | " + site.public_dir.value_or(""));
    }
    EXPECT_EQ(found, c.sites) << c.name;
  }
}

TEST_F(InitTest, SiteEntriesAreWrittenAndNamedInTheMessage) {
  write("mkdocs.yml", "docs_dir: docs\n");
  mkdir("docs");
  // The srcDir holds glob metacharacters on purpose, to show how the written path glob escapes
  // them.
  write("web/.vitepress/config.js", "export default { srcDir: 'we[ir]d {x}*' }\n");
  mkdir("web/we[ir]d {x}*/public");
  write("web/we[ir]d {x}*/page.md");

  InitRun run = run_init();
  ASSERT_EQ(error_of(run.result), "(exit 0)");
  // The message names site entries only when at least one site was found; compare the message
  // without sites in EmptyRepositoryGetsTheMinimalFile.
  EXPECT_EQ(
      run.out,
      "Created tovik.toml. Review the suggested exclusions, kind mappings, and site entries, then run `tovik "
      "check`.\n");
  // In `path`, each of [ { } * is wrapped in a bracket class such as `[[]` or `[*]`. `root` and
  // `public` keep the literal folder name.
  EXPECT_EQ(
      read_file(path("tovik.toml")),
      std::string(kEmptyText) +
          "\n# Links in documents that a site generator renders resolve as site routes; review these "
          "entries.\n"
          "\n[[sites]] # MkDocs: mkdocs.yml\npath = \"docs/**\"\nroot = \"docs\"\ngenerator = \"mkdocs\"\n"
          "\n[[sites]] # VitePress: web/.vitepress/config.js\npath = \"web/we[[]ir]d [{]x[}][*]/**\"\n"
          "root = \"web/we[ir]d {x}*\"\npublic = \"web/we[ir]d {x}*/public\"\ngenerator = \"vitepress\"\n");

  // The site's path glob matches the files of its root and nothing else.
  auto loaded = config::load_config(path("tovik.toml"));
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  ASSERT_EQ(loaded->sites.size(), 2u);
  EXPECT_TRUE(loaded->sites[1].glob.matches("web/we[ir]d {x}*/page.md"));
  // Unescaped, `we[ir]d {x}*` would match `weid x` via the class [ir], the braces and an empty
  // star. The escaped glob must not.
  EXPECT_FALSE(loaded->sites[1].glob.matches("web/weid x/page.md"));
  EXPECT_EQ(loaded->sites[1].site.root, "web/we[ir]d {x}*");
}

TEST_F(InitTest, SiteRootIsDetectedAtTheRootItself) {
  write(".vitepress/config.js", "export default {}\n");
  InitRun run = run_init();
  ASSERT_EQ(error_of(run.result), "(exit 0)");
  // A site rooted at the repository root gets root "." and path glob "**".
  EXPECT_TRUE(read_file(path("tovik.toml"))
                  .ends_with("\n[[sites]] # VitePress: .vitepress/config.js\npath = \"**\"\nroot = \".\"\n"
                             "generator = \"vitepress\"\n"));
  EXPECT_TRUE(config::load_config(path("tovik.toml")).ok());
}

TEST_F(InitTest, DocusaurusDocsOutsideTheWebsiteGetTheirOwnEntry) {
  // With path '../docs' and routeBasePath '/', the website entry gains `docs` and `docs-base`. The
  // docs folder also gets a second entry that shares the website's public folder.
  write("website/docusaurus.config.ts",
        "presets: [['classic', {\n  docs: {\n    path: '../docs',\n    routeBasePath: '/',\n"
        "    sidebarPath: require.resolve('./sidebars.js'),\n  },\n}]]\n");
  mkdir("website/static");
  write("docs/intro.md");
  // Books, MkDocs and VitePress sites below the first level are found too, but not in ignored or
  // excluded trees.
  write("tests/books/basic/book.toml", "[book]\n");
  mkdir("tests/books/basic/src");
  write(".gitignore", "generated/\n");
  write("lib/generated/book.toml", "[book]\n");
  mkdir("lib/generated/src");
  write("lib/node_modules/pkg/mkdocs.yml", "");
  mkdir("lib/node_modules/pkg/docs");

  InitRun run = run_init();
  ASSERT_EQ(error_of(run.result), "(exit 0)");
  std::string text = read_file(path("tovik.toml"));
  EXPECT_TRUE(text.ends_with(
      "\n[[sites]] # Docusaurus: website/docusaurus.config.ts\npath = \"website/**\"\nroot = \"website\"\n"
      "public = \"website/static\"\ngenerator = \"docusaurus\"\ndocs = \"docs\"\ndocs-base = \"/\"\n"
      "\n[[sites]] # Docusaurus docs plugin: website/docusaurus.config.ts\npath = \"docs/**\"\nroot = "
      "\"docs\"\n"
      "public = \"website/static\"\ngenerator = \"docusaurus\"\n"
      "\n[[sites]] # mdBook: tests/books/basic/book.toml\npath = \"tests/books/basic/src/**\"\n"
      "root = \"tests/books/basic/src\"\ngenerator = \"mdbook\"\n"))
      << text;
  auto loaded = config::load_config(path("tovik.toml"));
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  // Three sites: the website, its docs plugin and tests/books/basic. The .gitignore'd
  // lib/generated book and the node_modules MkDocs site give none.
  EXPECT_EQ(loaded->sites.size(), 3u);
}

TEST_F(InitTest, DocusaurusDocsPluginSettings) {
  struct Case {
    const char* config;
    std::vector<std::string> dirs;
    std::vector<std::string> sites;  // label | root | base | docs | docs-base
  };
  // Docs fields appear only when the docs are not served at their folder's own name inside the
  // website. A routeBasePath of 'guides/' is reported as "/guides/".
  const std::vector<Case> cases = {
      // Default docs inside the website, served at their folder's name: the routes reach them.
      {"docs: { sidebarPath: 'x' }",
       {"website/docs"},
       {"Docusaurus: website/docusaurus.config.js | website |  |  | "}},
      {"docs: { path: 'docs', routeBasePath: 'docs' }",
       {"website/docs"},
       {"Docusaurus: website/docusaurus.config.js | website |  |  | "}},
      // Served at the site root instead: the website entry says so.
      {"docs: { routeBasePath: '/' }",
       {"website/docs"},
       {"Docusaurus: website/docusaurus.config.js | website |  | website/docs | /"}},
      {"docs: { path: '../guides', routeBasePath: 'guides/' }",
       {"guides"},
       {"Docusaurus: website/docusaurus.config.js | website |  | guides | /guides/",
        "Docusaurus docs plugin: website/docusaurus.config.js | guides | /guides/ |  | "}},
      // A docs folder that does not exist gives the plain entry.
      {"docs: { path: '../gone' }", {}, {"Docusaurus: website/docusaurus.config.js | website |  |  | "}},
  };
  for (const Case& c : cases) {
    std::string dir = scratch_ + "/docusaurus";
    fs::remove_all(dir);
    fs::create_directories(dir + "/website");
    std::ofstream(dir + "/website/docusaurus.config.js", std::ios::binary) << c.config;
    for (const auto& rel : c.dirs) fs::create_directories(dir + "/" + rel);
    std::vector<std::string> found;
    for (const auto& site : config::detect_sites(dir)) {
      EXPECT_EQ(site.generator, "docusaurus");
      found.push_back(site.label + " | " + site.root + " | " + site.base.value_or("") + " | " +
                      site.docs.value_or("") + " | " + site.docs_base.value_or(""));
    }
    EXPECT_EQ(found, c.sites) << c.config;
  }
}

TEST_F(InitTest, ExistingConfigurationIsNeverTouched) {
  struct Case {
    std::string file;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"tovik.toml", "preview = true\n"},
      {".tovik.toml", "preview = true\n"},
      {"pyproject.toml", "[project]\nname = \"x\"\n[tool.tovik]\npreview = true\n"},
  };
  for (const Case& c : cases) {
    // root_ is the current directory, so the process steps out to scratch_ before deleting and
    // rebuilding it for each case.
    ASSERT_EQ(::chdir(scratch_.c_str()), 0);
    fs::remove_all(root_);
    fs::create_directories(root_ + "/.git");
    ASSERT_EQ(::chdir(root_.c_str()), 0);
    write(c.file, c.text);
    InitRun run = run_init();
    // The message names the exact file found, so each of the three file forms counts as existing
    // configuration.
    EXPECT_EQ(error_of(run.result),
              "Configuration already exists at " + path(c.file) + "; edit that file instead.")
        << c.file;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(read_file(path(c.file)), c.text);
    // Besides leaving the file unchanged, init must create no sibling file.
    EXPECT_EQ(root_entries(), std::vector<std::string>{c.file}) << c.file;
  }
}

TEST_F(InitTest, SecondRunRefusesAndKeepsTheFirstFile) {
  write("README.md");
  ASSERT_EQ(error_of(run_init().result), "(exit 0)");
  std::string first = read_file(path("tovik.toml"));
  // A new file that would change the suggestions still does not make the second run write.
  write("CHANGELOG.md");
  InitRun again = run_init();
  EXPECT_EQ(error_of(again.result),
            "Configuration already exists at " + path("tovik.toml") + "; edit that file instead.");
  EXPECT_EQ(read_file(path("tovik.toml")), first);
}

TEST_F(InitTest, PyprojectWithoutToolTableIsNoConfiguration) {
  // A pyproject.toml without a [tool.tovik] table is not taken as configuration, so the minimal
  // file is written next to it.
  write("pyproject.toml", "[project]\nname = \"x\"\n");
  ASSERT_EQ(error_of(run_init().result), "(exit 0)");
  EXPECT_EQ(read_file(path("tovik.toml")), kEmptyText);
}

TEST_F(InitTest, BrokenConfigurationEndsTheCommandWithItsError) {
  // A value missing after `=` makes the file fail to load. Init reports the loader's error and
  // leaves the text as it was.
  write("tovik.toml", "preview = \n");
  std::string message = error_of(run_init().result);
  EXPECT_TRUE(message.starts_with("invalid configuration " + path("tovik.toml") + ": ")) << message;
  EXPECT_EQ(read_file(path("tovik.toml")), "preview = \n");

  fs::remove(path("tovik.toml"));
  // A folder holding the configuration's name fails with its own message instead of being treated
  // as absent.
  mkdir("tovik.toml");
  EXPECT_EQ(error_of(run_init().result), "invalid configuration " + path("tovik.toml") +
                                             ": expected a configuration file, found a directory");
}

TEST_F(InitTest, FromASubdirectoryTheFileGoesToTheRepositoryRoot) {
  mkdir("docs/guides");
  ASSERT_EQ(::chdir(path("docs").c_str()), 0);
  InitRun run = run_init();
  ASSERT_EQ(error_of(run.result), "(exit 0)");
  // Run from a subdirectory, the message gives the full path of the file; at the root it says only
  // tovik.toml.
  EXPECT_EQ(run.out, "Created " + path("tovik.toml") +
                         ". Review the suggested exclusions and kind mappings, then run `tovik check`.\n");
  EXPECT_TRUE(
      read_file(path("tovik.toml")).ends_with("\n[[kinds]]\npath = \"docs/guides/**\"\nkind = \"howto\"\n"));
  EXPECT_FALSE(fs::exists(path("docs/tovik.toml")));
}

TEST_F(InitTest, ConfigurationInAParentDirectoryApplies) {
  // The file sits above the folder holding .git, yet it still counts as existing configuration.
  std::ofstream(scratch_ + "/tovik.toml") << "preview = false\n";
  EXPECT_EQ(error_of(run_init().result),
            "Configuration already exists at " + scratch_ + "/tovik.toml; edit that file instead.");
  EXPECT_TRUE(root_entries().empty());
}

TEST_F(InitTest, EntryTakingTheNameIsNeverReplaced) {
  // A dangling link is no configuration, but the name is taken: the rename must not replace it.
  ASSERT_EQ(::symlink("elsewhere.toml", path("tovik.toml").c_str()), 0);
  InitRun run = run_init();
  EXPECT_EQ(error_of(run.result), "Cannot create " + path("tovik.toml") +
                                      ": File exists; preserve or edit the existing configuration.");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(fs::read_symlink(path("tovik.toml")), "elsewhere.toml");
  // Only the link remains, so whatever init wrote before failing was removed.
  EXPECT_EQ(root_entries(), std::vector<std::string>{"tovik.toml"}) << "the temporary file is removed";
}

TEST_F(InitTest, UnwritableRootFailsAndLeavesNothing) {
  // Root may write anywhere, so an unprivileged child runs the command in the root-owned 0755
  // repository and reports the message through a pipe.
  int pipe_fds[2];
  // The child reports its message through this pipe, since its stdout is sent to /dev/null.
  ASSERT_EQ(::pipe(pipe_fds), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(pipe_fds[0]);
    // Exit codes 100 and 101 mark a failed privilege drop or a short pipe write. Either fails the
    // exit-status assertion below.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
    InitRun run = run_init("/dev/null");
    std::string message = error_of(run.result);
    ssize_t written = ::write(pipe_fds[1], message.data(), message.size());
    ::_exit(written == static_cast<ssize_t>(message.size()) ? 0 : 101);
  }
  ::close(pipe_fds[1]);
  std::string message;
  char buffer[1024];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0)
    message.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(message, "Cannot create " + path("tovik.toml") +
                         ": Permission denied; preserve or edit the existing configuration.");
  // Nothing may be left behind in the repository when creation is refused.
  EXPECT_TRUE(root_entries().empty());
}

TEST_F(InitTest, UnwritableOutputTakesTheNewFileBack) {
  // Writes to /dev/full fail with ENOSPC. Init reports that failure and removes the tovik.toml it
  // had created, as the empty root shows.
  InitRun run = run_init("/dev/full");
  EXPECT_EQ(error_of(run.result), "Cannot write output: No space left on device");
  EXPECT_TRUE(root_entries().empty());
}

}  // namespace
}  // namespace tovik::commands

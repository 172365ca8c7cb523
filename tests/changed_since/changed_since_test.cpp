// `tovik check --changed-since` in temporary Git repositories built by each test, run through the
// real binary: which documents a change selects, which findings of unchanged documents it adds,
// and how Git errors reach the user.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Absolute path of the tovik binary under test, set in main before any test runs.
std::string g_binary;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

void write_text(const fs::path& path, const std::string& text) {
  // The parent directories are created first, so nested paths such as scratch/draft.md can be
  // written directly.
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
}

struct Outcome {
  std::string out;
  std::string err;
  int exit_code = -1;
};

// Runs `argv` (argv[0] found on PATH unless it holds a "/") in `cwd`; `path_env` replaces PATH when
// given.
Outcome run_in(const fs::path& cwd, const std::vector<std::string>& argv, const char* path_env = nullptr) {
  // Each run gets its own scratch directory for the child's stdout and stderr files, which the
  // parent reads only after waitpid returns.
  char pattern[] = "/tmp/tovik-changed-run-XXXXXX";
  fs::path scratch = ::mkdtemp(pattern);
  fs::path out_path = scratch / "out", err_path = scratch / "err";
  pid_t pid = fork();
  if (pid == 0) {
    // Stdin comes from /dev/null, so a child that reads input gets end of file instead of waiting.
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // A failed chdir or exec exits with 127, which callers see as an ordinary exit code.
    if (chdir(cwd.c_str()) != 0) _exit(127);
    // PATH is changed only in the child and before execvp, so it also decides where argv[0] is
    // looked up.
    if (path_env) setenv("PATH", path_env, 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Outcome r;
  // A child killed by a signal is reported as 128 plus the signal number, as shells do; SIGKILL
  // (9) gives 137.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = read_text(out_path);
  r.err = read_text(err_path);
  fs::remove_all(scratch);
  return r;
}

// A clean document of kind howto, with `body` after its title.
std::string page(const std::string& title, const std::string& body = "") {
  return "---\nkind: howto\n---\n# " + title + "\n\n" + body;
}

class Repo : public ::testing::Test {
 protected:
  // The repository lives in tmp_/repo, so tests can put siblings such as plain and clone beside it
  // under tmp_, and TearDown removes them all.
  void SetUp() override {
    char pattern[] = "/tmp/tovik-changed-XXXXXX";
    tmp_ = ::mkdtemp(pattern);
    root_ = tmp_ / "repo";
    fs::create_directories(root_);
    // The branch is named main explicitly, because later tests refer to main by name.
    git({"init", "-q", "-b", "main"});
  }
  void TearDown() override { fs::remove_all(tmp_); }

  void git(const std::vector<std::string>& args) { git_in(root_, args); }
  void git_in(const fs::path& dir, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"git"};
    argv.insert(argv.end(), args.begin(), args.end());
    Outcome r = run_in(dir, argv);
    // ASSERT_EQ in this void helper ends only the helper, not the calling test.
    ASSERT_EQ(r.exit_code, 0) << "git failed: " << r.err;
  }
  void write(const std::string& rel, const std::string& text) { write_text(root_ / rel, text); }
  void commit(const std::string& message = "change") {
    // add -A also stages deletions, and --allow-empty lets a commit succeed when nothing changed.
    git({"add", "-A"});
    git({"commit", "-q", "--allow-empty", "-m", message});
  }
  Outcome tovik(const std::vector<std::string>& args, const fs::path& cwd = {}) {
    std::vector<std::string> argv{g_binary};
    argv.insert(argv.end(), args.begin(), args.end());
    // Without a cwd, tovik runs at the repository root.
    return run_in(cwd.empty() ? root_ : cwd, argv);
  }
  Outcome concise(const std::vector<std::string>& extra) {
    std::vector<std::string> args{"check", "--output-format", "concise", "--no-cache"};
    args.insert(args.end(), extra.begin(), extra.end());
    return tovik(args);
  }

  fs::path tmp_;
  fs::path root_;
};

// The lines of concise output that name a finding, without their suggestions and the summary.
std::vector<std::string> findings(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    // Skips lines without ": " and the summary line starting with "Found ", and cuts each finding
    // before " Suggestion: ".
    if (line.find(": ") == std::string::npos || line.rfind("Found ", 0) == 0) continue;
    lines.push_back(line.substr(0, line.find(" Suggestion: ")));
  }
  return lines;
}

// old.md keeps its broken link but is unchanged since base, so its finding must stay out;
// notes.txt is not Markdown. Each of the other four pages reaches its change by a different route:
// committed, staged, unstaged and untracked.
TEST_F(Repo, ChecksOnlyChangedStagedUnstagedAndUntrackedPages) {
  write("old.md", page("Old", "[gone](missing-old.md)\n"));
  write("staged.md", page("Staged"));
  write("unstaged.md", page("Unstaged"));
  write("same.md", page("Same"));
  commit("base");
  git({"tag", "base"});
  write("committed.md", page("Committed", "[x](missing-1.md)\n"));
  commit();
  write("staged.md", page("Staged", "[x](missing-2.md)\n"));
  git({"add", "staged.md"});
  write("unstaged.md", page("Unstaged", "[x](missing-3.md)\n"));
  write("untracked.md", page("Untracked", "[x](missing-4.md)\n"));
  write("notes.txt", "not Markdown\n");

  Outcome r = concise({"--changed-since", "base"});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(findings(r.out),
            (std::vector<std::string>{
                "committed.md:6:1: LNK001 Local link target missing-1.md does not exist in the workspace.",
                "staged.md:6:1: LNK001 Local link target missing-2.md does not exist in the workspace.",
                "unstaged.md:6:1: LNK001 Local link target missing-3.md does not exist in the workspace.",
                "untracked.md:6:1: LNK001 Local link target missing-4.md does not exist in the workspace."}))
      << r.out;

  // The same selection as naming the files on the command line.
  Outcome named = concise({"committed.md", "staged.md", "unstaged.md", "untracked.md"});
  // The output matches that of naming the four changed pages as arguments.
  EXPECT_EQ(named.out, r.out);

  // --exit-zero and every output format combine with it.
  Outcome zero = concise({"--changed-since", "base", "--exit-zero"});
  EXPECT_EQ(zero.exit_code, 0);
  Outcome github = tovik({"check", "--changed-since", "base", "--output-format", "github"});
  EXPECT_NE(github.out.find("::error file=untracked.md,line=6"), std::string::npos) << github.out;
  // The github format also leaves out the unchanged old.md.
  EXPECT_EQ(github.out.find("old.md"), std::string::npos);
  Outcome json = tovik({"check", "--changed-since", "base", "--output-format", "json"});
  EXPECT_NE(json.out.find("\"filename\": \"staged.md\""), std::string::npos) << json.out;
}

// The only new page is under an ignored directory, so no Markdown counts as changed: exit 0, "No
// diagnostics." on stdout and the explanation on stderr.
TEST_F(Repo, IgnoredUntrackedPageAndNothingChanged) {
  write(".gitignore", "scratch/\n");
  write("a.md", page("A", "[x](missing.md)\n"));
  commit("base");
  write("scratch/draft.md", page("Draft", "[x](missing.md)\n"));

  Outcome r = tovik({"check", "--changed-since", "HEAD"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "No diagnostics.\n");
  EXPECT_EQ(r.err, "tovik: No Markdown files changed since \"HEAD\"; nothing to check.\n");
}

TEST_F(Repo, ReportsLinksOfUnchangedPagesToDeletedTargets) {
  write("index.md",
        page("Index", "[guide](guide.md) and [picture](img/shot.png)\n\n[old](never-there.md)\n"));
  write("other.md", page("Other", "[index](index.md)\n\n[old](never-there.md)\n"));
  write("guide.md", page("Guide"));
  write("img/shot.png", "png");
  commit("base");
  git({"rm", "-q", "guide.md"});
  fs::remove(root_ / "img/shot.png");  // deleted in the work tree only

  // The image link's column 23 follows from "[guide](guide.md)" (17 characters) plus " and " (5),
  // which is 22 characters before it.
  Outcome r = concise({"--changed-since", "HEAD"});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  // The finding that was there before the change (never-there.md) stays out, and so does other.md.
  EXPECT_EQ(findings(r.out),
            (std::vector<std::string>{
                "index.md:6:1: LNK001 Local link target guide.md does not exist in the workspace.",
                "index.md:6:23: LNK001 Local link target img/shot.png does not exist in the workspace."}))
      << r.out;
}

TEST_F(Repo, RenamedPageIsCheckedAndLinksToItsOldPathReported) {
  write("a.md", page("A", "[setup](docs/setup.md)\n"));
  write("docs/setup.md", page("Setup", "Step one.\n"));
  commit("base");
  git({"mv", "docs/setup.md", "docs/install.md"});
  write("docs/install.md", page("Install", "Step one.\n\n[x](missing.md)\n"));

  Outcome r = concise({"--changed-since", "HEAD"});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(findings(r.out),
            (std::vector<std::string>{
                "a.md:6:1: LNK001 Local link target docs/setup.md does not exist in the workspace.",
                "docs/install.md:8:1: LNK001 Local link target missing.md does not exist in the workspace."}))
      << r.out;
}

TEST_F(Repo, ReportsLinksOfUnchangedPagesToRemovedAnchors) {
  write("a.md", page("A", "[setup](b.md#setup)\n"));
  write("b.md", page("B", "## Setup\n\nText.\n"));
  write("c.md", page("C", "[stale](d.md#nowhere)\n"));
  write("d.md", page("D"));
  commit("base");
  write("b.md", page("B", "## Installation\n\nText.\n"));

  // LNK002 is reported here only with --preview and --select LNK; c.md's anchor into the unchanged
  // d.md was already dangling and is left out.
  Outcome r = concise({"--changed-since", "HEAD", "--preview", "--select", "LNK"});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(findings(r.out),
            (std::vector<std::string>{"a.md:6:1: LNK002 Anchor setup does not exist in b.md."}))
      << r.out;
}

// feature forks from main after base and main then gains main-only.md; HEAD is detached at
// feature, so main has to be named as the revision.
TEST_F(Repo, MergeBaseComparesWithTheForkPointAndWorksDetached) {
  write("a.md", page("A"));
  commit("base");
  git({"checkout", "-q", "-b", "feature"});
  write("feature.md", page("Feature", "[x](missing.md)\n"));
  commit("feature");
  git({"checkout", "-q", "main"});
  write("main-only.md", page("Main", "[x](missing.md)\n"));
  commit("main moves on");
  git({"checkout", "-q", "--detach", "feature"});

  Outcome fork_point = concise({"--changed-since", "main", "--merge-base"});
  EXPECT_EQ(fork_point.exit_code, 1) << fork_point.err;
  EXPECT_EQ(findings(fork_point.out),
            (std::vector<std::string>{
                "feature.md:6:1: LNK001 Local link target missing.md does not exist in the workspace."}))
      << fork_point.out;

  // Without --merge-base main's own page counts as removed by the change: nothing links to it.
  Outcome direct = concise({"--changed-since", "main"});
  // Compared directly with main, main-only.md counts as deleted, but no page links to it, so the
  // findings are the same.
  EXPECT_EQ(findings(direct.out), findings(fork_point.out));
}

TEST_F(Repo, FileNamesFromGitAreTakenLiterally) {
  write("a.md", page("A"));
  commit("base");
  // The names include a leading dash, a space, a newline, a lone 0xE9 byte that is not valid
  // UTF-8, and shell command syntax.
  const std::vector<std::string> names{"-dash.md", "with space.md", "new\nline.md", "caf\xe9.md",
                                       "$(touch pwned).md"};
  for (const auto& name : names) write(name, page("Odd", "[x](missing.md)\n"));

  Outcome r = tovik({"check", "--changed-since", "HEAD", "--output-format", "json", "--no-cache"});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  // JSON escapes the newline as \n and shows the invalid byte as U+FFFD (bytes EF BF BD); no file
  // named pwned may appear.
  for (const char* shown : {"\"-dash.md\"", "\"with space.md\"", "\"new\\nline.md\"",
                            "\"caf\xef\xbf\xbd.md\"", "\"$(touch pwned).md\""}) {
    EXPECT_NE(r.out.find(std::string("\"filename\": ") + shown), std::string::npos) << shown << "\n" << r.out;
  }
  EXPECT_FALSE(fs::exists(root_ / "pwned"));
}

TEST_F(Repo, FixWritesOnlyChangedPages) {
  const std::string unused = page("P", "<!-- tovik: allow LNK001 -- kept on purpose -->\nText.\n");
  write("unchanged.md", unused);
  write("linker.md", unused + "\n[gone](gone.md)\n");
  write("gone.md", page("Gone"));
  commit("base");
  write("changed.md", unused);
  fs::remove(root_ / "gone.md");

  Outcome r = concise({"--changed-since", "HEAD", "--fix"});
  // With --fix, only changed.md may be rewritten; unchanged.md and linker.md keep their bytes even
  // though linker.md still gets a finding.
  EXPECT_EQ(read_text(root_ / "unchanged.md"), unused);
  EXPECT_EQ(read_text(root_ / "linker.md"), unused + "\n[gone](gone.md)\n");
  EXPECT_NE(read_text(root_ / "changed.md"), unused) << r.out << r.err;
  EXPECT_EQ(findings(r.out),
            (std::vector<std::string>{
                "linker.md:9:1: LNK001 Local link target gone.md does not exist in the workspace."}))
      << r.out;
}

TEST_F(Repo, RevisionsNeverReachAShellOrAnOptionParser) {
  write("a.md", page("A"));
  commit("base");
  // Each string is passed as one argument in the --changed-since=REF form and must be refused as
  // an unknown revision, with exit 2, empty stdout and no pwned file.
  for (const std::string ref : {"--output=pwned", "-p", "$(touch pwned)", "HEAD;touch pwned", "nope"}) {
    Outcome r = tovik({"check", "--changed-since=" + ref});
    EXPECT_EQ(r.exit_code, 2) << ref;
    EXPECT_NE(r.err.find("is unknown to Git; name an existing branch, tag or commit, or fetch it first."),
              std::string::npos)
        << ref << ": " << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists(root_ / "pwned"));
}

TEST_F(Repo, ErrorsExitWithTwo) {
  // a.md is written but not committed, so the repository has no commits for the first two cases.
  write("a.md", page("A"));
  struct Case {
    std::string name;
    std::vector<std::string> args;
    fs::path cwd;
    const char* path_env;
    std::string err;
  };
  // plain is a sibling directory of repo under tmp_, used as the outside case.
  fs::path outside = tmp_ / "plain";
  fs::create_directories(outside);
  write_text(outside / "a.md", page("A"));
  const std::vector<Case> cases{
      {"no commits yet",
       {"check", "--changed-since", "HEAD"},
       root_,
       nullptr,
       "tovik: Cannot compare with \"HEAD\": the repository has no commits yet; commit first or check "
       "without "
       "--changed-since.\n"},
      {"no commits, merge base",
       {"check", "--changed-since", "main", "--merge-base"},
       root_,
       nullptr,
       "tovik: Cannot compare with \"main\": the repository has no commits yet; commit first or check "
       "without "
       "--changed-since.\n"},
      {"outside a work tree",
       {"check", "--changed-since", "HEAD"},
       outside,
       nullptr,
       "tovik: --changed-since needs a Git work tree, and " + outside.string() +
           " is not inside one; run tovik from a clone of the repository.\n"},
      {"git missing",
       {"check", "--changed-since", "HEAD"},
       root_,
       "/nonexistent",
       "tovik: --changed-since needs the git program, which was not found; install Git or add it to PATH.\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{g_binary};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // PATH=/nonexistent hides git from tovik; tovik itself is still found because g_binary is
    // absolute.
    Outcome r = run_in(c.cwd, argv, c.path_env);
    EXPECT_EQ(r.exit_code, 2) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
  }
}

TEST_F(Repo, UsageErrors) {
  write("a.md", page("A"));
  commit("base");
  // The cases are --changed-since combined with file arguments, --merge-base without
  // --changed-since, and --changed-since with --stdin-filename; each ends in a distinct argument,
  // which labels a failure.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"check", "--changed-since", "HEAD", "a.md"},
           {"check", "--merge-base"},
           {"check", "--changed-since", "HEAD", "--stdin-filename", "a.md"}}) {
    Outcome r = tovik(args);
    EXPECT_EQ(r.exit_code, 2) << args.back();
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(r.err.empty());
  }
}

TEST_F(Repo, ShallowCloneWithoutTheBaseSaysToFetchMore) {
  write("a.md", page("A"));
  commit("one");
  write("b.md", page("B"));
  commit("two");
  fs::path clone = tmp_ / "clone";
  git_in(tmp_, {"clone", "-q", "--depth", "1", "file://" + root_.string(), clone.string()});

  Outcome r = run_in(clone, {g_binary, "check", "--changed-since", "HEAD~1"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(
      r.err,
      "tovik: Revision \"HEAD~1\" is not in this shallow clone; fetch more history (for example `git fetch "
      "--unshallow`, or `fetch-depth: 0` for actions/checkout) and run again.\n");
}

// Running from site, whose tovik.toml makes it the workspace, must report site/a.md as a.md and
// ignore the change to top.md above it.
TEST_F(Repo, WorkspaceBelowTheRepositoryTopSeesOnlyItsOwnFiles) {
  write("site/tovik.toml", "");
  write("site/a.md", page("A"));
  write("top.md", page("Top"));
  commit("base");
  write("site/a.md", page("A", "[x](missing.md)\n"));
  write("top.md", page("Top", "[x](missing.md)\n"));

  Outcome r = tovik({"check", "--changed-since", "HEAD", "--output-format", "concise"}, root_ / "site");
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(findings(r.out),
            (std::vector<std::string>{
                "a.md:6:1: LNK001 Local link target missing.md does not exist in the workspace."}))
      << r.out;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // InitGoogleTest has already removed its own flags, so only the binary path may remain.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s TOVIK_BINARY\n", argv[0]);
    return 2;
  }
  // The path is made absolute because run_in changes directory before exec.
  g_binary = fs::absolute(argv[1]).string();
  // Git in the tests reads no configuration of the machine or the user.
  setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
  // Author and committer identities are set so commits work without any Git configuration.
  setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
  setenv("GIT_AUTHOR_NAME", "Test", 1);
  setenv("GIT_AUTHOR_EMAIL", "test@example.invalid", 1);
  setenv("GIT_COMMITTER_NAME", "Test", 1);
  setenv("GIT_COMMITTER_EMAIL", "test@example.invalid", 1);
  // The overwrite flag is 0, so ASAN_OPTIONS set by the caller are kept; otherwise leak detection
  // is turned off in the children.
  setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
  return RUN_ALL_TESTS();
}

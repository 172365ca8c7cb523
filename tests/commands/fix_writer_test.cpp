#include "commands/fix_writer.hpp"

#include <dirent.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace tovik::commands {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNotWritable = "Cannot apply fixes to a symlink, non-file, or read-only file.";
constexpr const char* kSourceChanged = "Source changed before the fix could be written; rerun the check.";

constexpr const char* kSource = "# Title\n\nSee <!-- tovik: allow LNK001, SUP001 -- reason --> here.\n";
constexpr const char* kFixed = "# Title\n\nSee <!-- tovik: allow SUP001 -- reason --> here.\n";

// A fresh directory per test, traversable by every user (the unwritable-directory test runs a
// child without privileges inside it), removed at the end.
class FixWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "tovik-fix-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = fs::canonical(pattern).string();
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  }
  void TearDown() override {
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(dir_, ignored)) {
      if (!entry.is_symlink())
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }

  std::string path(const std::string& rel) const { return dir_ + "/" + rel; }

  void write(const std::string& rel, const std::string& text) const {
    std::ofstream out(path(rel), std::ios::binary | std::ios::trunc);
    out << text;
  }

  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  static unsigned mode_of(const std::string& file) {
    struct stat st {};
    EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
    return st.st_mode & 07777;
  }

  // Every entry of a directory, sorted, without "." and "..".
  static std::vector<std::string> entries(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // An input named `display` for the file `rel` whose source is `text`.
  CheckInput input(const std::string& display, const std::string& rel, const std::string& text) const {
    CheckInput in;
    in.display_path = display;
    in.file_path = path(rel);
    in.source = text;
    in.enabled_rule_count = 5;
    in.selected = true;
    return in;
  }

  // A SUP002 finding on `text`'s suppression comment whose fix replaces the codes with "SUP001".
  static diagnostics::Diagnostic unused_code(
      const std::string& display, const std::string& text,
      diagnostics::Applicability applicability = diagnostics::Applicability::safe) {
    std::size_t comment = text.find("<!--");
    std::size_t comment_end = text.find("-->") + 3;
    std::size_t codes = text.find("LNK001, SUP001");
    auto d = diagnostics::make_diagnostic("SUP002", "Suppression code \"LNK001\" is unused.", display, text,
                                          {comment, comment_end}, "Remove the unused code.");
    d.unused_code = "LNK001";
    d.fix = diagnostics::Fix{
        "Remove unused suppression codes.",
        applicability,
        {diagnostics::Edit{{codes, codes + std::string("LNK001, SUP001").size()}, "SUP001"}}};
    return d;
  }

  // A report of one fixable file `doc.md` on disk.
  CheckReport one_file_report() {
    write("doc.md", kSource);
    CheckReport report;
    report.workspace_root = dir_;
    report.inputs.push_back(input("doc.md", "doc.md", kSource));
    report.diagnostics.push_back(unused_code("doc.md", kSource));
    return report;
  }

  std::string dir_;
};

TEST_F(FixWriterTest, WritesTheFixedText) {
  auto report = one_file_report();
  std::vector<std::string> reread;
  auto result = apply_fixes(report, [&](const std::string& p) { reread.push_back(p); });
  EXPECT_EQ(result.written, 1u);
  EXPECT_TRUE(result.reasons.empty());
  EXPECT_EQ(read(path("doc.md")), kFixed);
  EXPECT_EQ(reread, std::vector<std::string>{path("doc.md")});
  EXPECT_EQ(entries(dir_), std::vector<std::string>{"doc.md"});
}

TEST_F(FixWriterTest, KeepsMode0640) {
  auto report = one_file_report();
  ASSERT_EQ(::chmod(path("doc.md").c_str(), 0640), 0);
  auto result = apply_fixes(report);
  EXPECT_EQ(result.written, 1u);
  EXPECT_TRUE(result.reasons.empty());
  EXPECT_EQ(read(path("doc.md")), kFixed);
  EXPECT_EQ(mode_of(path("doc.md")), 0640u);
}

// Root fixing another user's file must not hand the file to root.
TEST_F(FixWriterTest, KeepsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
  auto report = one_file_report();
  ASSERT_EQ(::chown(path("doc.md").c_str(), 1234, 5678), 0);
  auto result = apply_fixes(report);
  EXPECT_EQ(result.written, 1u);
  EXPECT_TRUE(result.reasons.empty());
  EXPECT_EQ(read(path("doc.md")), kFixed);
  struct stat st {};
  ASSERT_EQ(::lstat(path("doc.md").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 5678u);
}

TEST_F(FixWriterTest, DropsSetIdBitsButKeepsPermissionBits) {
  auto report = one_file_report();
  ASSERT_EQ(::chmod(path("doc.md").c_str(), 06754), 0);
  auto result = apply_fixes(report);
  EXPECT_EQ(result.written, 1u);
  EXPECT_EQ(mode_of(path("doc.md")), 0754u);
}

TEST_F(FixWriterTest, RefusesASymbolicLinkAndLeavesLinkAndTarget) {
  write("target.md", kSource);
  ASSERT_EQ(::symlink("target.md", path("link.md").c_str()), 0);
  CheckReport report;
  report.inputs.push_back(input("link.md", "link.md", kSource));
  report.diagnostics.push_back(unused_code("link.md", kSource));
  bool reread = false;
  auto result = apply_fixes(report, [&](const std::string&) { reread = true; });
  EXPECT_EQ(result.written, 0u);
  EXPECT_EQ(result.reasons, (std::vector<IncompleteReason>{{"link.md", kNotWritable}}));
  EXPECT_FALSE(reread);
  EXPECT_TRUE(fs::is_symlink(path("link.md")));
  EXPECT_EQ(fs::read_symlink(path("link.md")).string(), "target.md");
  EXPECT_EQ(read(path("target.md")), kSource);
  EXPECT_EQ(entries(dir_), (std::vector<std::string>{"link.md", "target.md"}));
}

TEST_F(FixWriterTest, RefusesAReadOnlyFile) {
  auto report = one_file_report();
  ASSERT_EQ(::chmod(path("doc.md").c_str(), 0444), 0);
  auto result = apply_fixes(report);
  EXPECT_EQ(result.written, 0u);
  EXPECT_EQ(result.reasons, (std::vector<IncompleteReason>{{"doc.md", kNotWritable}}));
  EXPECT_EQ(read(path("doc.md")), kSource);
  EXPECT_EQ(mode_of(path("doc.md")), 0444u);
  EXPECT_EQ(entries(dir_), std::vector<std::string>{"doc.md"});
}

TEST_F(FixWriterTest, RefusesADirectory) {
  ASSERT_EQ(::mkdir(path("dir.md").c_str(), 0755), 0);
  CheckReport report;
  report.inputs.push_back(input("dir.md", "dir.md", kSource));
  report.diagnostics.push_back(unused_code("dir.md", kSource));
  auto result = apply_fixes(report);
  EXPECT_EQ(result.written, 0u);
  EXPECT_EQ(result.reasons, (std::vector<IncompleteReason>{{"dir.md", kNotWritable}}));
}

TEST_F(FixWriterTest, MissingFileGivesTheSystemError) {
  CheckReport report;
  report.inputs.push_back(input("gone.md", "gone.md", kSource));
  report.diagnostics.push_back(unused_code("gone.md", kSource));
  auto result = apply_fixes(report);
  EXPECT_EQ(result.written, 0u);
  EXPECT_EQ(result.reasons, (std::vector<IncompleteReason>{{"gone.md", "No such file or directory"}}));
  EXPECT_TRUE(entries(dir_).empty());
}

TEST_F(FixWriterTest, AReadOnlyFileDoesNotStopTheNext) {
  write("a.md", kSource);
  write("b.md", kSource);
  ASSERT_EQ(::chmod(path("a.md").c_str(), 0444), 0);
  CheckReport report;
  report.inputs.push_back(input("a.md", "a.md", kSource));
  report.inputs.push_back(input("b.md", "b.md", kSource));
  // Diagnostics in report order (by file); each file's own are picked out for it.
  report.diagnostics.push_back(unused_code("a.md", kSource));
  report.diagnostics.push_back(unused_code("b.md", kSource));
  auto result = apply_fixes(report);
  EXPECT_EQ(result.written, 1u);
  EXPECT_EQ(result.reasons, (std::vector<IncompleteReason>{{"a.md", kNotWritable}}));
  EXPECT_EQ(read(path("a.md")), kSource);
  EXPECT_EQ(read(path("b.md")), kFixed);
  EXPECT_EQ(entries(dir_), (std::vector<std::string>{"a.md", "b.md"}));
}

TEST_F(FixWriterTest, AFileChangedBeforeTheWriteKeepsTheOtherProgramsText) {
  auto report = one_file_report();
  const std::string other = "# Title\n\nRewritten by an editor.\n";
  std::vector<std::string> temporaries_during;
  auto result = apply_fixes(report, [&](const std::string& p) {
    // The temporary file exists now, with the fixed text, named ".{random}.tmp".
    for (const auto& name : entries(dir_)) {
      if (name != "doc.md") temporaries_during.push_back(name);
    }
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << other;
  });
  EXPECT_EQ(result.written, 0u);
  EXPECT_EQ(result.reasons, (std::vector<IncompleteReason>{{"doc.md", kSourceChanged}}));
  EXPECT_EQ(read(path("doc.md")), other);
  ASSERT_EQ(temporaries_during.size(), 1u);
  const std::string& temporary = temporaries_during[0];
  EXPECT_EQ(temporary.front(), '.');
  EXPECT_GT(temporary.size(), std::string(".tmp").size() + 1);
  EXPECT_EQ(temporary.substr(temporary.size() - 4), ".tmp");
  EXPECT_EQ(entries(dir_), std::vector<std::string>{"doc.md"});
}

TEST_F(FixWriterTest, AFileReplacedByALinkBeforeTheWriteIsNotFollowed) {
  auto report = one_file_report();
  write("elsewhere.md", kSource);
  auto result = apply_fixes(report, [&](const std::string& p) {
    ASSERT_EQ(::unlink(p.c_str()), 0);
    ASSERT_EQ(::symlink("elsewhere.md", p.c_str()), 0);
  });
  EXPECT_EQ(result.written, 0u);
  ASSERT_EQ(result.reasons.size(), 1u);
  EXPECT_EQ(result.reasons[0].path, "doc.md");
  EXPECT_EQ(result.reasons[0].message, "Too many levels of symbolic links");
  EXPECT_TRUE(fs::is_symlink(path("doc.md")));
  EXPECT_EQ(read(path("elsewhere.md")), kSource);
  EXPECT_EQ(entries(dir_), (std::vector<std::string>{"doc.md", "elsewhere.md"}));
}

// The directory holding the file cannot be written by the user running the fix. Permission bits
// do not stop root, so as root the call runs in a child that gives up its privileges first and
// reports the result through a pipe.
TEST_F(FixWriterTest, AnUnwritableDirectoryGivesTheSystemErrorAndLeavesNothing) {
  ASSERT_EQ(::mkdir(path("docs").c_str(), 0755), 0);
  auto report = one_file_report();
  write("docs/doc.md", kSource);
  ASSERT_EQ(::chmod(path("docs/doc.md").c_str(), 0644), 0);
  ASSERT_TRUE(fs::remove(path("doc.md")));
  report.inputs[0].file_path = path("docs/doc.md");

  FixWriteResult result;
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(path("docs").c_str(), 0555), 0);
    result = apply_fixes(report);
    ASSERT_EQ(::chmod(path("docs").c_str(), 0755), 0);
  } else {
    // docs: root-owned 0755; the file inside: root-owned 0644 (it has a write bit, so only the
    // temporary file's creation can fail).
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipe_fds[0]);
      constexpr uid_t nobody = 65534;
      if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
          ::setresuid(nobody, nobody, nobody) != 0) {
        ::_exit(3);
      }
      // The path must be reachable without privileges, or the test would measure the wrong step.
      struct stat st {};
      if (::lstat(report.inputs[0].file_path.c_str(), &st) != 0) ::_exit(4);
      auto child_result = apply_fixes(report);
      std::string message = std::to_string(child_result.written) + "\n";
      for (const auto& reason : child_result.reasons) message += reason.path + "\t" + reason.message + "\n";
      std::string_view rest = message;
      while (!rest.empty()) {
        ssize_t n = ::write(pipe_fds[1], rest.data(), rest.size());
        if (n <= 0) ::_exit(5);
        rest.remove_prefix(static_cast<std::size_t>(n));
      }
      ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string received;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0)
      received.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 3) << "cannot drop privileges to uid 65534";
    ASSERT_NE(WEXITSTATUS(status), 4) << "uid 65534 cannot reach " << report.inputs[0].file_path;
    ASSERT_EQ(WEXITSTATUS(status), 0);
    std::istringstream lines(received);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    result.written = std::stoul(line);
    while (std::getline(lines, line)) {
      auto tab = line.find('\t');
      ASSERT_NE(tab, std::string::npos) << line;
      result.reasons.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
  }
  EXPECT_EQ(result.written, 0u);
  EXPECT_EQ(result.reasons, (std::vector<IncompleteReason>{{"doc.md", "Permission denied"}}));
  EXPECT_EQ(read(path("docs/doc.md")), kSource);
  EXPECT_EQ(mode_of(path("docs/doc.md")), 0644u);
  EXPECT_EQ(entries(path("docs")), std::vector<std::string>{"doc.md"});
}

TEST_F(FixWriterTest, OnlyUnsafeFixesLeaveTheFileUntouched) {
  write("doc.md", kSource);
  struct stat before {};
  ASSERT_EQ(::lstat(path("doc.md").c_str(), &before), 0);
  CheckReport report;
  report.inputs.push_back(input("doc.md", "doc.md", kSource));
  report.diagnostics.push_back(unused_code("doc.md", kSource, diagnostics::Applicability::unsafe));
  bool reread = false;
  auto result = apply_fixes(report, [&](const std::string&) { reread = true; });
  EXPECT_EQ(result.written, 0u);
  EXPECT_TRUE(result.reasons.empty());
  EXPECT_FALSE(reread);
  EXPECT_EQ(read(path("doc.md")), kSource);
  struct stat after {};
  ASSERT_EQ(::lstat(path("doc.md").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(entries(dir_), std::vector<std::string>{"doc.md"});
}

TEST_F(FixWriterTest, ARefusalOfTheEditsBecomesTheFilesReason) {
  write("doc.md", kSource);
  write("ok.md", kSource);
  CheckReport report;
  report.inputs.push_back(input("doc.md", "doc.md", kSource));
  report.inputs.push_back(input("ok.md", "ok.md", kSource));
  auto bad = unused_code("doc.md", kSource);
  bad.fix->edits[0].byte_range = {1000, 1004};
  report.diagnostics.push_back(bad);
  report.diagnostics.push_back(unused_code("ok.md", kSource));
  auto result = apply_fixes(report);
  EXPECT_EQ(result.written, 1u);
  EXPECT_EQ(
      result.reasons,
      (std::vector<IncompleteReason>{
          {"doc.md",
           "Edit coordinates are outside the source or split a UTF-8 character; run the check again."}}));
  EXPECT_EQ(read(path("doc.md")), kSource);
  EXPECT_EQ(read(path("ok.md")), kFixed);
}

TEST_F(FixWriterTest, EditsThatChangeNothingWriteNothing) {
  write("doc.md", kSource);
  CheckReport report;
  report.inputs.push_back(input("doc.md", "doc.md", kSource));
  auto same = unused_code("doc.md", kSource);
  same.fix->edits[0].content = "LNK001, SUP001";
  report.diagnostics.push_back(same);
  bool reread = false;
  auto result = apply_fixes(report, [&](const std::string&) { reread = true; });
  EXPECT_EQ(result.written, 0u);
  EXPECT_TRUE(result.reasons.empty());
  EXPECT_FALSE(reread);
}

}  // namespace
}  // namespace tovik::commands

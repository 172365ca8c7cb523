// The Claude Code hook run in-process: the event on a redirected standard input, standard output
// and standard error captured, a scratch workspace named by the event's cwd.
#include "commands/hook.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tovik::commands {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kNeedsCwd = "tovik: Claude Code hook input needs a non-empty cwd path.\n";
constexpr const char* kBadCwd = "tovik: Claude Code hook cwd must be an existing absolute directory.\n";
constexpr const char* kNeedsFilePath =
    "tovik: Claude Code hook input needs tool_input.file_path; use a PostToolUse Write|Edit matcher.\n";
constexpr const char* kJsonPrefix = "tovik: Cannot read Claude Code hook JSON: [json.exception.parse_error.";
constexpr const char* kJsonSuffix = "; configure a PostToolUse Write|Edit hook.\n";

// Two findings: an unknown kind (KND002) and a suppression without a reason (SUP001).
constexpr const char* kTwoFindings =
    "---\nkind: guide\n---\n# Guide\n\n<!-- tovik: allow KND001 -->\nSteps.\n";
constexpr const char* kClean = "---\nkind: howto\n---\n# Clean\n\nSteps.\n";

struct HookRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

std::string read_fd(int fd) {
  std::string text;
  ::lseek(fd, 0, SEEK_SET);
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// A temporary file holding `text`, open for reading and writing, removed when closed.
int temporary_fd(const std::string& text) {
  std::string pattern = ::testing::TempDir() + "tovik-hook-io-XXXXXX";
  int fd = ::mkstemp(pattern.data());
  EXPECT_GE(fd, 0);
  ::unlink(pattern.c_str());
  std::string_view rest = text;
  while (!rest.empty()) {
    ssize_t n = ::write(fd, rest.data(), rest.size());
    EXPECT_GT(n, 0);
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

// Runs the hook with `event` on standard input. `stderr_path` replaces the capture of standard
// error (for a device that fails writes).
HookRun run_hook(const std::string& event, const cli::ClaudeCodeArgs& args = {},
                 const char* stderr_path = nullptr) {
  std::fflush(stdout);
  std::fflush(stderr);
  int in = temporary_fd(event);
  int out = temporary_fd("");
  int err = stderr_path ? ::open(stderr_path, O_WRONLY) : temporary_fd("");
  int saved[3] = {::dup(0), ::dup(1), ::dup(2)};
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  CommandResult result = claude_code_hook_command(args);
  std::fflush(stdout);
  std::fflush(stderr);
  for (int fd = 0; fd < 3; ++fd) {
    ::dup2(saved[fd], fd);
    ::close(saved[fd]);
  }
  HookRun run;
  EXPECT_TRUE(std::holds_alternative<int>(result)) << "the hook never fails through the error path";
  if (auto* code = std::get_if<int>(&result)) run.exit_code = *code;
  run.out = read_fd(out);
  if (!stderr_path) run.err = read_fd(err);
  ::close(in);
  ::close(out);
  ::close(err);
  return run;
}

std::string event_for(const std::string& cwd, const std::string& file_path) {
  return json{{"session_id", "s"},
              {"hook_event_name", "PostToolUse"},
              {"tool_name", "Write"},
              {"cwd", cwd},
              {"tool_input", {{"file_path", file_path}, {"content", "ignored"}}},
              {"tool_response", {{"success", true}}}}
      .dump();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class HookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "tovik-hook-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    scratch_ = fs::canonical(pattern).string();
    root_ = scratch_ + "/ws";
    fs::create_directories(root_ + "/.git");
    write("docs/guide.md", kTwoFindings);
    write("docs/clean.md", kClean);
    write("notes.txt", "not markdown\n");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
  }

  void write(const std::string& rel, const std::string& text) const {
    fs::path file = fs::path(root_) / rel;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

  // Every entry under the scratch directory with its size, to show that nothing was written.
  std::string snapshot() const {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(scratch_)) {
      std::string line = entry.path().string();
      if (entry.is_regular_file()) line += " " + std::to_string(entry.file_size());
      entries.push_back(line);
    }
    std::sort(entries.begin(), entries.end());
    std::string text;
    for (const auto& e : entries) text += e + "\n";
    return text;
  }

  std::string scratch_;
  std::string root_;
};

TEST_F(HookTest, MalformedEventsGetTheirMessageAndExitOne) {
  const std::string ws = root_;
  const std::string file = root_ + "/notes.txt";
  struct Case {
    std::string name;
    std::string event;
    std::string err;  // the whole of standard error
  };
  const std::vector<Case> cases = {
      {"invalid UTF-8", "{\"cwd\": \"\xff\"}",
       "tovik: Cannot read UTF-8 stdin: stream did not contain valid UTF-8\n"},
      {"top-level array", "[]", kNeedsCwd},
      {"top-level string", "\"/tmp\"", kNeedsCwd},
      {"no cwd", json{{"tool_input", {{"file_path", "a.md"}}}}.dump(), kNeedsCwd},
      {"empty cwd", json{{"cwd", ""}, {"tool_input", {{"file_path", "a.md"}}}}.dump(), kNeedsCwd},
      {"cwd not a string", json{{"cwd", 7}, {"tool_input", {{"file_path", "a.md"}}}}.dump(), kNeedsCwd},
      {"cwd an object", json{{"cwd", {{"path", ws}}}}.dump(), kNeedsCwd},
      {"cwd given twice, last empty", "{\"cwd\": \"" + ws + "\", \"cwd\": \"\"}", kNeedsCwd},
      {"cwd only nested", json{{"session", {{"cwd", ws}}}}.dump(), kNeedsCwd},
      {"relative cwd", json{{"cwd", "project"}, {"tool_input", {{"file_path", "a.md"}}}}.dump(), kBadCwd},
      {"cwd names a file", json{{"cwd", file}, {"tool_input", {{"file_path", "a.md"}}}}.dump(), kBadCwd},
      {"cwd missing", json{{"cwd", ws + "/missing"}, {"tool_input", {{"file_path", "a.md"}}}}.dump(),
       kBadCwd},
      {"cwd with NUL",
       json{{"cwd", ws + std::string(1, '\0') + "x"}, {"tool_input", {{"file_path", "a.md"}}}}.dump(),
       kBadCwd},
      {"no tool_input", json{{"cwd", ws}}.dump(), kNeedsFilePath},
      {"tool_input a string", json{{"cwd", ws}, {"tool_input", "docs/guide.md"}}.dump(), kNeedsFilePath},
      {"no file_path", json{{"cwd", ws}, {"tool_input", {{"path", "docs/guide.md"}}}}.dump(), kNeedsFilePath},
      {"empty file_path", json{{"cwd", ws}, {"tool_input", {{"file_path", ""}}}}.dump(), kNeedsFilePath},
      {"file_path a number", json{{"cwd", ws}, {"tool_input", {{"file_path", 3}}}}.dump(), kNeedsFilePath},
      {"file_path with NUL",
       json{{"cwd", ws}, {"tool_input", {{"file_path", std::string("a\0.md", 5)}}}}.dump(), kNeedsFilePath},
      {"file_path at the top level", json{{"cwd", ws}, {"file_path", "docs/guide.md"}}.dump(),
       kNeedsFilePath},
      {"file_path nested deeper",
       json{{"cwd", ws}, {"tool_input", {{"edits", {{{"file_path", "docs/guide.md"}}}}}}}.dump(),
       kNeedsFilePath},
      {"tool_input replaced by a later member",
       "{\"cwd\": \"" + ws + "\", \"tool_input\": {\"file_path\": \"docs/guide.md\"}, \"tool_input\": {}}",
       kNeedsFilePath},
  };
  const std::string before = snapshot();
  for (const Case& c : cases) {
    HookRun run = run_hook(c.event);
    EXPECT_EQ(run.exit_code, 1) << c.name;
    EXPECT_EQ(run.err, c.err) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
  }
  EXPECT_EQ(snapshot(), before);
}

TEST_F(HookTest, EventsThatAreNotJsonNameTheParserError) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"text", "not json"},
      {"truncated", "{\"cwd\": \"" + root_ + "\", \"tool_input\": {\"file_path\": \"docs/guide.md\""},
      {"trailing data", "{} {}"},
      {"deep nesting, never closed", std::string(std::size_t{1} << 20, '[')},
  };
  for (const auto& [name, event] : cases) {
    HookRun run = run_hook(event);
    EXPECT_EQ(run.exit_code, 1) << name;
    EXPECT_TRUE(run.err.starts_with(kJsonPrefix)) << name << ": " << run.err.substr(0, 200);
    EXPECT_TRUE(run.err.ends_with(kJsonSuffix)) << name << ": " << run.err.substr(0, 200);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << name;
  }
  EXPECT_EQ(run_hook("").err,
            "tovik: Cannot read Claude Code hook JSON: [json.exception.parse_error.101] parse error at "
            "line 1, column 1: syntax error while parsing value - unexpected end of input; expected '[', "
            "'{', or a literal; configure a PostToolUse Write|Edit hook.\n");
}

TEST_F(HookTest, EventAboveTheSizeLimitIsRefusedUnread) {
  std::string event = event_for(root_, "docs/guide.md");
  event.append(max_hook_event_bytes + 1 - event.size(), ' ');
  HookRun run = run_hook(event);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "tovik: Cannot read UTF-8 stdin: input exceeds the 64 MiB limit of a hook event\n");
  EXPECT_EQ(run.out, "");
}

TEST_F(HookTest, LargeWriteEventIsChecked) {
  json event = json::parse(event_for(root_, "docs/guide.md"));
  event["tool_input"]["content"] = std::string(2 << 20, 'x');
  event["tool_response"] = {{"filePath", "docs/guide.md"}, {"originalFile", std::string(1 << 20, 'y')}};
  EXPECT_EQ(run_hook(event.dump()).exit_code, 2);
}

TEST_F(HookTest, FindingsArePrintedConciseOnStandardErrorWithExitTwo) {
  const std::string before = snapshot();
  for (const std::string& file_path : {std::string("docs/guide.md"), root_ + "/docs/guide.md"}) {
    HookRun run = run_hook(event_for(root_, file_path));
    EXPECT_EQ(run.exit_code, 2) << file_path;
    EXPECT_EQ(run.out, "");
    std::vector<std::string> lines = lines_of(run.err);
    ASSERT_EQ(lines.size(), 2u) << run.err;
    EXPECT_TRUE(lines[0].starts_with("docs/guide.md:1:1: KND002 Unknown document kind \"guide\"."))
        << lines[0];
    EXPECT_TRUE(lines[1].starts_with("docs/guide.md:6:1: SUP001 ")) << lines[1];
  }
  EXPECT_EQ(snapshot(), before) << "the hook writes nothing";
}

TEST_F(HookTest, OnlyTheNamedFileIsChecked) {
  write("docs/other.md", "# No kind\n");
  HookRun run = run_hook(event_for(root_, "docs/clean.md"));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");
}

TEST_F(HookTest, EventCwdDecidesTheWorkspaceNotTheProcessDirectory) {
  std::string saved = fs::current_path().string();
  ASSERT_EQ(::chdir("/"), 0);
  HookRun from_root = run_hook(event_for(root_ + "/docs", "guide.md"));
  ASSERT_EQ(::chdir(saved.c_str()), 0);
  EXPECT_EQ(from_root.exit_code, 2);
  EXPECT_TRUE(from_root.err.starts_with("docs/guide.md:1:1: KND002")) << from_root.err;
}

TEST_F(HookTest, FilesThatAreNotMarkdownAreSkippedSilently) {
  fs::create_directories(root_ + "/folder.md");
  write("folder.md/inner.md", "# No kind\n");
  for (std::string file_path : {"notes.txt", "docs", "docs/", ".md", "folder.md", "missing.txt"}) {
    HookRun run = run_hook(event_for(root_, file_path));
    EXPECT_EQ(run.exit_code, 0) << file_path;
    EXPECT_EQ(run.err, "") << file_path;
    EXPECT_EQ(run.out, "") << file_path;
  }
}

TEST_F(HookTest, MarkdownExtensionIgnoresCase) {
  // The default include globs are case-sensitive, so the configuration has to include these too.
  write("tovik.toml", "include = [\"**/*.MD\", \"**/*.Markdown\"]\n");
  write("GUIDE.MD", "# No kind\n");
  write("notes.Markdown", "# No kind\n");
  for (std::string file_path : {"GUIDE.MD", "notes.Markdown"}) {
    HookRun run = run_hook(event_for(root_, file_path));
    EXPECT_EQ(run.exit_code, 2) << file_path;
    EXPECT_TRUE(run.err.starts_with(file_path + ":1:1: KND001 ")) << run.err;
  }
}

TEST_F(HookTest, CheckFailuresAndIncompleteChecksExitOne) {
  write("sibling/x.md", "# Outside\n");  // outside: the workspace is ws/ below the scratch root
  write("docs/bad.md", "# Bad \xff\n");
  struct Case {
    std::string name;
    std::string file_path;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"outside the workspace", scratch_ + "/sibling/x.md",
       "tovik: " + scratch_ + "/sibling/x.md is outside workspace " + root_ +
           "; run from its workspace directory.\n"},
      {"missing file", "docs/missing.md",
       "docs/missing.md: Path does not exist; provide an existing file or directory.\n"},
  };
  for (const Case& c : cases) {
    HookRun run = run_hook(event_for(root_, c.file_path));
    EXPECT_EQ(run.exit_code, 1) << c.name;
    EXPECT_EQ(run.err, c.err) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
  }

  HookRun not_utf8 = run_hook(event_for(root_, "docs/bad.md"));
  EXPECT_EQ(not_utf8.exit_code, 1);
  EXPECT_TRUE(not_utf8.err.starts_with("docs/bad.md: ")) << not_utf8.err;
}

TEST_F(HookTest, SelectionAndConfigurationArgumentsReachTheCheck) {
  cli::ClaudeCodeArgs only_sup;
  only_sup.selection.select = std::vector<std::string>{"SUP"};
  HookRun sup = run_hook(event_for(root_, "docs/guide.md"), only_sup);
  EXPECT_EQ(sup.exit_code, 2);
  ASSERT_EQ(lines_of(sup.err).size(), 1u) << sup.err;
  EXPECT_TRUE(sup.err.starts_with("docs/guide.md:6:1: SUP001 ")) << sup.err;

  cli::ClaudeCodeArgs invalid;
  invalid.selection.extend_select = {"NOPE"};
  HookRun bad = run_hook(event_for(root_, "docs/guide.md"), invalid);
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_TRUE(bad.err.starts_with("tovik: invalid rule selector \"NOPE\"")) << bad.err;
  EXPECT_EQ(lines_of(bad.err).size(), 1u);

  // A configuration that maps the file to a kind leaves only the kind-free file's finding.
  write("hook.toml", "[[kinds]]\npath = \"notes/**\"\nkind = \"howto\"\n");
  write("notes/plain.md", "# Plain\n");
  cli::ClaudeCodeArgs with_config;
  with_config.config = "hook.toml";
  EXPECT_EQ(run_hook(event_for(root_, "notes/plain.md"), with_config).exit_code, 0);
  EXPECT_EQ(run_hook(event_for(root_, "notes/plain.md")).exit_code, 2);
}

TEST_F(HookTest, UnwritableStandardErrorExitsOne) {
  HookRun run = run_hook(event_for(root_, "docs/guide.md"), {}, "/dev/full");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace tovik::commands

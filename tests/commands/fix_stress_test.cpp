// `check --fix` over a few hundred files while another process rewrites, truncates, renames and
// replaces some of them with symbolic links. Whatever the interleaving, every file ends up with its
// original text, the other process's text, or the fixed text of what was checked; no temporary file
// is left; a symbolic link's target outside the workspace is never written.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/args.hpp"
#include "commands/check.hpp"

namespace tovik::commands {
namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 300;
constexpr int kTouched = 90;  // the other process changes files 0 .. kTouched - 1
constexpr unsigned kSeed = 20261213;

std::string name_of(int i) {
  return "f" + std::to_string(i) + ".md";
}
std::string original(int i) {
  return "# Title " + std::to_string(i) + "\n\nSee <!-- tovik: allow LNK001, SUP001 -- reason --> here.\n";
}
// Both codes are unused, so the fix removes the whole comment.
std::string fixed(int i) {
  return "# Title " + std::to_string(i) + "\n\nSee  here.\n";
}
// The other process's texts carry nothing to fix.
std::string other(int i, int k) {
  return "# Other " + std::to_string(i) + " " + std::to_string(k) + "\n";
}
bool is_other(int i, const std::string& text) {
  const std::string prefix = "# Other " + std::to_string(i) + " ";
  return text.rfind(prefix, 0) == 0 && text.size() > prefix.size() + 1 && text.back() == '\n' &&
         text.find_first_not_of("0123456789", prefix.size()) == text.size() - 1;
}

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// The other process: a fixed sequence of changes to the touched files, then exit.
[[noreturn]] void mutate(const std::string& ws, const std::string& outside_target) {
  std::mt19937 random(kSeed);
  for (int k = 0; k < 1500; ++k) {
    const int i = static_cast<int>(random() % kTouched);
    const std::string path = ws + "/" + name_of(i);
    switch (random() % 4) {
      case 0: {  // rewrite in place
        const std::string text = other(i, k);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
        if (fd >= 0) {
          (void)!::write(fd, text.data(), text.size());
          ::close(fd);
        }
        break;
      }
      case 1: {  // truncate, never through a symbolic link
        int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW);
        if (fd >= 0) ::close(fd);
        break;
      }
      case 2:
        (void)::rename(path.c_str(), (path + ".moved").c_str());
        break;
      default:
        ::unlink(path.c_str());
        (void)::symlink(outside_target.c_str(), path.c_str());
        break;
    }
    ::usleep(300 + random() % 700);
  }
  ::_exit(0);
}

// `tovik check --fix` started in `ws`.
int run_fix(const std::string& ws) {
  const fs::path previous = fs::current_path();
  fs::current_path(ws);
  cli::CheckArgs args;
  args.fix = true;
  args.output_format = cli::OutputFormat::concise;
  // The report is not what this test reads; keep it out of the test log.
  std::fflush(stdout);
  std::fflush(stderr);
  int saved_out = ::dup(STDOUT_FILENO), saved_err = ::dup(STDERR_FILENO);
  int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, STDOUT_FILENO);
  ::dup2(null, STDERR_FILENO);
  auto result = check_command(args);
  std::fflush(stdout);
  std::fflush(stderr);
  ::dup2(saved_out, STDOUT_FILENO);
  ::dup2(saved_err, STDERR_FILENO);
  ::close(saved_out);
  ::close(saved_err);
  ::close(null);
  fs::current_path(previous);
  return std::holds_alternative<int>(result) ? std::get<int>(result) : 2;
}

TEST(FixStress, ConcurrentChangesNeverMixTexts) {
  std::string pattern = ::testing::TempDir() + "tovik-fix-stress-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string base = fs::canonical(pattern).string();
  const std::string ws = base + "/ws";
  const std::string outside = base + "/outside.md";
  fs::create_directory(ws);
  write(ws + "/tovik.toml", "");
  write(outside, original(-1));
  for (int i = 0; i < kFiles; ++i) write(ws + "/" + name_of(i), original(i));

  // Alone, one run fixes a file as expected.
  {
    const std::string calm = base + "/calm";
    fs::create_directory(calm);
    write(calm + "/tovik.toml", "");
    write(calm + "/" + name_of(7), original(7));
    run_fix(calm);
    ASSERT_EQ(read(calm + "/" + name_of(7)), fixed(7));
  }

  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) mutate(ws, outside);

  // Fix while the other process runs (a bounded number of runs), then once more when it is done.
  int status = 0;
  bool exited = false;
  for (int run = 0; run < 6 && !exited; ++run) {
    run_fix(ws);
    exited = ::waitpid(child, &status, WNOHANG) == child;
  }
  if (!exited) {
    ASSERT_EQ(::waitpid(child, &status, 0), child);
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  run_fix(ws);

  EXPECT_EQ(read(outside), original(-1));
  for (int i = 0; i < kFiles; ++i) {
    for (const std::string& path : {ws + "/" + name_of(i), ws + "/" + name_of(i) + ".moved"}) {
      struct stat st {};
      const bool moved = path.ends_with(".moved");
      if (::lstat(path.c_str(), &st) != 0) {
        // Only the other process removes or moves files, and only touched ones.
        EXPECT_TRUE(moved || i < kTouched) << path << " is missing";
        continue;
      }
      if (S_ISLNK(st.st_mode)) {
        EXPECT_EQ(fs::read_symlink(path).string(), outside) << path;
        continue;
      }
      ASSERT_TRUE(S_ISREG(st.st_mode)) << path;
      const std::string text = read(path);
      // The calm last run fixed every original still in place; a moved original was never checked
      // under its new name, since the walk skips it.
      const bool allowed = text == fixed(i) || (i < kTouched && (text.empty() || is_other(i, text))) ||
                           (moved && text == original(i));
      EXPECT_TRUE(allowed) << path << " holds:\n" << text;
    }
  }
  for (const auto& entry : fs::recursive_directory_iterator(base)) {
    const std::string name = entry.path().filename().string();
    EXPECT_FALSE(name.ends_with(".tmp")) << "temporary file left: " << entry.path();
  }
  std::error_code ignored;
  fs::remove_all(base, ignored);
}

}  // namespace
}  // namespace tovik::commands

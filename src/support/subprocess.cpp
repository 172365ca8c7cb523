// Program runs through posix_spawnp with both output pipes read concurrently, so a program that
// fills one pipe while we wait on the other cannot stall.
#include "support/subprocess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace tovik::subprocess {

namespace {

// A pipe whose ends close themselves; both are closed on exec in the child.
struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() {
    if (::pipe2(fds, O_CLOEXEC) != 0) fds[0] = fds[1] = -1;
  }
  ~Pipe() {
    close_end(0);
    close_end(1);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  bool valid() const { return fds[0] >= 0 && fds[1] >= 0; }
  int read_end() const { return fds[0]; }
  int write_end() const { return fds[1]; }
  void close_end(int which) {
    if (fds[which] >= 0) ::close(fds[which]);
    fds[which] = -1;
  }
};

// Reads both descriptors to their ends.
bool drain(int out_fd, int err_fd, std::string& out, std::string& err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_count = 2;
  char buffer[65536];
  while (open_count > 0) {
    int ready = ::poll(fds, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        fds[i].fd = -1;
        --open_count;
        continue;
      }
      sinks[i]->append(buffer, static_cast<std::size_t>(n));
    }
  }
  return true;
}

}  // namespace

Result<Completed> run(const std::vector<std::string>& argv, bool* missing) {
  if (missing) *missing = false;
  if (argv.empty()) return Error{"no program to run"};
  Pipe out, err;
  if (!out.valid() || !err.valid()) return Error{std::strerror(errno)};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write_end(), 1);
  posix_spawn_file_actions_adddup2(&actions, err.write_end(), 2);

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    if (missing && (rc == ENOENT || rc == ENOTDIR)) *missing = true;
    return Error{std::strerror(rc)};
  }
  // Our copies of the write ends must close, or the reads below never see the end.
  out.close_end(1);
  err.close_end(1);

  Completed done;
  bool drained = drain(out.read_end(), err.read_end(), done.out, done.err);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Error{std::strerror(errno)};
  }
  if (!drained) return Error{"cannot read the output of " + argv[0]};
  if (WIFEXITED(status)) {
    done.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    done.exit_code = 128 + WTERMSIG(status);
  }
  return done;
}

}  // namespace tovik::subprocess

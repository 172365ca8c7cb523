// Where a check spends its time: wall-clock and process CPU seconds per stage, summed over the
// run and printed to standard error at exit when the environment sets TOVIK_STAGE_TIMES.
#pragma once

#include <chrono>
#include <ctime>

namespace tovik::stage_times {

enum class Stage { parse, file_rules, index, cross_file, output };

// Whether TOVIK_STAGE_TIMES is set (and not empty); read once.
bool enabled();

// Adds the time from its construction to its destruction to `stage`; does nothing when the
// times are not enabled.
class Scope {
 public:
  explicit Scope(Stage stage);
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  Stage stage_;
  bool on_;
  std::chrono::steady_clock::time_point wall_;
  timespec cpu_{};
};

// Adds the CPU time the calling thread spends from its construction to its destruction to
// `stage`, and takes it from `within`: for work of one stage done on worker threads while the
// process is timed as `within`. Does nothing when the times are not enabled.
class ThreadScope {
 public:
  ThreadScope(Stage within, Stage stage);
  ~ThreadScope();
  ThreadScope(const ThreadScope&) = delete;
  ThreadScope& operator=(const ThreadScope&) = delete;

 private:
  Stage within_;
  Stage stage_;
  bool on_;
  timespec cpu_{};
};

}  // namespace tovik::stage_times

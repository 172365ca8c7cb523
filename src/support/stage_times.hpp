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

}  // namespace tovik::stage_times

// Stage times of one process, printed by an exit handler.
#include "support/stage_times.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace tovik::stage_times {

namespace {

// The names are in the order of the Stage enum, whose value cast to size_t indexes these and both
// arrays of Totals.
constexpr std::array<const char*, 5> kNames = {"parse", "per-file rules", "index", "cross-file rules",
                                               "output"};

struct Totals {
  std::array<double, 5> wall{};
  std::array<double, 5> cpu{};
};

Totals& totals() {
  static Totals t;
  return t;
}

double seconds(const timespec& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Guards the totals against worker threads' ThreadScopes.
std::mutex& totals_mutex() {
  static std::mutex m;
  return m;
}

timespec thread_cpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t;
}

timespec process_cpu() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t;
}

// The share column divides a stage's CPU by the CPU summed over all stages, and prints 0 when that
// sum is 0; for example, 1.5 s of parse CPU out of 6 s in total prints 25.0%.
void print_totals() {
  const Totals& t = totals();
  double wall = 0;
  double cpu = 0;
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    wall += t.wall[i];
    cpu += t.cpu[i];
  }
  std::fprintf(stderr, "stage times (wall s, cpu s, share of cpu):\n");
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    std::fprintf(stderr, "  %-17s %8.3f %8.3f %5.1f%%\n", kNames[i], t.wall[i], t.cpu[i],
                 cpu > 0 ? 100.0 * t.cpu[i] / cpu : 0.0);
  }
  std::fprintf(stderr, "  %-17s %8.3f %8.3f\n", "total", wall, cpu);
}

}  // namespace

bool enabled() {
  // The lambda runs once, on the first call. The exit handler is registered only when the variable
  // is set and not empty, so nothing is printed unless the times were collected.
  static const bool on = [] {
    const char* value = std::getenv("TOVIK_STAGE_TIMES");
    if (value == nullptr || *value == '\0') return false;
    std::atexit(print_totals);
    return true;
  }();
  return on;
}

Scope::Scope(Stage stage) : stage_(stage), on_(enabled()) {
  if (!on_) return;
  wall_ = std::chrono::steady_clock::now();
  // Process CPU time, so a Scope's CPU column also counts worker threads running during the stage.
  cpu_ = process_cpu();
}

Scope::~Scope() {
  if (!on_) return;
  auto i = static_cast<std::size_t>(stage_);
  std::lock_guard lock(totals_mutex());
  totals().wall[i] += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count();
  totals().cpu[i] += seconds(process_cpu()) - seconds(cpu_);
}

ThreadScope::ThreadScope(Stage within, Stage stage) : within_(within), stage_(stage), on_(enabled()) {
  if (on_) cpu_ = thread_cpu();
}

ThreadScope::~ThreadScope() {
  if (!on_) return;
  // The thread's own CPU clock is read, so only this thread's work is moved between stages.
  const double spent = seconds(thread_cpu()) - seconds(cpu_);
  std::lock_guard lock(totals_mutex());
  totals().cpu[static_cast<std::size_t>(stage_)] += spent;
  // The Scope timing `within` counts process CPU, which includes this thread. Subtracting here
  // stops the time being counted twice. For example, if a worker spends 4 s under
  // ThreadScope(file_rules, parse) while a file_rules Scope measures 10 s, parse gets 4 s and
  // file_rules nets 6 s.
  totals().cpu[static_cast<std::size_t>(within_)] -= spent;
}

}  // namespace tovik::stage_times

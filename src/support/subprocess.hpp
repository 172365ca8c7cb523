// Running another program with its arguments passed directly (no shell) and collecting what it
// prints.
#pragma once

#include <string>
#include <vector>

#include "support/result.hpp"

namespace tovik::subprocess {

struct Completed {
  int exit_code = -1;  // the exit status; 128 + the signal number when a signal ended it
  std::string out;
  std::string err;
};

// Runs `argv[0]`, found on PATH, with `argv` as its arguments, in the current directory and with
// standard input closed to it. Fails only when the program cannot be started; `missing` is then
// set when no such program was found.
Result<Completed> run(const std::vector<std::string>& argv, bool* missing = nullptr);

}  // namespace tovik::subprocess

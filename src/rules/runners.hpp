// The seams of the rule families: one entry point per runner, called by the engine in a fixed
// order. A runner emits diagnostics only for the codes enabled for the file.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "diagnostics/diagnostic.hpp"
#include "rules/run_input.hpp"

namespace tovik::rules {

struct RunnerOutput {
  std::vector<diagnostics::Diagnostic> diagnostics;
  CodeSet incomplete;                           // codes whose check did not complete for the file
  std::vector<std::string> incomplete_reasons;  // messages the user must see (exit code 2)
};

// The output of a runner that cannot decide yet: every enabled code of `runner` is incomplete.
RunnerOutput unfinished(const FileContext& context, catalogue::RuleRunner runner);

// STL001, STL003, PTR001, PTR003, RAT002, VOX001.
RunnerOutput run_normative(const FileContext& context);
// STL002, STL004, RAT001, ORD001, ORD002, MIX001, VOX002, VOX003, EVD001.
RunnerOutput run_heuristic(const FileContext& context);
// LNK001.
RunnerOutput run_local_links(const FileContext& context, const RunInput& input);

struct CrossFileOutput {
  std::vector<diagnostics::Diagnostic> diagnostics;  // each in the file its filename names
  std::map<std::string, CodeSet> incomplete;         // display path to incomplete cross-file codes
};

// PTR002, LNK002, DUP001, DUP002, DUP003, OWN001, OWN002, once over the whole workspace.
CrossFileOutput run_cross_file(const RunInput& input);

// The runners the engine calls; tests replace them to observe the engine's order and merging.
struct Runners {
  std::function<RunnerOutput(const FileContext&)> normative = run_normative;
  std::function<RunnerOutput(const FileContext&)> heuristic = run_heuristic;
  std::function<RunnerOutput(const FileContext&, const RunInput&)> local_links = run_local_links;
  std::function<CrossFileOutput(const RunInput&)> cross_file = run_cross_file;
};

}  // namespace tovik::rules

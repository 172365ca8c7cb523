// The heuristic rules over one document: STL002, STL004, VOX002, VOX003 and EVD001 sentence by
// sentence, then RAT001, ORD001, ORD002 and MIX001 over the page's structure.
#pragma once

#include <string_view>

#include "config/settings.hpp"
#include "md/document.hpp"
#include "rules/runners.hpp"

namespace tovik::rules::heuristic {

// The findings of the enabled heuristic codes, and the codes that could not be decided for the
// document (so that their suppressions are not judged unused). `filename` is the display path.
RunnerOutput run_heuristic_rules(const md::Document& doc, std::string_view filename, const CodeSet& enabled,
                                 const config::LintSettings& lint);

}  // namespace tovik::rules::heuristic

// The kinds command: a suggested kind, with its confidence and signals, for every selected document
// whose kind does not resolve; printed as a table, as [[kinds]] entries or as JSON, and optionally
// written into each document's frontmatter.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/args.hpp"
#include "commands/analysis.hpp"
#include "commands/command.hpp"
#include "config/kind_suggest.hpp"

namespace tovik::commands {

struct KindEntry {
  const AnalyzedFile* file = nullptr;
  std::optional<config::SuggestedKind> suggestion;
  // Why the document gets no suggestion: its KND001 or KND002 message (invalid frontmatter, a
  // declared kind that is unknown or `generated`).
  std::optional<std::string> problem;
  bool written = false;
};

// One entry per selected file of `analysis` whose kind does not resolve, in path order.
std::vector<KindEntry> kind_entries(const Analysis& analysis);

// The table: path, kind, confidence, why; then a summary line.
std::string kinds_text(const std::vector<KindEntry>& entries, bool wrote, std::size_t written,
                       config::Confidence min_confidence);

std::string kinds_json(const std::vector<KindEntry>& entries, const Analysis& analysis);

// [[kinds]] entries for the suggestions at or above `min_confidence`: one glob for a folder whose
// documents all agree (and whose files were all selected: `covered` lists the absolute
// directories the command line selected whole), one path per file otherwise.
std::string kinds_toml(const std::vector<KindEntry>& entries, const Analysis& analysis,
                       config::Confidence min_confidence, const std::vector<std::string>& covered);

CommandResult kinds_command(const cli::KindsArgs& args);

}  // namespace tovik::commands

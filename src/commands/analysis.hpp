// The workspace analysis shared by check and the report commands: discovery, parsing and each
// file's policy (kind, domain, site, enabled rules).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/parse_inputs.hpp"
#include "config/kind_resolution.hpp"
#include "config/policy.hpp"
#include "index/workspace_index.hpp"
#include "rules/cross_file/summary.hpp"
#include "rules/engine.hpp"
#include "rules/run_input.hpp"
#include "workspace/discover.hpp"

namespace tovik::commands {

struct AnalysisRequest {
  std::string current_dir;
  std::vector<std::string> paths;
  std::optional<std::string> config;
  config::SelectionArgs selection;
  std::optional<workspace::StdinFile> stdin_file;
  bool no_cache = false;
  workspace::DiscoveryMode mode = workspace::DiscoveryMode::check;
  // For a rule run that follows: each document's own rules run, and its duplication summary and
  // anchors are made, as soon as it is parsed; the document then lets go of what only those read
  // (its sentences, and its blocks where no comment can suppress), so that the pass never holds
  // every document whole. The documents are then fit only for that rule run (run_input hands it
  // the results).
  bool rules_while_parsing = false;
};

struct AnalyzedFile {
  std::string path;  // absolute
  std::string display_path;
  bool selected = false;
  bool preview = false;
  config::ConfigPtr config;
  std::string config_name;
  DocumentPtr document;
  config::KindResolution kind;
  config::PathMappings path_policy;   // configured kind, domain, site: views into `config`
  rules::EnabledCodes enabled_rules;  // shared with the files that have the same ones
  // With `rules_while_parsing`: the results of the document's own rules (selected files only)
  // and its duplication summary (when any file of the pass may compare for duplication).
  std::unique_ptr<rules::FileRuleResult> document_rules;
  bool document_rules_empty = false;  // they ran and found nothing: no result is kept
  std::unique_ptr<rules::cross_file::DuplicationSummary> duplication;
  // With `rules_while_parsing`: the document's anchors, for its entry in the index.
  std::unique_ptr<const index::PageAnchors> anchors;
};

struct Analysis {
  std::string root;
  std::vector<AnalyzedFile> files;  // the parsed documents, in discovery order
  // Inputs that could not be discovered, read or parsed: sorted by path, then message.
  std::vector<workspace::PathMessage> incomplete_reasons;
  std::vector<workspace::PathMessage> notes;
  std::vector<workspace::Exclusion> exclusions;
  std::map<std::string, config::Settings> configurations;
  // Every parsed document with the walk's inventory; shares the documents of `files`.
  std::shared_ptr<const index::WorkspaceIndex> index;
};

// Discovery, parsing, policy and the workspace index. Fails only where discovery does (selectors,
// configuration).
Result<Analysis> analyze(const AnalysisRequest& request);

// The rule run's view of an analysis (its index included). `paths` are the command line's
// explicit paths, as given; the views point into `analysis`, which must outlive the result.
rules::RunInput run_input(const Analysis& analysis, const std::string& current_dir,
                          const std::vector<std::string>& paths);

// Gives `analysis.files[file]` a new document (an editor's unsaved text, say): its kind and
// enabled rules are resolved again for it. The index is left as it was; rebuild it afterwards.
void replace_document(Analysis& analysis, std::size_t file, DocumentPtr document,
                      const config::SelectionArgs& selection);

// A new index over the documents of `analysis.files`, with the walk's inventory and completeness
// of the index it replaces.
void rebuild_index(Analysis& analysis);

}  // namespace tovik::commands

// The workspace analysis: stages one to four of every pass.
#include "commands/analysis.hpp"

#include <malloc.h>

#include <algorithm>

#include "cache/parse_cache.hpp"
#include "paths/paths.hpp"

namespace tovik::commands {

namespace {

index::IndexedDocument indexed_document(const AnalyzedFile& file, const std::string& root) {
  index::IndexedDocument doc;
  doc.path = paths::relative_to(file.path, root).value_or(file.display_path);
  doc.display_path = file.display_path;
  doc.kind = file.kind.effective();
  doc.domain = file.path_policy.domain.value_or("");
  doc.language = file.document->language;
  const auto& frontmatter = file.document->frontmatter;
  doc.canonical = frontmatter && frontmatter->errors.empty() && frontmatter->canonical.value_or(false);
  doc.document = file.document;
  if (file.path_policy.site) doc.site = index::resolve_site(*file.path_policy.site, file.config->base_dir);
  return doc;
}

// The index holds every parsed document; it is complete when discovery kept every included
// file and each of them parsed.
std::shared_ptr<const index::WorkspaceIndex> build_index(const Analysis& analysis, workspace::Workspace& ws,
                                                         bool all_parsed) {
  auto built = std::make_shared<index::WorkspaceIndex>();
  built->root = analysis.root;
  built->complete = ws.complete && all_parsed;
  built->inventory = std::move(ws.inventory);
  built->documents.reserve(analysis.files.size());
  for (const auto& file : analysis.files) built->documents.push_back(indexed_document(file, analysis.root));
  index::finish_index(*built);
  return built;
}

}  // namespace

Result<Analysis> analyze(const AnalysisRequest& request) {
  workspace::DiscoveryRequest discovery;
  discovery.current_dir = request.current_dir;
  discovery.paths = request.paths;
  discovery.config = request.config;
  discovery.stdin_file = request.stdin_file;
  discovery.selection = request.selection;
  discovery.no_cache = request.no_cache;
  discovery.mode = request.mode;
  auto found = workspace::discover(discovery);
  if (!found) return Error{found.error()};
  workspace::Workspace& ws = *found;

  Analysis analysis;
  analysis.root = ws.root;
  analysis.incomplete_reasons = std::move(ws.incomplete_reasons);
  analysis.notes = std::move(ws.notes);
  analysis.exclusions = std::move(ws.exclusions);
  analysis.configurations = std::move(ws.configurations);

  std::vector<ParseInput> inputs;
  inputs.reserve(ws.documents.size());
  for (const auto& doc : ws.documents) inputs.push_back({doc.path, doc.stdin_text});
  cache::ParseCache cache(cache::cache_directory(ws.root), !request.no_cache);
  std::vector<ParseResult> parsed = parse_inputs(inputs, cached_parser(cache));
  // The syntax trees and read buffers of the parsing threads are freed by now, but their arenas
  // keep the pages; give them back before the documents are used together.
  ::malloc_trim(0);

  bool all_parsed = true;
  for (std::size_t i = 0; i < ws.documents.size(); ++i) {
    auto& doc = ws.documents[i];
    if (auto* error = std::get_if<std::string>(&parsed[i])) {
      analysis.incomplete_reasons.push_back({doc.display_path, *error});
      all_parsed = false;
      continue;
    }
    AnalyzedFile file;
    file.path = doc.path;
    file.display_path = doc.display_path;
    file.selected = doc.selected;
    file.config = doc.config;
    file.config_name = doc.config_name;
    file.document = std::get<DocumentPtr>(parsed[i]);
    file.path_policy = config::path_policy(*file.config, file.path);
    file.kind = config::resolve_kind(file.document->frontmatter, file.path_policy.configured_kind);
    config::Selection selection = config::effective_selection(*file.config, request.selection);
    file.preview = selection.preview;
    file.enabled_rules = config::enabled_rules(*file.config, file.path, selection, file.kind.effective());
    analysis.files.push_back(std::move(file));
  }
  analysis.index = build_index(analysis, ws, all_parsed);
  std::sort(analysis.incomplete_reasons.begin(), analysis.incomplete_reasons.end());
  analysis.incomplete_reasons.erase(
      std::unique(analysis.incomplete_reasons.begin(), analysis.incomplete_reasons.end()),
      analysis.incomplete_reasons.end());
  return analysis;
}

rules::RunInput run_input(const Analysis& analysis, const std::string& current_dir,
                          const std::vector<std::string>& paths) {
  rules::RunInput input;
  input.root = analysis.root;
  input.index = analysis.index.get();
  if (analysis.index) input.index_complete = analysis.index->complete;
  for (const auto& path : paths) {
    input.input_paths.push_back(paths::normalize(path.starts_with('/') ? path : current_dir + "/" + path));
  }
  input.files.reserve(analysis.files.size());
  for (const auto& file : analysis.files) {
    rules::RunFile run_file;
    run_file.path = file.path;
    run_file.display_path = file.display_path;
    run_file.selected = file.selected;
    run_file.document = file.document.get();
    run_file.kind = &file.kind;
    run_file.config = file.config.get();
    run_file.domain = file.path_policy.domain;
    run_file.enabled = file.enabled_rules;
    input.files.push_back(std::move(run_file));
  }
  std::sort(input.files.begin(), input.files.end(),
            [](const rules::RunFile& a, const rules::RunFile& b) { return a.path < b.path; });
  return input;
}

}  // namespace tovik::commands

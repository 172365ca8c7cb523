// The server's workspace: full loads from disk, buffer texts in place of files, rule runs.
#include "server/project.hpp"

#include <algorithm>
#include <set>

#include "commands/parse_inputs.hpp"
#include "paths/paths.hpp"
#include "rules/cross_file/duplication.hpp"
#include "rules/cross_file/links.hpp"
#include "rules/engine.hpp"
#include "support/files.hpp"
#include "workspace/walk.hpp"

namespace tovik::server {

namespace {

// Discovery runs in check mode, rooted at the server's folder.
commands::AnalysisRequest request_for(const std::string& folder, const config::SelectionArgs& selection) {
  commands::AnalysisRequest request;
  request.current_dir = folder;
  request.selection = selection;
  request.mode = workspace::DiscoveryMode::check;
  return request;
}

}  // namespace

Project::Project(std::string folder, config::SelectionArgs selection)
    : folder_(std::move(folder)), selection_(std::move(selection)) {}

// Before any successful load, the folder stands in for the root.
const std::string& Project::root() const {
  return analysis_ ? analysis_->root : folder_;
}

// Indices into analysis_->files, so this must run again after every insertion or removal there.
void Project::reindex_paths() {
  by_path_.clear();
  by_display_.clear();
  if (!analysis_) return;
  for (std::size_t i = 0; i < analysis_->files.size(); ++i) {
    by_path_[analysis_->files[i].path] = i;
    by_display_[analysis_->files[i].display_path] = i;
  }
}

// The old analysis is dropped first, so a failed analyze leaves the project unloaded and locate
// says so. Buffers outside the root are skipped, and failures of single buffers are not reported.
// The index is rebuilt once, and only when some buffer applied.
std::optional<std::string> Project::load(const std::map<std::string, std::string>& buffers,
                                         std::vector<std::string>& notes) {
  analysis_.reset();
  summaries_.clear();  // configuration and kinds may have changed with the reload
  // Clearing the maps now keeps them from holding indices into the discarded analysis.
  reindex_paths();
  auto analysis = commands::analyze(request_for(folder_, selection_));
  if (!analysis) return analysis.error();
  analysis_ = std::move(*analysis);
  for (const auto& reason : analysis_->incomplete_reasons)
    notes.push_back(reason.path + ": " + reason.message);
  reindex_paths();
  bool changed = false;
  for (const auto& [path, text] : buffers) {
    if (!paths::within(path, analysis_->root)) continue;
    auto why = apply_text(path, text);
    changed = changed || !why;
  }
  if (changed) commands::rebuild_index(*analysis_);
  return std::nullopt;
}

// Returns an index for a known file. A non-empty reason means the file cannot be analysed. An
// empty string marks a Markdown file under the root that discovery has not collected. The
// outside-root check comes before the exclusion check.
std::variant<std::size_t, std::string> Project::locate(const std::string& path) const {
  if (!analysis_) return std::string("the workspace configuration could not be loaded");
  if (auto it = by_path_.find(path); it != by_path_.end()) return it->second;
  if (!paths::within(path, analysis_->root)) return "it is outside the workspace " + analysis_->root;
  for (const auto& exclusion : analysis_->exclusions) {
    if (exclusion.path == path) return workspace::exclusion_reason(exclusion);
  }
  if (!workspace::is_markdown_path(path)) return std::string("it is not a .md or .markdown file");
  return std::string();  // not discovered: a new file, or one that discovery skips
}

// A known file is reparsed in place. An unknown one goes through a one-file analysis that treats
// the text as a stdin file. The cross-file index is not rebuilt here; callers do that.
std::optional<std::string> Project::apply_text(const std::string& path, const std::string& text) {
  auto where = locate(path);
  if (auto* why = std::get_if<std::string>(&where); why && !why->empty()) return *why;
  if (auto* file = std::get_if<std::size_t>(&where)) {
    auto parsed = commands::parse_text(text);
    if (auto* error = std::get_if<std::string>(&parsed)) return *error;
    commands::replace_document(*analysis_, *file, std::get<commands::DocumentPtr>(std::move(parsed)),
                               selection_);
    return std::nullopt;
  }
  // A file discovery did not collect: discovery decides about it as about a stdin file.
  commands::AnalysisRequest request = request_for(folder_, selection_);
  request.stdin_file = workspace::StdinFile{path, text};
  auto single = commands::analyze(request);
  if (!single) return single.error();
  for (auto& file : single->files) {
    if (file.path != path) continue;
    // The insertion point keeps files sorted by path, which this lower_bound itself depends on.
    auto at =
        std::lower_bound(analysis_->files.begin(), analysis_->files.end(), path,
                         [](const commands::AnalyzedFile& f, const std::string& p) { return f.path < p; });
    analysis_->files.insert(at, std::move(file));
    reindex_paths();
    return std::nullopt;
  }
  for (const auto& exclusion : single->exclusions) {
    if (exclusion.path == path) return workspace::exclusion_reason(exclusion);
  }
  for (const auto& reason : single->incomplete_reasons) {
    // Reasons reported for "." are passed over; the first other reason's message is returned.
    if (reason.path != ".") return reason.message;
  }
  return std::string("workspace discovery does not collect it");
}

// The index is rebuilt only when the text applied.
std::optional<std::string> Project::set_text(const std::string& path, const std::string& text) {
  auto why = apply_text(path, text);
  if (!why) commands::rebuild_index(*analysis_);
  return why;
}

// Paths not in the analysis are ignored. If the file on disk cannot be read or parsed, it leaves
// the analysis instead of keeping the buffer's text.
void Project::revert(const std::string& path) {
  if (!analysis_) return;
  auto it = by_path_.find(path);
  if (it == by_path_.end()) return;
  auto text = files::read_file(path);
  std::optional<commands::ParseResult> parsed;
  if (text) parsed = commands::parse_text(std::move(*text));
  if (parsed && std::holds_alternative<commands::DocumentPtr>(*parsed)) {
    commands::replace_document(*analysis_, it->second, std::get<commands::DocumentPtr>(std::move(*parsed)),
                               selection_);
  } else {
    analysis_->files.erase(analysis_->files.begin() + static_cast<std::ptrdiff_t>(it->second));
    reindex_paths();
  }
  commands::rebuild_index(*analysis_);
}

// Every file goes into the run so cross-file rules see the whole workspace, but only wanted paths
// are selected. Each selected file gets an entry even without findings. Findings for other files
// are dropped: with wanted {a.md}, b.md's findings are discarded.
RunResult Project::run(const std::vector<std::string>& wanted) const {
  RunResult result;
  if (!analysis_) return result;
  std::set<std::string, std::less<>> selected(wanted.begin(), wanted.end());
  rules::RunInput input = commands::run_input(*analysis_, analysis_->root, {});
  std::map<std::string, std::string, std::less<>> display_to_path;
  for (auto& file : input.files) {
    file.selected = selected.count(file.path) != 0;
    if (file.selected) {
      display_to_path[std::string(file.display_path)] = file.path;
      result.files[std::string(file.path)].display_path = file.display_path;
    }
  }
  rules::Runners runners;
  // The runner captures `this`, so the project must outlive the run_rules call.
  runners.cross_file = [this](const rules::RunInput& in) { return cross_file(in); };
  rules::RunOutput output = rules::run_rules(input, runners);
  for (auto& d : output.diagnostics) {
    auto it = display_to_path.find(d.filename);
    if (it != display_to_path.end()) result.files[it->second].diagnostics.push_back(std::move(d));
  }
  for (auto& [path, findings] : result.files) diagnostics::sort_diagnostics(findings.diagnostics);
  for (const auto& reason : output.incomplete_reasons)
    result.incomplete.push_back(reason.path + ": " + reason.message);
  return result;
}

// Link checks always run, while duplication checks run only when some file enables a DUP or OWN
// code; otherwise the cache is emptied. Cached summaries are moved out, used, then stored again
// keyed by document pointer.
rules::CrossFileOutput Project::cross_file(const rules::RunInput& input) const {
  rules::CrossFileOutput out;
  rules::cross_file::check_links(input, out);
  bool duplication = std::any_of(input.files.begin(), input.files.end(), [](const rules::RunFile& file) {
    return std::any_of(file.enabled.begin(), file.enabled.end(), [](std::string_view code) {
      return code.starts_with("DUP") || code.starts_with("OWN");
    });
  });
  if (!duplication) {
    summaries_.clear();
    return out;
  }
  // Owning pointers let each kept summary hold its document alive, so its address key cannot be
  // reused by another document.
  std::unordered_map<const md::Document*, commands::DocumentPtr> held;
  for (const auto& file : analysis_->files) held.emplace(file.document.get(), file.document);
  std::unordered_map<const md::Document*, KeptSummary> kept;
  std::vector<rules::cross_file::DuplicationSummary> summaries;
  summaries.reserve(input.files.size());
  for (const auto& file : input.files) {
    auto known = summaries_.find(file.document);
    if (known != summaries_.end()) {
      summaries.push_back(std::move(known->second.summary));
    } else {
      summaries.push_back(rules::cross_file::summarize_for_duplication(file));
    }
  }
  rules::cross_file::check_duplication(input, summaries, out);
  // Summaries of documents that left the project go with them.
  for (std::size_t i = 0; i < input.files.size(); ++i) {
    const md::Document* document = input.files[i].document;
    auto owner = held.find(document);
    // Input documents the analysis no longer holds lose their cached summary.
    if (owner == held.end()) continue;
    kept.emplace(document, KeptSummary{owner->second, std::move(summaries[i])});
  }
  summaries_ = std::move(kept);
  return out;
}

// The shared pointer keeps the document alive even if it is later replaced in the analysis.
commands::DocumentPtr Project::document(const std::string& path) const {
  auto it = by_path_.find(path);
  if (it == by_path_.end()) return nullptr;
  return analysis_->files[it->second].document;
}

// The pointer refers into the current analysis and becomes invalid on any reload, revert or
// replacement.
const std::string* Project::source_of(const std::string& display_path) const {
  auto it = by_display_.find(display_path);
  if (it == by_display_.end()) return nullptr;
  return &analysis_->files[it->second].document->source;
}

std::optional<std::string> Project::path_of(const std::string& display_path) const {
  auto it = by_display_.find(display_path);
  if (it == by_display_.end()) return std::nullopt;
  return analysis_->files[it->second].path;
}

}  // namespace tovik::server

// The workspace analysis: stages one to four of every pass.
#include "commands/analysis.hpp"

#include <malloc.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "cache/parse_cache.hpp"
#include "catalogue/catalogue.hpp"
#include "config/site_generator.hpp"
#include "index/anchors.hpp"
#include "paths/paths.hpp"
#include "support/allocator.hpp"
#include "support/stage_times.hpp"

namespace tovik::commands {

namespace {

// The resolved sites of a pass, one per mapping (a mapping belongs to one configuration).
using SiteTable = std::map<const config::SiteMapping*, index::SharedSite>;

index::IndexedDocument indexed_document(AnalyzedFile& file, const std::string& root, SiteTable& sites) {
  index::IndexedDocument doc;
  doc.path = paths::relative_to(file.path, root).value_or(file.display_path);
  doc.display_path = file.display_path;
  doc.kind = file.kind.effective();
  if (file.path_policy.domain) doc.domain = *file.path_policy.domain;
  doc.language = file.document->language;
  const auto& frontmatter = file.document->frontmatter;
  doc.canonical = frontmatter && frontmatter->errors.empty() && frontmatter->canonical.value_or(false);
  doc.document = file.document;
  if (const config::SiteMapping* mapping = file.path_policy.site) {
    auto it = sites.find(mapping);
    if (it == sites.end())
      it = sites.emplace(mapping, index::resolve_site(*mapping, file.config->base_dir)).first;
    doc.site = it->second;
  }
  doc.anchor_cell.set(std::move(file.anchors));
  return doc;
}

// The index holds every parsed document; it is complete when discovery kept every included
// file and each of them parsed.
std::shared_ptr<const index::WorkspaceIndex> build_index(Analysis& analysis, workspace::Workspace& ws,
                                                         bool all_parsed) {
  auto built = std::make_shared<index::WorkspaceIndex>();
  built->root = analysis.root;
  built->complete = ws.complete && all_parsed;
  built->inventory = std::move(ws.inventory);
  built->documents.reserve(analysis.files.size());
  SiteTable sites;
  for (auto& file : analysis.files) built->documents.push_back(indexed_document(file, analysis.root, sites));
  index::finish_index(*built);
  return built;
}

// The pass's selections and enabled rules, computed once per configuration and once per distinct
// configuration, kind and matching per-file ignores: the files alike in these share one list.
class EnabledRulesTable {
 public:
  explicit EnabledRulesTable(const config::SelectionArgs& args) : args_(args) {}

  const config::Selection& selection(const config::Config& config) {
    auto it = selections_.find(&config);
    if (it == selections_.end())
      it = selections_.emplace(&config, config::effective_selection(config, args_)).first;
    return it->second;
  }

  // `config_path` is the file's path for the configuration's globs.
  rules::EnabledCodes codes(const config::Config& config, const std::string& file,
                            const std::optional<std::string>& config_path,
                            std::optional<config::DocumentKind> kind) {
    Key key{&config, kind, config::matching_per_file_ignores(config, config_path)};
    auto it = codes_.find(key);
    if (it == codes_.end()) {
      rules::EnabledCodes codes(config::enabled_rules(config, file, selection(config), kind));
      it = codes_.emplace(std::move(key), std::move(codes)).first;
    }
    return it->second;
  }

 private:
  struct Key {
    const config::Config* config;
    std::optional<config::DocumentKind> kind;
    std::vector<bool> ignores;
    auto operator<=>(const Key&) const = default;
  };
  const config::SelectionArgs& args_;
  std::map<const config::Config*, config::Selection> selections_;
  std::map<Key, rules::EnabledCodes> codes_;
};

// Whether any file of the workspace may enable a duplication or ownership rule: one of them is
// selected and not ignored by some configuration's selection (kinds and per-file ignores can
// only take codes away).
bool may_compare(const workspace::Workspace& ws, const config::SelectionArgs& args) {
  std::set<const config::Config*> seen;
  for (const auto& doc : ws.documents) {
    if (!seen.insert(doc.config.get()).second) continue;
    const config::Selection selection = config::effective_selection(*doc.config, args);
    for (const auto& spec : catalogue::catalogue()) {
      const std::string_view code = spec.code;
      if ((code.starts_with("DUP") || code.starts_with("OWN")) &&
          config::rule_enabled(code, selection, *doc.config, std::nullopt))
        return true;
    }
  }
  return false;
}

// Lets go of what only the document's own rules, its duplication summary and its anchors read,
// once those are made: the sentences, and the blocks unless a comment (a suppression) needs them
// to find what it covers.
void release_document(md::Document& doc) {
  std::vector<md::Sentence>().swap(doc.sentences);
  for (md::Block& block : doc.blocks) block.drop_sentences();
  if (!doc.comments.empty()) return;
  std::vector<md::Block>().swap(doc.blocks);
  for (md::Section& section : doc.sections) section.blocks = md::IndexList();
}

// Below this size a text is parsed faster than its entry is found and read (40 000 pages of about
// 500 bytes each checked warm in 1.54 s with an entry per page, in 1.20 s without).
constexpr std::size_t kSmallestCachedText = 1024;

// Below this size a text's own rules cost less than opening an entry file for their findings
// (40 000 pages of about 700 bytes each ran slower warm with findings entries than without).
constexpr std::size_t kSmallestCachedFindings = 4096;

// The document's own rules, found in the cache when an unchanged text of some size was checked
// before under the same policy, otherwise run (and stored).
rules::FileRuleResult document_rules(cache::ParseCache& cache, const rules::RunFile& run,
                                     const rules::RunInput& root_only) {
  if (!cache.enabled() || run.document->source.size() < kSmallestCachedFindings)
    return rules::run_document_rules(run, root_only);
  cache::FindingsPolicy policy;
  policy.root = root_only.root;
  policy.path = run.path;
  policy.display_path = run.display_path;
  policy.kind = run.kind;
  policy.domain = &run.domain;
  policy.enabled = &run.enabled.list();
  policy.config = run.config;
  const std::string& source = run.document->source;
  const cache::FindingsKey key = cache::findings_key(policy, source);
  if (auto found = cache.find_findings(key, run.display_path, source.size(), run.enabled.set())) {
    found->enabled = run.enabled;
    return std::move(*found);
  }
  rules::FileRuleResult result = rules::run_document_rules(run, root_only);
  cache.store_findings(key, run.display_path, result);
  return result;
}

}  // namespace

Result<Analysis> analyze(const AnalysisRequest& request) {
  std::optional<stage_times::Scope> timed(std::in_place, stage_times::Stage::parse);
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
  // A large pass asks for huge pages in the main thread's heap as it grows (the parsing threads
  // do the same for theirs).
  const bool large = ws.documents.size() >= kMinInputsForWorkers;
  if (large) allocator::use_huge_pages();

  Analysis analysis;
  analysis.root = ws.root;
  analysis.incomplete_reasons = std::move(ws.incomplete_reasons);
  analysis.notes = std::move(ws.notes);
  analysis.exclusions = std::move(ws.exclusions);
  analysis.configurations = std::move(ws.configurations);

  // The paths go to the parser and come back, so each is held once.
  std::vector<ParseInput> inputs;
  inputs.reserve(ws.documents.size());
  for (auto& doc : ws.documents) inputs.push_back({std::move(doc.path), std::move(doc.stdin_text)});
  // Documents that are trimmed after their rules must be nobody else's: the cache then hands
  // each input a document of its own even where two texts are the same.
  const bool early = request.rules_while_parsing;
  cache::ParseCache cache(cache::cache_directory(ws.root), !request.no_cache, /*share=*/!early);
  cache.parse_below(kSmallestCachedText);
  // Each input's record is filled on the thread that parsed it.
  std::vector<AnalyzedFile> records(ws.documents.size());
  EnabledRulesTable enabled_rules(request.selection);
  std::mutex enabled_rules_mutex;
  const bool compare = early && may_compare(ws, request.selection);
  rules::RunInput root_only;
  root_only.root = ws.root;
  auto after_parse = [&](std::size_t i, ParseResult& parsed) {
    const DocumentPtr* doc = std::get_if<DocumentPtr>(&parsed);
    if (doc == nullptr) return;
    const workspace::WorkspaceDocument& found = ws.documents[i];
    const std::string& path = inputs[i].path;
    const config::Config& config = *found.config;
    AnalyzedFile& file = records[i];
    std::optional<std::string> config_path = config::config_path_of(config, path);
    file.path_policy = config::path_mappings(config, config_path);
    file.kind = config::resolve_kind((*doc)->frontmatter.get(), file.path_policy.configured_kind);
    {
      std::lock_guard lock(enabled_rules_mutex);
      file.preview = enabled_rules.selection(config).preview;
      file.enabled_rules = enabled_rules.codes(config, path, config_path, file.kind.effective());
    }
    if (!early) return;
    rules::RunFile run;
    run.path = path;
    run.display_path = found.display_path;
    run.selected = found.selected;
    run.document = doc->get();
    run.kind = &file.kind;
    run.config = &config;
    if (file.path_policy.domain) run.domain = *file.path_policy.domain;
    run.enabled = file.enabled_rules;
    if (found.selected) {
      stage_times::ThreadScope timed(stage_times::Stage::parse, stage_times::Stage::file_rules);
      rules::FileRuleResult result = document_rules(cache, run, root_only);
      // Most documents have nothing to report: no record is kept for them.
      if (result.diagnostics.empty() && result.incomplete.empty() && result.incomplete_reasons.empty() &&
          result.declarations.empty()) {
        file.document_rules_empty = true;
      } else {
        file.document_rules = std::make_unique<rules::FileRuleResult>(std::move(result));
      }
    }
    if (compare) {
      stage_times::ThreadScope timed(stage_times::Stage::parse, stage_times::Stage::cross_file);
      file.duplication =
          std::make_unique<rules::cross_file::DuplicationSummary>(rules::cross_file::summarize_document(run));
    }
    const config::SiteMapping* site = file.path_policy.site;
    file.anchors = std::make_unique<const index::PageAnchors>(index::page_anchors(
        **doc, site ? config::parse_site_generator(site->generator).value_or(config::SiteGenerator::none)
                    : config::SiteGenerator::none));
    // The cache gave this input a document of its own, created mutable.
    release_document(const_cast<md::Document&>(**doc));
  };
  std::vector<ParseResult> parsed = parse_inputs(inputs, cached_parser(cache), after_parse);
  for (std::size_t i = 0; i < inputs.size(); ++i) ws.documents[i].path = std::move(inputs[i].path);
  std::vector<ParseInput>().swap(inputs);
  // The syntax trees and read buffers of the parsing threads are freed by now, but their arenas
  // keep the pages; give them back before the documents are used together.
  ::malloc_trim(0);
  if (large) allocator::use_huge_pages();

  bool all_parsed = true;
  analysis.files.reserve(ws.documents.size());
  for (std::size_t i = 0; i < ws.documents.size(); ++i) {
    auto& doc = ws.documents[i];
    if (auto* error = std::get_if<std::string>(&parsed[i])) {
      analysis.incomplete_reasons.push_back({doc.display_path, std::move(*error)});
      all_parsed = false;
      continue;
    }
    AnalyzedFile& file = analysis.files.emplace_back(std::move(records[i]));
    file.path = std::move(doc.path);
    file.display_path = std::move(doc.display_path);
    file.selected = doc.selected;
    file.config = std::move(doc.config);
    file.config_name = std::move(doc.config_name);
    file.document = std::move(std::get<DocumentPtr>(parsed[i]));
  }
  std::vector<AnalyzedFile>().swap(records);
  std::vector<ParseResult>().swap(parsed);
  analysis.files.shrink_to_fit();
  timed.emplace(stage_times::Stage::index);
  analysis.index = build_index(analysis, ws, all_parsed);
  if (large) allocator::use_huge_pages();
  std::sort(analysis.incomplete_reasons.begin(), analysis.incomplete_reasons.end());
  analysis.incomplete_reasons.erase(
      std::unique(analysis.incomplete_reasons.begin(), analysis.incomplete_reasons.end()),
      analysis.incomplete_reasons.end());
  return analysis;
}

void replace_document(Analysis& analysis, std::size_t file, DocumentPtr document,
                      const config::SelectionArgs& selection) {
  AnalyzedFile& analyzed = analysis.files.at(file);
  analyzed.document = std::move(document);
  const config::Config& config = *analyzed.config;
  std::optional<std::string> config_path = config::config_path_of(config, analyzed.path);
  analyzed.path_policy = config::path_mappings(config, config_path);
  analyzed.kind = config::resolve_kind(analyzed.document->frontmatter.get(), analyzed.path_policy.configured_kind);
  EnabledRulesTable enabled_rules(selection);
  analyzed.preview = enabled_rules.selection(config).preview;
  analyzed.enabled_rules = enabled_rules.codes(config, analyzed.path, config_path, analyzed.kind.effective());
}

void rebuild_index(Analysis& analysis) {
  workspace::Workspace ws;
  if (analysis.index) {
    ws.complete = analysis.index->complete;
    if (analysis.index->inventory) ws.inventory = *analysis.index->inventory;
  }
  analysis.index = build_index(analysis, ws, true);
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
    if (file.path_policy.domain) run_file.domain = *file.path_policy.domain;
    run_file.enabled = file.enabled_rules;
    run_file.document_rules = file.document_rules.get();
    run_file.document_rules_empty = file.document_rules_empty;
    run_file.duplication = file.duplication.get();
    input.files.push_back(std::move(run_file));
  }
  auto by_path = [](const rules::RunFile& a, const rules::RunFile& b) { return a.path < b.path; };
  // Discovery order is nearly always byte order already.
  if (!std::is_sorted(input.files.begin(), input.files.end(), by_path))
    std::sort(input.files.begin(), input.files.end(), by_path);
  return input;
}

}  // namespace tovik::commands

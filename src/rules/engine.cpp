// The rule run over one pass.
#include "rules/engine.hpp"

#include <algorithm>
#include <iterator>
#include <map>

#include "catalogue/catalogue.hpp"
#include "config/kind.hpp"
#include "paths/paths.hpp"
#include "rules/kind_rules.hpp"
#include "support/stage_times.hpp"

namespace tovik::rules {

namespace {

using diagnostics::Diagnostic;

// Moves `items` to the end of `out` and lets go of their list. An empty `out` without room for
// them takes the list over, and `out` grows at least twofold when it must: a file with a hundred
// thousand findings is then held in one list at a time, not in two and a third that grows by copies.
void move_append(std::vector<Diagnostic>& out, std::vector<Diagnostic>& items) {
  if (out.empty() && out.capacity() < items.size()) {
    out.swap(items);
  } else {
    if (out.capacity() < out.size() + items.size())
      out.reserve(std::max(out.size() + items.size(), 2 * out.capacity()));
    std::move(items.begin(), items.end(), std::back_inserter(out));
  }
  std::vector<Diagnostic>().swap(items);
}

// Keeps only the diagnostics whose code is enabled: a runner that emits more is not trusted.
void append_enabled(std::vector<Diagnostic>& out, std::vector<Diagnostic>&& found, const CodeSet& enabled) {
  std::erase_if(found, [&](const Diagnostic& d) { return !enabled.count(d.code); });
  move_append(out, found);
}

// The more specific diagnosis wins: STL001 over an STL003 or STL004 finding of the same range.
void deduplicate_stl001(std::vector<Diagnostic>& diagnostics) {
  std::vector<diagnostics::ByteRange> specific;
  for (const auto& d : diagnostics) {
    if (d.code == "STL003" || d.code == "STL004") specific.push_back(d.byte_range);
  }
  if (specific.empty()) return;
  std::erase_if(diagnostics, [&](const Diagnostic& d) {
    return d.code == "STL001" && std::find(specific.begin(), specific.end(), d.byte_range) != specific.end();
  });
}

const CodeSet& all_codes() {
  static const CodeSet codes = [] {
    CodeSet all;
    for (const auto& spec : catalogue::catalogue()) all.insert(spec.code);
    return all;
  }();
  return codes;
}

bool is_cross_file(std::string_view code) {
  const catalogue::RuleSpec* spec = catalogue::rule_spec(code);
  return spec && spec->cross_file;
}

// The input's display paths and whether each file is selected, for the retention of findings in
// unselected files; empty when every file is selected (nothing is then looked up).
class SelectedFiles {
 public:
  explicit SelectedFiles(const std::vector<RunFile>& files) {
    bool all = std::all_of(files.begin(), files.end(), [](const RunFile& f) { return f.selected; });
    if (all) return;
    entries_.reserve(files.size());
    for (const auto& file : files) entries_.emplace_back(file.display_path, file.selected);
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  // Whether the file shown as `display_path` is selected (the last one, should two share it).
  bool is_selected(std::string_view display_path) const {
    auto it = std::upper_bound(entries_.begin(), entries_.end(), display_path,
                               [](std::string_view p, const auto& entry) { return p < entry.first; });
    return it != entries_.begin() && std::prev(it)->first == display_path && std::prev(it)->second;
  }

 private:
  std::vector<std::pair<std::string_view, bool>> entries_;
};

// Whether a diagnostic of an unselected file stays in the report: a cross-file finding that
// points into a selected file, or a directory pointer at a directory the command line named.
bool retained(const Diagnostic& d, const SelectedFiles& selected, const RunInput& input) {
  if (!is_cross_file(d.code)) return false;
  for (const auto& related : d.related) {
    if (selected.is_selected(related.filename)) return true;
  }
  if (d.code == "PTR002") {
    for (const auto& related : d.related) {
      std::string dir = paths::normalize(input.root + "/" + related.filename);
      for (const auto& in : input.input_paths) {
        if (paths::within(dir, in)) return true;
      }
    }
  }
  return false;
}

}  // namespace

EnabledCodes::EnabledCodes(std::vector<std::string_view> codes) {
  if (codes.empty()) return;
  std::uint32_t runners = 0;
  for (std::string_view code : codes) {
    if (const catalogue::RuleSpec* spec = catalogue::rule_spec(code))
      runners |= std::uint32_t{1} << static_cast<unsigned>(spec->runner);
  }
  CodeSet set(codes.begin(), codes.end());
  shared_ = std::make_shared<const Shared>(Shared{std::move(codes), std::move(set), runners});
}

const std::vector<std::string_view>& EnabledCodes::list() const {
  static const std::vector<std::string_view> none;
  return shared_ ? shared_->list : none;
}

const CodeSet& EnabledCodes::set() const {
  static const CodeSet none;
  return shared_ ? shared_->set : none;
}

RunnerOutput unfinished(const FileContext& context, catalogue::RuleRunner runner) {
  RunnerOutput out;
  for (std::string_view code : context.enabled) {
    const catalogue::RuleSpec* spec = catalogue::rule_spec(code);
    if (spec && spec->runner == runner) out.incomplete.insert(code);
  }
  return out;
}

FileRuleResult run_document_rules(const RunFile& file, const RunInput& input, const Runners& runners) {
  FileRuleResult result;
  result.enabled = file.enabled;
  const CodeSet& enabled = result.enabled.set();
  FileContext context{file, enabled, input};

  if (file.kind) {
    if (auto d = kind_diagnostic(*file.kind, file.display_path, file.document->source);
        d && enabled.count(d->code)) {
      result.diagnostics.push_back(std::move(*d));
    }
  }
  if (result.enabled.has_runner(catalogue::RuleRunner::normative)) {
    RunnerOutput out = runners.normative(context);
    append_enabled(result.diagnostics, std::move(out.diagnostics), enabled);
    result.incomplete.insert(out.incomplete.begin(), out.incomplete.end());
  }
  if (result.enabled.has_runner(catalogue::RuleRunner::heuristic)) {
    RunnerOutput out = runners.heuristic(context);
    append_enabled(result.diagnostics, std::move(out.diagnostics), enabled);
    result.incomplete.insert(out.incomplete.begin(), out.incomplete.end());
  }
  deduplicate_stl001(result.diagnostics);
  return result;
}

void run_link_rules(const RunFile& file, const RunInput& input, FileRuleResult& result,
                    const Runners& runners) {
  const CodeSet& enabled = result.enabled.set();
  if (!enabled.count("LNK001")) return;
  FileContext context{file, enabled, input};
  RunnerOutput out = runners.local_links(context, input);
  append_enabled(result.diagnostics, std::move(out.diagnostics), enabled);
  for (auto& message : out.incomplete_reasons) result.incomplete_reasons.push_back(std::move(message));
  if (out.incomplete.count("LNK001")) result.incomplete.insert("LNK001");
}

FileRuleResult run_file_rules(const RunFile& file, const RunInput& input, const Runners& runners) {
  FileRuleResult result = run_document_rules(file, input, runners);
  run_link_rules(file, input, result, runners);
  return result;
}

RunOutput run_rules(const RunInput& input, const Runners& runners) {
  RunOutput output;
  output.declarations.resize(input.files.size());

  CrossFileOutput cross;
  bool any_cross_file = std::any_of(input.files.begin(), input.files.end(), [](const RunFile& f) {
    return std::any_of(f.enabled.begin(), f.enabled.end(), is_cross_file);
  });
  if (any_cross_file) {
    stage_times::Scope timed(stage_times::Stage::cross_file);
    cross = runners.cross_file(input);
  }
  stage_times::Scope timed(stage_times::Stage::file_rules);

  std::map<std::string, std::vector<Diagnostic>, std::less<>> cross_by_file;
  for (auto& d : cross.diagnostics) cross_by_file[d.filename].push_back(std::move(d));
  std::vector<Diagnostic>().swap(cross.diagnostics);
  // The files' kept findings, joined into one list at the end: a list grown as it goes would hold
  // its findings twice each time it grows.
  std::vector<std::vector<Diagnostic>> kept;

  SelectedFiles selected(input.files);

  for (std::size_t i = 0; i < input.files.size(); ++i) {
    const RunFile& file = input.files[i];
    auto received = cross_by_file.find(file.display_path);
    FileRuleResult result;
    if (file.selected && (file.document_rules != nullptr || file.document_rules_empty)) {
      // The document's own rules ran as it was parsed; the links wait for the whole index.
      if (file.document_rules != nullptr) {
        result = std::move(*file.document_rules);
      } else {
        result.enabled = file.enabled;
      }
      run_link_rules(file, input, result, runners);
    } else if (file.selected) {
      result = run_file_rules(file, input, runners);
    } else if (received != cross_by_file.end()) {
      result.enabled = file.enabled;
      result.incomplete = all_codes();
    } else {
      continue;
    }
    if (received != cross_by_file.end()) {
      for (auto& d : received->second) result.diagnostics.push_back(std::move(d));
    }
    if (auto it = cross.incomplete.find(std::string(file.display_path)); it != cross.incomplete.end()) {
      result.incomplete.insert(it->second.begin(), it->second.end());
    }
    if (!input.index_complete) {
      for (const auto& spec : catalogue::catalogue()) {
        if (spec.cross_file) result.incomplete.insert(spec.code);
      }
    }

    bool generated = file.kind && file.kind->effective() == config::DocumentKind::generated;
    if (generated) {
      result.diagnostics.clear();
    } else {
      SuppressionResult evaluated =
          evaluate_suppressions(*file.document, std::string(file.display_path), std::move(result.diagnostics),
                                result.enabled.set(), result.incomplete);
      result.diagnostics = std::move(evaluated.diagnostics);
      result.declarations = std::move(evaluated.declarations);
    }

    if (!file.selected) {
      std::erase_if(result.diagnostics, [&](const Diagnostic& d) { return !retained(d, selected, input); });
    }
    if (!result.diagnostics.empty()) kept.push_back(std::move(result.diagnostics));
    for (auto& message : result.incomplete_reasons) {
      output.incomplete_reasons.push_back({std::string(file.display_path), std::move(message)});
    }
    output.declarations[i] = std::move(result.declarations);
  }

  // A single list is taken over as it is; several are moved into one list of their total size.
  if (kept.size() > 1) {
    std::size_t total = 0;
    for (const auto& list : kept) total += list.size();
    output.diagnostics.reserve(total);
  }
  for (auto& list : kept) move_append(output.diagnostics, list);

  std::sort(output.incomplete_reasons.begin(), output.incomplete_reasons.end());
  output.incomplete_reasons.erase(
      std::unique(output.incomplete_reasons.begin(), output.incomplete_reasons.end()),
      output.incomplete_reasons.end());
  return output;
}

}  // namespace tovik::rules

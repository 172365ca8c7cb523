// Rule selection per file and path mappings.
#include "config/policy.hpp"

#include <algorithm>

#include "catalogue/selector.hpp"

namespace tovik::config {

namespace {

// Returns the highest specificity among the selectors that match `code`, or nothing when none
// matches. A later selector replaces the current best only when it is strictly more specific, but
// since only the number is returned, ties make no difference to the result.
std::optional<int> best_specificity(const std::vector<std::string>& selectors, std::string_view code) {
  std::optional<int> best;
  for (const std::string& selector : selectors) {
    auto s = catalogue::specificity(selector, code);
    if (s && (!best || *s > *best)) best = s;
  }
  return best;
}

// Scans every mapping and keeps the last one whose glob matches, so a later entry overrides an
// earlier one. A file with no config path (outside the base directory) matches nothing and yields
// a null pointer.
template <typename Mapping>
const Mapping* last_match(const std::vector<Mapping>& mappings,
                          const std::optional<std::string>& config_path) {
  if (!config_path) return nullptr;
  const Mapping* found = nullptr;
  for (const Mapping& mapping : mappings) {
    if (mapping.glob.matches(*config_path)) found = &mapping;
  }
  return found;
}

}  // namespace

std::optional<Error> validate_selection_args(const SelectionArgs& args) {
  // Returns the first selector that fails to parse as an error, checking in list order.
  auto check = [](const std::vector<std::string>& list) -> std::optional<Error> {
    for (const std::string& text : list) {
      auto selector = catalogue::parse_selector(text);
      if (!selector.ok()) return Error{selector.error()};
    }
    return std::nullopt;
  };
  // An absent --select is skipped; an empty but present one passes trivially.
  if (args.select) {
    if (auto error = check(*args.select)) return error;
  }
  return check(args.extend_select);
}

Selection effective_selection(const Config& config, const SelectionArgs& args) {
  Selection selection;
  // A given --select replaces the configured select list outright. --extend-select is then
  // appended to whichever list was chosen. The ignore list always comes from the configuration,
  // and preview is on when either source turns it on.
  selection.select = args.select ? *args.select : config.settings.lint.select;
  selection.select.insert(selection.select.end(), args.extend_select.begin(), args.extend_select.end());
  selection.ignore = config.settings.lint.ignore;
  selection.preview = config.settings.preview || args.preview;
  return selection;
}

bool rule_enabled(std::string_view code, const Selection& selection, const Config& config,
                  const std::optional<std::string>& config_path) {
  auto selected = best_specificity(selection.select, code);
  if (!selected) return false;
  // Ignore wins ties: when select and ignore both match at the same specificity, the rule is off.
  // The rule stays on only when its best select match is strictly more specific than its best
  // ignore match.
  auto ignored = best_specificity(selection.ignore, code);
  if (ignored && *ignored >= *selected) return false;
  // Per-file ignores ignore specificity entirely. Any matching selector in any entry whose glob
  // matches the path disables the rule, even one that a more specific select kept on.
  if (config_path) {
    for (const CompiledPerFileIgnore& entry : config.per_file_ignores) {
      if (!entry.glob.matches(*config_path)) continue;
      for (const std::string& selector : entry.selectors) {
        if (catalogue::specificity(selector, code)) return false;
      }
    }
  }
  return true;
}

bool scope_admits(catalogue::RuleScope scope, std::optional<DocumentKind> kind) {
  using catalogue::RuleScope;
  // An unresolved kind admits only any_file rules. A generated document admits no rules at all,
  // not even any_file ones, because this check comes before the switch.
  if (!kind) return scope == RuleScope::any_file;
  DocumentKind k = *kind;
  if (k == DocumentKind::generated) return false;
  switch (scope) {
    case RuleScope::any_file:
    case RuleScope::any_kind:
      return true;
    case RuleScope::long_lived:
      return k == DocumentKind::readme || k == DocumentKind::howto || k == DocumentKind::reference ||
             k == DocumentKind::runbook || k == DocumentKind::agents;
    case RuleScope::not_changelog:
      return k != DocumentKind::changelog;
    case RuleScope::howto_reference:
      return k == DocumentKind::howto || k == DocumentKind::reference;
    case RuleScope::howto_runbook:
      return k == DocumentKind::howto || k == DocumentKind::runbook;
    case RuleScope::howto_reference_runbook:
      return k == DocumentKind::howto || k == DocumentKind::reference || k == DocumentKind::runbook;
  }
  // Reached only for a scope value outside the cases above.
  return false;
}

std::vector<std::string_view> selected_rules(const Config& config, std::string_view file,
                                             const Selection& selection) {
  // The config path is computed once per file and reused for every rule in the catalogue.
  auto config_path = config_path_of(config, file);
  std::vector<std::string_view> codes;
  for (const catalogue::RuleSpec& spec : catalogue::catalogue()) {
    // Rules not marked stable are candidates only in preview mode.
    if (!selection.preview && !spec.stable) continue;
    if (rule_enabled(spec.code, selection, config, config_path)) codes.push_back(spec.code);
  }
  // Sorting makes the output order independent of the catalogue's order, comparing codes
  // lexicographically by char.
  std::sort(codes.begin(), codes.end());
  return codes;
}

std::vector<std::string_view> enabled_rules(const Config& config, std::string_view file,
                                            const Selection& selection, std::optional<DocumentKind> kind) {
  std::vector<std::string_view> codes = selected_rules(config, file, selection);
  // The kind filter runs after selection. A code that has no rule spec is dropped as well.
  std::erase_if(codes, [&](std::string_view code) {
    const catalogue::RuleSpec* spec = catalogue::rule_spec(code);
    return spec == nullptr || !scope_admits(spec->scope, kind);
  });
  return codes;
}

Result<std::vector<std::string_view>> enabled_rules(const Config& config, std::string_view file,
                                                    const SelectionArgs& args,
                                                    std::optional<DocumentKind> kind) {
  // Validation comes first, so a bad selector returns its error before any selection is computed.
  if (auto error = validate_selection_args(args)) return *error;
  return enabled_rules(config, file, effective_selection(config, args), kind);
}

PathPolicy path_policy(const Config& config, std::string_view file) {
  PathPolicy policy;
  policy.config_path = config_path_of(config, file);
  // PathMappings holds pointers into `config`; dereferencing them here copies the values into the
  // policy's own optionals.
  PathMappings mappings = path_mappings(config, policy.config_path);
  policy.configured_kind = mappings.configured_kind;
  if (mappings.domain) policy.domain = *mappings.domain;
  if (mappings.site) policy.site = *mappings.site;
  return policy;
}

PathMappings path_mappings(const Config& config, const std::optional<std::string>& config_path) {
  PathMappings mappings;
  // Each of the three lists is searched independently, so the kind, domain and site can come from
  // different entries.
  if (const auto* kind = last_match(config.kinds, config_path)) mappings.configured_kind = kind->kind;
  if (const auto* domain = last_match(config.domains, config_path)) mappings.domain = &domain->name;
  if (const auto* site = last_match(config.sites, config_path)) mappings.site = &site->site;
  return mappings;
}

std::vector<bool> matching_per_file_ignores(const Config& config,
                                            const std::optional<std::string>& config_path) {
  // The flags are index-aligned with config.per_file_ignores. Without a config path, every flag
  // stays false.
  std::vector<bool> matching(config.per_file_ignores.size(), false);
  if (!config_path) return matching;
  for (std::size_t i = 0; i < matching.size(); ++i)
    matching[i] = config.per_file_ignores[i].glob.matches(*config_path);
  return matching;
}

// Applies the same select and extend-select merge as effective_selection, but to the whole
// Settings. Preview can only be switched on here, never off.
Settings effective_settings(const Config& config, const SelectionArgs& args) {
  Settings settings = config.settings;
  if (args.select) settings.lint.select = *args.select;
  settings.lint.select.insert(settings.lint.select.end(), args.extend_select.begin(),
                              args.extend_select.end());
  if (args.preview) settings.preview = true;
  return settings;
}

}  // namespace tovik::config

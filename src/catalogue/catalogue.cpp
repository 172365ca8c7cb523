// The rule catalogue as one static table.
#include "catalogue/catalogue.hpp"

#include <algorithm>
#include <array>

#include "build_info.hpp"
#include "rule_pages_generated.hpp"

namespace tovik::catalogue {

namespace {

using FK = md::FragmentKind;
constexpr FK kNone[] = {FK::text};  // placeholder storage; rules that read nothing use an empty span
// The letters of each name give its kinds in array order (T text, L link_text, C inline_code, D
// link_destination), so kCTL lists inline_code first; these arrays fill the reads column of the
// table.
constexpr FK kTL[] = {FK::text, FK::link_text};
constexpr FK kTLC[] = {FK::text, FK::link_text, FK::inline_code};
constexpr FK kTLCD[] = {FK::text, FK::link_text, FK::inline_code, FK::link_destination};
constexpr FK kTLD[] = {FK::text, FK::link_text, FK::link_destination};
constexpr FK kD[] = {FK::link_destination};
constexpr FK kC[] = {FK::inline_code};
constexpr FK kCD[] = {FK::inline_code, FK::link_destination};
constexpr FK kCTL[] = {FK::inline_code, FK::text, FK::link_text};

// Size 0, so a row with `none` as its reads column reads no fragment kind even though the pointer
// is kNone; four rows use it: KND001, KND002, SUP001 and SUP002.
constexpr std::span<const FK> none{kNone, 0};

using S = RuleScope;
using R = RuleRunner;

// Columns: code, name, basis, reads, page, scope, runner, uses_filesystem, cross_file, stable.
// clang-format off
constexpr std::array<RuleSpec, 27> kCatalogue{{
    {"STL002", "deployment-state-assertion", "heuristic", kTL, generated::page_STL002, S::long_lived, R::heuristic, false, false, false},
    {"STL004", "unconstrained-version", "heuristic", kTLC, generated::page_STL004, S::long_lived, R::heuristic, false, false, false},
    {"RAT001", "rationale-before-procedure", "heuristic", kTL, generated::page_RAT001, S::howto_reference, R::heuristic, false, false, false},
    {"ORD001", "long-preamble", "heuristic", kTL, generated::page_ORD001, S::howto_runbook, R::heuristic, false, false, false},
    {"ORD002", "exceptions-before-procedure", "heuristic", kTL, generated::page_ORD002, S::howto_runbook, R::heuristic, false, false, false},
    {"MIX001", "conflicting-section-role", "heuristic", kTL, generated::page_MIX001, S::howto_reference_runbook, R::heuristic, false, false, false},
    {"VOX002", "excluded-scope-heading", "heuristic", kTL, generated::page_VOX002, S::long_lived, R::heuristic, false, false, false},
    {"VOX003", "production-narration", "heuristic", kTL, generated::page_VOX003, S::long_lived, R::heuristic, false, false, false},
    {"EVD001", "unsupported-evaluation", "heuristic", kTLCD, generated::page_EVD001, S::any_kind, R::heuristic, false, false, false},
    {"KND001", "missing-document-kind", "consistency", none, generated::page_KND001, S::any_file, R::kind, false, false, true},
    {"KND002", "invalid-document-kind", "consistency", none, generated::page_KND002, S::any_file, R::kind, false, false, true},
    {"STL001", "current-value-snapshot", "convention", kTLC, generated::page_STL001, S::long_lived, R::normative, false, false, false},
    {"STL003", "commit-snapshot", "convention", kTLC, generated::page_STL003, S::long_lived, R::normative, false, false, false},
    {"PTR001", "repository-root-pointer", "convention", kTLD, generated::page_PTR001, S::not_changelog, R::normative, false, false, false},
    {"PTR003", "unspecified-source-pointer", "convention", kTLCD, generated::page_PTR003, S::any_kind, R::normative, false, false, false},
    {"LNK001", "missing-local-link-target", "consistency", kD, generated::page_LNK001, S::any_file, R::local_links, true, false, true},
    {"RAT002", "design-choice-heading", "convention", kTL, generated::page_RAT002, S::howto_reference, R::normative, false, false, false},
    {"VOX001", "requester-conversation", "convention", kTL, generated::page_VOX001, S::long_lived, R::normative, false, false, false},
    {"SUP001", "invalid-suppression", "consistency", none, generated::page_SUP001, S::any_file, R::suppression, false, false, true},
    {"SUP002", "unused-suppression", "consistency", none, generated::page_SUP002, S::any_file, R::suppression, false, false, true},
    {"PTR002", "directory-pointer", "heuristic", kD, generated::page_PTR002, S::not_changelog, R::cross_file, true, true, false},
    {"LNK002", "missing-local-anchor", "consistency", kD, generated::page_LNK002, S::any_file, R::cross_file, true, true, false},
    {"DUP001", "repeated-definitions", "heuristic", kC, generated::page_DUP001, S::any_kind, R::cross_file, false, true, false},
    {"DUP002", "repeated-content-pointer", "heuristic", kCD, generated::page_DUP002, S::any_kind, R::cross_file, false, true, false},
    {"DUP003", "similar-paragraphs", "heuristic", kTLC, generated::page_DUP003, S::any_kind, R::cross_file, false, true, false},
    {"OWN001", "plan-definition-overlap", "heuristic", kC, generated::page_OWN001, S::any_kind, R::cross_file, false, true, false},
    {"OWN002", "ambiguous-owner", "heuristic", kCTL, generated::page_OWN002, S::any_kind, R::cross_file, false, true, false},
}};
// clang-format on

constexpr std::array<std::string_view, 12> kFamilies{"STL", "VOX", "PTR", "RAT", "ORD", "MIX",
                                                     "EVD", "KND", "LNK", "SUP", "DUP", "OWN"};

}  // namespace

// The span views the static table itself, so it stays valid for the whole program and keeps the
// table's row order, which is not sorted by code.
std::span<const RuleSpec> catalogue() {
  return kCatalogue;
}

const RuleSpec* rule_spec(std::string_view code) {
  // Asked for every enabled code of every document: a binary search over the codes in byte order.
  static const std::array<const RuleSpec*, kCatalogue.size()> by_code = [] {
    // Built once, on the first call, by this lambda; C++ initialises a function-local static
    // exactly once even when several threads call together. It holds pointers into kCatalogue, so
    // no row is copied.
    std::array<const RuleSpec*, kCatalogue.size()> specs{};
    for (std::size_t i = 0; i < kCatalogue.size(); ++i) specs[i] = &kCatalogue[i];
    // string_view comparison orders codes byte by byte, so DUP003 comes before EVD001 and KND001
    // before KND002, whatever their place in the table.
    std::sort(specs.begin(), specs.end(),
              [](const RuleSpec* a, const RuleSpec* b) { return a->code < b->code; });
    return specs;
  }();
  // Finds the first row whose code is not less than `code`, in about five comparisons for 27 rows.
  auto it = std::lower_bound(by_code.begin(), by_code.end(), code,
                             [](const RuleSpec* spec, std::string_view c) { return spec->code < c; });
  // The found row may only share a prefix: for the family text KND, lower_bound stops at KND001,
  // which differs, so the result is null; past the last code `it` is end and the result is null
  // too.
  return it != by_code.end() && (*it)->code == code ? *it : nullptr;
}

// Twelve prefixes in an order of their own, each the first three letters of some catalogue code.
std::span<const std::string_view> families() {
  return kFamilies;
}

std::string rule_doc_url(std::string_view path) {
  std::string reference = path.starts_with("spec/") ? "spec-v" + std::string(convention_version)
                                                    : "v" + std::string(program_version);
  // The repository URL, /blob/, the tag and the path as given, for example the URL followed by
  // /blob/v0.4.0/docs/x.md.
  return std::string(build_info::repository_url) + "/blob/" + reference + "/" + std::string(path);
}

// One case per enumerator, each name spelled as the enumerator itself.
std::string_view scope_name(RuleScope scope) {
  switch (scope) {
    case S::any_file:
      return "any_file";
    case S::any_kind:
      return "any_kind";
    case S::long_lived:
      return "long_lived";
    case S::not_changelog:
      return "not_changelog";
    case S::howto_reference:
      return "howto_reference";
    case S::howto_runbook:
      return "howto_runbook";
    case S::howto_reference_runbook:
      return "howto_reference_runbook";
  }
  // Reached only for a value outside the seven enumerators, for example one cast from a raw byte;
  // it yields an empty name.
  return "";
}

std::string_view runner_name(RuleRunner runner) {
  switch (runner) {
    case R::kind:
      return "kind";
    case R::normative:
      return "normative";
    case R::local_links:
      return "local_links";
    case R::suppression:
      return "suppression";
    case R::cross_file:
      return "cross_file";
    case R::heuristic:
      return "heuristic";
  }
  // As in scope_name, only a value outside the six runners gets here.
  return "";
}

}  // namespace tovik::catalogue

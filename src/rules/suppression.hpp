// Suppression comments: `<!-- tovik: allow CODE[, CODE...] -- reason -->` and `allow-file`,
// their scopes, the state of every listed code, and the SUP001/SUP002 findings.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "diagnostics/diagnostic.hpp"
#include "md/document.hpp"

namespace tovik::rules {

// Rule codes of one file (enabled or incomplete). The views point into the static catalogue.
using CodeSet = std::set<std::string_view>;

enum class SuppressionState : std::uint8_t {
  active,
  stale,
  not_evaluated,
  rule_disabled,
  incomplete,
  invalid
};

std::string_view suppression_state_name(SuppressionState state);

struct CodeState {
  SuppressionState state = SuppressionState::stale;
  std::uint64_t count = 0;  // suppressed diagnostics; printed for active and incomplete only
  bool operator==(const CodeState&) const = default;
};

struct SuppressionScope {
  enum class Kind : std::uint8_t { file, block };
  Kind kind = Kind::file;
  md::Span span;  // the covered block; unused for `file`
  bool operator==(const SuppressionScope&) const = default;
};

struct SuppressionDeclaration {
  std::optional<SuppressionScope> scope;  // none when the declaration has an error
  std::vector<std::string> codes;         // as written, trimmed, in written order
  std::string reason;
  std::optional<std::string> error;
  md::Span span;  // the whole comment
  std::map<std::string, CodeState> states;
  // Internal, never printed: the command as written ("allow" or "allow-file").
  std::string command;
  bool operator==(const SuppressionDeclaration&) const = default;
};

// The declarations of a document in source order, with their initial states.
std::vector<SuppressionDeclaration> parse_declarations(const md::Document& document, const CodeSet& enabled,
                                                       const CodeSet& incomplete);

struct SuppressionResult {
  std::vector<diagnostics::Diagnostic> diagnostics;  // kept diagnostics, then SUP002 findings
  std::vector<SuppressionDeclaration> declarations;  // final states
};

// Matches the file's diagnostics (emission order) against its declarations, adds SUP001 and
// SUP002 findings for `filename` and attaches the safe fixes of SUP002.
SuppressionResult evaluate_suppressions(const md::Document& document, const std::string& filename,
                                        std::vector<diagnostics::Diagnostic> diagnostics,
                                        const CodeSet& enabled, const CodeSet& incomplete);

// Declarations for the policy report when no rule runs: every `stale` state is `not_evaluated`.
std::vector<SuppressionDeclaration> policy_declarations(const md::Document& document, const CodeSet& enabled);

// The record's JSON value: "codes", "error", "reason", "scope", "span", "states" (keys sorted).
nlohmann::json declaration_json(const SuppressionDeclaration& declaration);

namespace detail {

inline constexpr std::string_view kDeclarationPrefix = "tovik:";

// The pieces of a declaration comment's content as written; views into that content. Shared by
// the parser and the fix builder, which re-reads the comment before editing it.
struct DeclarationText {
  std::string_view command;                   // up to the first white space after "tovik:"
  std::optional<std::string_view> arguments;  // after that white-space character; none without one
  std::optional<std::string_view> codes;      // before the first "--" of `arguments`, untrimmed
  std::optional<std::string_view> reason;     // after that "--", untrimmed
};

// Nothing when the trimmed content does not start with "tovik:".
std::optional<DeclarationText> read_declaration_text(std::string_view content);
// The codes part split at every "," with each piece trimmed (empty pieces kept).
std::vector<std::string> split_codes(std::string_view codes);

}  // namespace detail

}  // namespace tovik::rules

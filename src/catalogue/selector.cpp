// Parsing and matching of rule selectors.
#include "catalogue/selector.hpp"

#include "catalogue/catalogue.hpp"
#include "support/quote.hpp"

namespace tovik::catalogue {

std::string invalid_selector_message(std::string_view text) {
  return "invalid rule selector " + quote(text) +
         " for tovik 0.4.0; use ALL, a rule family such as KND, or a code listed by `tovik rule --all`; "
         "rules added in a newer release need an upgrade";
}

Result<Selector> parse_selector(std::string_view text) {
  if (text == "ALL") return Selector{std::string(text)};
  for (const auto& spec : catalogue()) {
    // A family must be exactly three characters and a byte-for-byte prefix of a code: KND matches
    // KND001, while KN, KND0 or knd fall through to the error.
    bool family = text.size() == 3 && spec.code.starts_with(text);
    if (family || spec.code == text) return Selector{std::string(text)};
  }
  return Error{invalid_selector_message(text)};
}

std::optional<int> specificity(std::string_view selector, std::string_view code) {
  if (selector == "ALL") return 0;
  if (selector == code) return 2;
  // Any non-empty prefix scores 1 here; the three-character rule lives in parse_selector.
  if (!selector.empty() && code.starts_with(selector)) return 1;
  return std::nullopt;
}

bool selects_only_preview(std::string_view selector) {
  if (selector == "ALL" || selector.empty()) return false;
  bool any = false;
  // DUP gives true, since every DUP row is preview; LNK gives false because LNK001 is stable; text
  // matching no code gives false.
  for (const auto& spec : catalogue()) {
    if (!spec.code.starts_with(selector)) continue;
    if (spec.stable) return false;
    any = true;
  }
  return any;
}

}  // namespace tovik::catalogue

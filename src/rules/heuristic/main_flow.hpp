// The main flow of a page: the first instruction outside troubleshooting sections, where the
// reader's procedure begins. RAT001, ORD001 and ORD002 measure what comes before it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "md/document.hpp"
#include "rules/heuristic/context.hpp"

namespace tovik::rules::heuristic {

// An HTML block that may hide content: it holds a component tag (`<` and an ASCII upper-case
// letter) and no code fence (three backticks or tildes). HTML comments are never opaque.
bool is_opaque_container(const md::Document& doc, std::uint32_t block);
bool has_opaque_container(const md::Document& doc);

struct MainFlow {
  std::uint32_t block = 0;
  // The blocks that end at or before the flow starts, nested ones included, outside block quotes
  // and footnote definitions; document order.
  std::vector<std::uint32_t> before;
};

// The main flow, or nothing when it cannot be determined: no instruction outside troubleshooting
// sections, or an opaque container or an unclassifiable code block starts before the first one.
std::optional<MainFlow> find_main_flow(Context& context);

// An entry of the page's table of contents: a paragraph made only of links to its own headings.
// It is how readers jump to the procedure, not text they must read before it.
bool is_contents_entry(const md::Document& doc, std::uint32_t block);

// Whether the section or one of its ancestors is annotated `troubleshooting`.
bool in_troubleshooting(Context& context, std::uint32_t section);

}  // namespace tovik::rules::heuristic

// Rule pages for the terminal: the embedded Markdown with its relative links turned into
// repository URLs, the frontmatter dropped and the rule's status under the title.
#pragma once

#include <string>

#include "rules/catalogue.hpp"

namespace tovik::rules {

std::string render_rule_page(const RuleSpec& spec);

}  // namespace tovik::rules

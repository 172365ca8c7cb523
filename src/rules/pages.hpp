// Rule pages for the terminal: the embedded Markdown with its relative links turned into
// repository URLs, the frontmatter dropped and the rule's status under the title.
#pragma once

#include <string>

#include "catalogue/catalogue.hpp"

namespace tovik::rules {

std::string render_rule_page(const catalogue::RuleSpec& spec);

}  // namespace tovik::rules

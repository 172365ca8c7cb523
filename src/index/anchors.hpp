// The anchors of one Markdown document: heading slugs with repeated-heading suffixes, trailing
// heading attribute lists ({#id}, {: #id .class}) and HTML id and name attributes.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "md/document.hpp"

namespace tovik::index {

// Anchor name to the span of the element that defines it; the first definition of a name wins.
using AnchorMap = std::map<std::string, md::Span, std::less<>>;

AnchorMap document_anchors(const md::Document& document);

}  // namespace tovik::index

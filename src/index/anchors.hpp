// The anchors of one Markdown document: heading slugs with repeated-heading suffixes, trailing
// heading attribute lists ({#id}, {: #id .class}) and HTML id and name attributes.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "config/site_generator.hpp"
#include "md/document.hpp"

namespace tovik::index {

// Anchor name to the span of the element that defines it; the first definition of a name wins.
using AnchorMap = std::map<std::string, md::Span, std::less<>>;

// The anchors of a page as its site generator builds them.
struct PageAnchors {
  AnchorMap names;
  // The page renders content its source does not show (a component, a generated block, an
  // included file), so a name missing from `names` may still exist on the built page.
  bool open = false;
};

// Heading ids by the generator's rule (the GitHub-style rule for none and Docusaurus), explicit
// attribute-list ids, HTML id and name attributes; with MkDocs also attribute lists after any
// element.
PageAnchors page_anchors(const md::Document& document, config::SiteGenerator generator);

// The anchors of a document outside any generator's site.
AnchorMap document_anchors(const md::Document& document);

}  // namespace tovik::index

// Locates where a link's, image's or definition's destination is written in the source.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "md/document.hpp"

namespace tovik::md {

struct DestinationScan {
  Span destination;
  std::optional<Span> label;  // the text between the brackets, when they were found
};

// `text` is the node's source text, starting at `offset`. For a definition the label must be
// followed by "]:", otherwise by "](". When nothing can be located the destination is the whole node.
DestinationScan locate_destination(std::string_view text, std::uint64_t offset, bool definition);

}  // namespace tovik::md

namespace tovik::md {

// True for a destination that leaves the workspace: it starts with "//", or it has a URI scheme
// (an ASCII letter, then letters, digits, "+", "-" or ".", then ":"; a drive letter counts too).
bool is_external_destination(std::string_view destination);

}  // namespace tovik::md

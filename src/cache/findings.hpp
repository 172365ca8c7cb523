// Findings entries: what a document's own rules (kind, normative and heuristic rules; never the
// link or cross-file rules, which read other files) found in one text under one file policy. They
// sit beside the document entries, with the same upkeep, so that an unchanged file under an
// unchanged configuration is neither parsed nor checked again.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"
#include "config/kind_resolution.hpp"
#include "rules/engine.hpp"
#include "support/sha256.hpp"

namespace tovik::cache {

// Names the findings format; a change of the format or of the program version changes every key.
inline constexpr std::string_view kFindingsTag = "tovik-findings-cache-1";
inline constexpr std::string_view kFindingsTagLine = "tovik-findings-cache-1\n";

using FindingsKey = sha256::Digest;

// Everything the document's own rules read besides the text: where the file is, how it is shown,
// its resolved kind and domain, its enabled codes and its whole configuration.
struct FindingsPolicy {
  std::string_view root;
  std::string_view path;
  std::string_view display_path;
  const config::KindResolution* kind = nullptr;
  const std::optional<std::string_view>* domain = nullptr;
  const std::vector<std::string_view>* enabled = nullptr;  // ascending byte order
  const config::Config* config = nullptr;                   // null: the defaults
};

// SHA-256 of the tag, the program version, every field of `policy` (the configuration's settings
// field by field) and `text`, each length-prefixed so that no two inputs run together.
FindingsKey findings_key(const FindingsPolicy& policy, std::string_view text);

// The entry file's bytes for what the document's own rules found (`result` without suppression
// declarations): the tag line, the payload's digest, then the payload (the key, the diagnostics in
// emission order, the incomplete reasons and codes). Nothing when the result cannot be kept: a
// diagnostic in another file, a string that is not UTF-8, a code the catalogue does not know, or
// suppression declarations.
std::optional<std::string> encode_findings(const FindingsKey& key, std::string_view display_path,
                                           const rules::FileRuleResult& result);

// The findings stored in `file` when it is a sound entry for `key`: the tag line, the digest of
// its payload, the same key, values that decode with nothing left over, every diagnostic in
// `display_path` with an enabled code and ranges inside a text of `text_size` bytes, and only
// catalogue codes among the incomplete ones. Anything else is nothing. The result's enabled codes
// are left for the caller to set.
std::optional<rules::FileRuleResult> decode_findings(std::string_view file, const FindingsKey& key,
                                        std::string_view display_path, std::size_t text_size,
                                        const rules::CodeSet& enabled);

}  // namespace tovik::cache

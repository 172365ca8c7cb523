// A small sorted report that exercises every field the machine-readable outputs print.
#pragma once

#include <string>
#include <vector>

#include "build_info.hpp"
#include "diagnostics/diagnostic.hpp"

namespace tovik::diagnostics::testing {

inline const std::string readme_text = "See [x](y.md).\n";
// "é" and "à" are two bytes each: columns count characters, byte offsets count bytes.
inline const std::string guide_text = "# Café\nVoilà: see [b](b.md).\n";
inline const std::string notes_text = "Hi\n";

// The four findings in report order:
//   README.md           LNK001 one line, no fix, no related locations
//   docs/café guide.md  KND002 two lines, unsafe fix, quotes, backslash and a line feed in its texts
//   docs/café guide.md  LNK001 safe fix with two edits stored out of order, two related locations
//   notes/a,b:c%.md     CFG900 a code outside the catalogue: no URL; empty range, empty suggestion
inline std::vector<Diagnostic> sample_report() {
  std::vector<Diagnostic> report;
  report.push_back(make_diagnostic("LNK001", "Local link target y.md does not exist in the workspace.",
                                   "README.md", readme_text, {8, 12},
                                   "Update the path or restore the target."));

  Diagnostic kind = make_diagnostic("KND002", "Heading \"Café\" \\ has no kind.", "docs/café guide.md",
                                    guide_text, {0, 16}, "Add a kind:\nhowto, reference.");
  kind.fix = Fix{"Add frontmatter.", Applicability::unsafe, {Edit{{0, 0}, "---\nkind: howto\n---\n"}}};
  report.push_back(kind);

  Diagnostic link =
      make_diagnostic("LNK001", "Local link target b.md does not exist in the workspace.",
                      "docs/café guide.md", guide_text, {24, 28}, "Update the path or restore the target.");
  link.fix =
      Fix{"Point the link at c.md.", Applicability::safe, {Edit{{24, 28}, "c.md"}, Edit{{20, 21}, "c"}}};
  link.related.push_back(make_related("docs/b/index.md", "# B\n\nText.\n", {5, 10}, "Similar page here."));
  link.related.push_back(make_related("README.md", readme_text, {0, 3}, "Linked from here."));
  report.push_back(link);

  report.push_back(
      make_diagnostic("CFG900", "Value 100% is odd.", "notes/a,b:c%.md", notes_text, {0, 0}, ""));
  sort_diagnostics(report);
  return report;
}

// `text` with every "{REPO}" replaced by the configured repository address.
inline std::string with_repository(std::string text) {
  const std::string placeholder = "{REPO}";
  for (std::size_t pos; (pos = text.find(placeholder)) != std::string::npos;)
    text.replace(pos, placeholder.size(), build_info::repository_url);
  return text;
}

}  // namespace tovik::diagnostics::testing

// What the rule run sees of one pass: the parsed documents with their policies, the selection
// and the explicit inputs. The runners receive views of it; none of them owns anything here.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "config/config.hpp"
#include "config/kind_resolution.hpp"
#include "index/workspace_index.hpp"
#include "md/document.hpp"
#include "rules/suppression.hpp"

namespace tovik::rules {

struct FileRuleResult;
namespace cross_file {
struct DuplicationSummary;
}

// A file's enabled codes, in ascending byte order and as a set. Most files of a workspace have the
// same ones, so copies share a single immutable list.
class EnabledCodes {
 public:
  EnabledCodes() = default;
  EnabledCodes(std::vector<std::string_view> codes);  // ascending byte order

  std::vector<std::string_view>::const_iterator begin() const { return list().begin(); }
  std::vector<std::string_view>::const_iterator end() const { return list().end(); }
  std::size_t size() const { return list().size(); }
  bool empty() const { return list().empty(); }
  bool contains(std::string_view code) const { return set().count(code) != 0; }
  // Whether any of the codes is checked by `runner`.
  bool has_runner(catalogue::RuleRunner runner) const {
    return shared_ != nullptr && (shared_->runners >> static_cast<unsigned>(runner) & 1u) != 0;
  }
  const std::vector<std::string_view>& list() const;
  const CodeSet& set() const;
  void clear() { shared_.reset(); }

 private:
  struct Shared {
    std::vector<std::string_view> list;
    CodeSet set;
    std::uint32_t runners = 0;  // bit r: a code is checked by RuleRunner r
  };
  std::shared_ptr<const Shared> shared_;
};

// One indexed document of the pass.
// The texts are views: of the caller's records, which outlive the run.
struct RunFile {
  std::string_view path;  // absolute, normalised
  std::string_view display_path;
  bool selected = false;  // selected for checking
  const md::Document* document = nullptr;
  const config::KindResolution* kind = nullptr;
  const config::Config* config = nullptr;
  std::optional<std::string_view> domain;
  EnabledCodes enabled;  // ascending byte order; shared by the files that have the same ones
  // Work done ahead, while the document was parsed, or null: the document's own rules (all but
  // the link rules) and its duplication summary. The run takes them over (moves out of or
  // changes them); the caller keeps them alive for the run.
  FileRuleResult* document_rules = nullptr;
  // With `document_rules` null: the document's own rules ran ahead and found nothing (no findings
  // and no incomplete codes), so that no result was kept.
  bool document_rules_empty = false;
  cross_file::DuplicationSummary* duplication = nullptr;
};

struct RunInput {
  std::string root;
  std::vector<RunFile> files;  // index order: sorted by path
  // The explicit paths of the command line (absolute, normalised); empty for the whole workspace.
  std::vector<std::string> input_paths;
  // False when the workspace index could not record every document (cross-file rules incomplete).
  bool index_complete = true;
  // The workspace index of the pass (link resolution); null where a caller has none, and then
  // the link rules cannot complete.
  const index::WorkspaceIndex* index = nullptr;
};

// The per-file rules' view of one checked document: the file, its enabled codes as a set, and
// the whole run (workspace root, other documents).
struct FileContext {
  const RunFile& file;
  const CodeSet& enabled;
  const RunInput& input;
  bool enabled_code(std::string_view code) const { return enabled.count(code) != 0; }
};

}  // namespace tovik::rules

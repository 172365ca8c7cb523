// One workspace as the server sees it: the analysis of its files from disk, kept between edits,
// with the open buffers' texts in place of their files, and rule runs for the open documents.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "commands/analysis.hpp"
#include "diagnostics/diagnostic.hpp"
#include "rules/cross_file/summary.hpp"
#include "rules/runners.hpp"

namespace tovik::server {

// The findings of one checked file.
struct FileFindings {
  std::string display_path;
  std::vector<diagnostics::Diagnostic> diagnostics;  // sorted
};

struct RunResult {
  std::map<std::string, FileFindings> files;  // by absolute path, for each path asked for
  std::vector<std::string> incomplete;        // "path: message" lines of what could not complete
};

class Project {
 public:
  Project(std::string folder, config::SelectionArgs selection);

  const std::string& folder() const { return folder_; }
  // The workspace root once loaded, else the folder.
  const std::string& root() const;
  bool loaded() const { return analysis_.has_value(); }

  // Discovers and parses the workspace from disk, then puts `buffers` (absolute path to text) in
  // place of their files. The error is discovery's (a configuration problem): the project then
  // holds nothing until a later load succeeds. Notes are "path: message" lines worth a log.
  std::optional<std::string> load(const std::map<std::string, std::string>& buffers,
                                  std::vector<std::string>& notes);

  // Puts an open buffer's text in place of the file. The result is why the file is not checked
  // (outside the workspace, excluded, unparsable), or nothing when it is.
  std::optional<std::string> set_text(const std::string& path, const std::string& text);
  // Goes back to the file on disk (a closed buffer); a file that is not on disk leaves the
  // project.
  void revert(const std::string& path);
  bool contains(const std::string& path) const { return by_path_.count(path) != 0; }

  // Runs the rules with the given checked files selected.
  RunResult run(const std::vector<std::string>& paths) const;

  // The document the project holds for a path, if any.
  commands::DocumentPtr document(const std::string& path) const;
  // The text the last run read for a display path, if the project holds that file.
  const std::string* source_of(const std::string& display_path) const;
  // The absolute path of a display path.
  std::optional<std::string> path_of(const std::string& display_path) const;

 private:
  std::variant<std::size_t, std::string> locate(const std::string& path) const;
  std::optional<std::string> apply_text(const std::string& path, const std::string& text);
  void reindex_paths();

  // The duplication summary of each document of the last run, with the document it views (kept
  // alive by the pointer): an edit rebuilds only the summary of the document it replaced.
  struct KeptSummary {
    commands::DocumentPtr document;
    rules::cross_file::DuplicationSummary summary;
  };
  rules::CrossFileOutput cross_file(const rules::RunInput& input) const;

  std::string folder_;
  config::SelectionArgs selection_;
  mutable std::unordered_map<const md::Document*, KeptSummary> summaries_;
  std::optional<commands::Analysis> analysis_;
  std::unordered_map<std::string, std::size_t> by_path_;
  std::unordered_map<std::string, std::size_t> by_display_;
};

}  // namespace tovik::server

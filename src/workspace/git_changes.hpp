// The files of a Git work tree that differ from a revision: what `check --changed-since` selects
// and which paths a change removed. Git runs as a program with its arguments passed directly; the
// revision reaches it only as a revision, and every path list is read NUL-separated.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace tovik::workspace {

struct GitChanges {
  std::string top_level;  // absolute path of the work tree's top level, as Git reports it
  std::string base;       // the full hash of the commit compared with
  // Relative to the top level, sorted by bytes, no duplicates. `changed`: files of the work tree
  // that differ from the base (added, modified, copied, renamed to, type changed, untracked and not
  // ignored). `removed`: paths of the base that are gone (deleted, renamed from).
  std::vector<std::string> changed;
  std::vector<std::string> removed;
};

// Compares the work tree holding `dir` (committed, staged, unstaged and untracked changes) with
// `ref`, or with the merge base of `ref` and HEAD when `merge_base` is set. Fails with a message
// for users when Git is missing, `dir` is outside a work tree, or `ref` cannot be resolved.
Result<GitChanges> git_changes(std::string_view dir, std::string_view ref, bool merge_base);

// Splits the NUL-separated output of `git diff --name-status -z` into `changes`. False when the
// records are malformed.
bool parse_name_status(std::string_view output, GitChanges& changes);

}  // namespace tovik::workspace

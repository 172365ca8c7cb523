// Asking Git what changed: rev-parse for the work tree and the base commit, merge-base on request,
// diff against the work tree and ls-files for untracked files.
#include "workspace/git_changes.hpp"

#include <algorithm>

#include "support/quote.hpp"
#include "support/subprocess.hpp"

namespace tovik::workspace {

namespace {

// `git` with options that keep user configuration from changing what it prints, and without
// taking optional locks in a repository that another process may be using.
std::vector<std::string> git_command(std::string_view dir, std::initializer_list<std::string_view> args) {
  std::vector<std::string> argv{"git", "--no-optional-locks", "-C", std::string(dir)};
  for (std::string_view arg : args) argv.emplace_back(arg);
  return argv;
}

// Git's own explanation: the first line of its error output.
std::string git_said(const subprocess::Completed& run) {
  // The first line of Git's error output, with trailing newlines stripped first; for example
  // "fatal: bad object\nhint: ...\n" gives "fatal: bad object". When stderr is empty, the exit
  // status is reported instead.
  std::string_view err = run.err;
  while (!err.empty() && (err.back() == '\n' || err.back() == '\r')) err.remove_suffix(1);
  if (auto nl = err.find('\n'); nl != std::string_view::npos) err = err.substr(0, nl);
  if (err.empty()) return "exit status " + std::to_string(run.exit_code);
  return std::string(err);
}

// Fails only when the process could not be run at all. A non-zero exit status still comes back as
// a result, so every caller checks `exit_code` itself.
Result<subprocess::Completed> run_git(const std::vector<std::string>& argv) {
  bool missing = false;
  auto run = subprocess::run(argv, &missing);
  if (!run) {
    if (missing)
      return Error{
          "--changed-since needs the git program, which was not found; install Git or add it to PATH."};
    return Error{"Cannot run git: " + run.error()};
  }
  return run;
}

// Text ending in a NUL yields no empty last part, because the loop stops once the text is used up.
// For example "a\0b\0" gives ["a", "b"], but "a\0\0b" gives ["a", "", "b"].
std::vector<std::string_view> split_nul(std::string_view text) {
  std::vector<std::string_view> parts;
  while (!text.empty()) {
    auto end = text.find('\0');
    if (end == std::string_view::npos) {
      parts.push_back(text);
      break;
    }
    parts.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return parts;
}

// `std::unique` only drops adjacent repeats, so sorting must come first.
void sort_unique(std::vector<std::string>& paths) {
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
}

// Strips only trailing line breaks, which is what Git adds after the single value it prints.
std::string trim_line(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

// Each record is a status followed by one path, or two for renames and copies (source, then
// destination). Only the status's first letter counts, so "R087" reads as a rename. Records parsed
// before a malformed one stay in `changes` when this returns false.
bool parse_name_status(std::string_view output, GitChanges& changes) {
  std::vector<std::string_view> parts = split_nul(output);
  for (std::size_t i = 0; i < parts.size();) {
    std::string_view status = parts[i++];
    if (status.empty()) return false;
    const char kind = status.front();
    const bool two_paths = kind == 'R' || kind == 'C';
    // Checks that every path the record needs is present before any is read, so the indexing below
    // stays in range.
    if (i + (two_paths ? 2 : 1) > parts.size()) return false;
    std::string first(parts[i++]);
    switch (kind) {
      case 'R':
        changes.removed.push_back(std::move(first));
        changes.changed.emplace_back(parts[i++]);
        break;
      // A copy leaves its source in place, so only the destination is recorded.
      case 'C':
        changes.changed.emplace_back(parts[i++]);
        break;
      case 'D':
        changes.removed.push_back(std::move(first));
        break;
      default:  // A, M, T, U (unmerged) and X: the path is in the work tree and differs
        changes.changed.push_back(std::move(first));
        break;
    }
  }
  return true;
}

Result<GitChanges> git_changes(std::string_view dir, std::string_view ref, bool merge_base) {
  GitChanges changes;
  const std::string quoted_ref = quote(ref);

  // Git prints one line per flag, e.g. "true\nfalse\n". The first line must be "true" for a work
  // tree. The second line, matched by "\ntrue", marks a shallow clone.
  auto where = run_git(git_command(dir, {"rev-parse", "--is-inside-work-tree", "--is-shallow-repository"}));
  if (!where) return Error{where.error()};
  std::string where_out = where->out;
  if (where->exit_code != 0 || !where_out.starts_with("true\n")) {
    return Error{"--changed-since needs a Git work tree, and " + std::string(dir) +
                 " is not inside one; run tovik from a clone of the repository."};
  }
  const bool shallow = where_out.find("\ntrue") != std::string::npos;

  auto top = run_git(git_command(dir, {"rev-parse", "--show-toplevel"}));
  if (!top) return Error{top.error()};
  if (top->exit_code != 0) return Error{"Cannot find the top of the Git work tree: " + git_said(*top)};
  changes.top_level = trim_line(top->out);

  // With `--quiet` a failed lookup prints nothing, and exit status 0 means HEAD names a commit.
  // This separates an empty repository from an unknown revision below.
  auto head = run_git(git_command(dir, {"rev-parse", "--verify", "--quiet", "HEAD^{commit}"}));
  if (!head) return Error{head.error()};
  const bool has_commits = head->exit_code == 0;

  // The revision is only ever a revision: after --end-of-options nothing reads it as an option,
  // and every later command gets the hash it resolved to.
  const std::string spec = std::string(ref) + "^{commit}";
  auto resolved = run_git(git_command(dir, {"rev-parse", "--verify", "--quiet", "--end-of-options", spec}));
  if (!resolved) return Error{resolved.error()};
  // The empty repository is checked first, then a shallow clone, because either one can explain a
  // missing revision better than "unknown".
  if (resolved->exit_code != 0) {
    if (!has_commits) {
      return Error{"Cannot compare with " + quoted_ref +
                   ": the repository has no commits yet; commit first or check without --changed-since."};
    }
    if (shallow) {
      return Error{"Revision " + quoted_ref +
                   " is not in this shallow clone; fetch more history (for example `git fetch --unshallow`, "
                   "or `fetch-depth: 0` for actions/checkout) and run again."};
    }
    return Error{"Revision " + quoted_ref +
                 " is unknown to Git; name an existing branch, tag or commit, or fetch it first."};
  }
  changes.base = trim_line(resolved->out);

  if (merge_base) {
    if (!has_commits) {
      return Error{"Cannot find the merge base of " + quoted_ref +
                   " and HEAD: the repository has no commits yet."};
    }
    const std::string head_hash = trim_line(head->out);
    auto base = run_git(git_command(dir, {"merge-base", "--end-of-options", changes.base, head_hash}));
    if (!base) return Error{base.error()};
    if (base->exit_code != 0) {
      // Exit status 1 with no error output is how merge-base reports that no common ancestor was
      // found. In a shallow clone, that may only mean the history is cut off.
      if (base->exit_code == 1 && base->err.empty()) {
        if (shallow) {
          return Error{"The merge base of " + quoted_ref +
                       " and HEAD is not in this shallow clone; fetch more history (for example `git fetch "
                       "--unshallow`, or `fetch-depth: 0` for actions/checkout) and run again."};
        }
        return Error{"Revision " + quoted_ref +
                     " and HEAD have no common ancestor; compare without --merge-base."};
      }
      return Error{"Cannot find the merge base of " + quoted_ref + " and HEAD: " + git_said(*base)};
    }
    changes.base = trim_line(base->out);
  }

  // The diff runs at the top level with `--no-relative`, so paths are relative to it. It compares
  // the base commit with the work tree, covering staged and unstaged edits, and `-M` pairs
  // renames. The trailing "--" keeps the hash from being read as a path.
  auto diff = run_git(
      git_command(changes.top_level, {"diff", "--name-status", "-z", "-M", "--no-relative", "--no-ext-diff",
                                      "--no-textconv", "--ignore-submodules", changes.base, "--"}));
  if (!diff) return Error{diff.error()};
  if (diff->exit_code != 0)
    return Error{"Cannot list the changes since " + quoted_ref + ": " + git_said(*diff)};
  if (!parse_name_status(diff->out, changes)) {
    return Error{"Cannot list the changes since " + quoted_ref + ": git printed an unexpected list."};
  }

  // `--others --exclude-standard` lists untracked files that no ignore rule hides. `--full-name`
  // makes their paths relative to the top level, the same as the diff's.
  auto untracked = run_git(
      git_command(changes.top_level, {"ls-files", "-z", "--others", "--exclude-standard", "--full-name"}));
  if (!untracked) return Error{untracked.error()};
  if (untracked->exit_code != 0) return Error{"Cannot list untracked files: " + git_said(*untracked)};
  for (std::string_view path : split_nul(untracked->out)) changes.changed.emplace_back(path);

  // The diff and untracked lists are merged here, and one path can be recorded more than once.
  // Sorting and deduplicating keeps the ordering and uniqueness promised for both vectors.
  sort_unique(changes.changed);
  sort_unique(changes.removed);
  return changes;
}

}  // namespace tovik::workspace

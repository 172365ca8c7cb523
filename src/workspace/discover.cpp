// Discovery: inputs, the walk, configuration per directory, include/exclude, context pruning and
// the notes for explicit inputs.
#include "workspace/discover.hpp"

#include <algorithm>

#include "config/filesystem.hpp"
#include "paths/paths.hpp"
#include "catalogue/catalogue.hpp"
#include "support/utf8.hpp"
#include "workspace/gitignore.hpp"
#include "workspace/walk.hpp"

namespace tovik::workspace {

namespace fs = config::fs;

namespace {

// The part of `path` below `dir` when both are normalised absolute paths and `path` lies strictly
// inside `dir` and needs no display repair (valid UTF-8, no backslash); nothing otherwise. A
// cheap route for the files of a walk, which are all of this form.
std::optional<std::string_view> plain_below(std::string_view path, std::string_view dir) {
  // The skip is the directory's length plus its separating slash, except for "/", which already
  // ends in one. With dir "/w", "/w/a/b.md" gives "a/b.md"; "/wx/b.md" fails the slash test; "/w/"
  // is too short, so only paths strictly inside pass.
  std::size_t skip = dir == "/" ? 1 : dir.size() + 1;
  if (path.size() <= skip || !path.starts_with(dir) || path[skip - 1] != '/') return std::nullopt;
  std::string_view rel = path.substr(skip);
  if (rel.find('\\') != std::string_view::npos || !utf8::is_valid(rel)) return std::nullopt;
  return rel;
}

// The directory of a file found by the walk (a normalised absolute path).
std::string_view directory_of(std::string_view file) {
  std::size_t slash = file.rfind('/');
  // A file directly under the filesystem root has its slash at 0, so its directory is "/" and not
  // the empty string.
  return slash == 0 ? std::string_view("/") : file.substr(0, slash);
}

// An incomplete reason with the absolute path it concerns ("" for the whole workspace), so notes
// can tell which inputs already have an explanation.
struct Problem {
  // An empty path stands for the whole workspace.
  std::string path;
  PathMessage reason;
};

class Discovery {
 public:
  // resolver_ is built from ws_, which is declared before it and so is already initialised.
  Discovery(const DiscoveryRequest& request, config::WorkspaceConfig workspace)
      : request_(request), ws_(std::move(workspace)), resolver_(ws_) {
    out_.root = ws_.root;
  }

  // The steps depend on one another. The walk inserts the stdin path found by collect_inputs.
  // classify needs the walk's files and the directories it recorded. Pruning needs needs_context_
  // from classify. Notes need the final documents and problems. finish moves the problems out, so
  // it comes last. The root configuration is registered first, so it is listed even when no file
  // uses it.
  Result<Workspace> run() {
    if (auto error = collect_inputs()) return *error;
    register_config(*ws_.root_config);
    walk();
    if (auto error = classify()) return *error;
    prune_context();
    write_notes();
    finish();
    return std::move(out_);
  }

 private:
  std::string display(std::string_view path) const {
    if (auto rel = plain_below(path, ws_.root)) return std::string(*rel);
    return paths::display_path(ws_.root, path);
  }

  void incomplete(const std::string& path, std::string message) {
    // Workspace-wide problems are shown as ".".
    problems_.push_back({path, {path.empty() ? "." : display(path), std::move(message)}});
  }

  std::optional<Error> collect_inputs() {
    // With a stdin file, the request's paths are not read. Problems with the stdin name are fatal
    // errors, while missing paths below only become incomplete reasons.
    if (request_.stdin_file) {
      std::string given = paths::absolute_from(request_.current_dir, request_.stdin_file->filename);
      auto path = resolve_input(ws_.root, given);
      if (!path.ok()) return Error{path.error()};
      if (!is_markdown_path(*path))
        return Error{"The stdin filename must have a .md or .markdown extension."};
      auto ignored = is_gitignored(ws_.root, *path, false);
      if (!ignored.ok()) return Error{ignored.error()};
      if (*ignored) {
        return Error{display(*path) + " is excluded by .gitignore; choose an included Markdown path."};
      }
      stdin_path_ = *path;
      inputs_.push_back(*path);
      return std::nullopt;
    }
    for (const std::string& given : request_.paths) {
      auto path = resolve_input(ws_.root, paths::absolute_from(request_.current_dir, given));
      if (!path.ok()) return Error{path.error()};
      auto type = fs::stat_type(*path);
      if (!type.ok()) {
        incomplete(*path, "Cannot access this path: " + type.error());
      } else if (*type == fs::EntryType::missing) {
        incomplete(*path, "Path does not exist; provide an existing file or directory.");
      } else {
        inputs_.push_back(*path);
      }
    }
    // Sorting and then unique drops an input that was given twice or resolves to the same path as
    // another.
    std::sort(inputs_.begin(), inputs_.end(), paths::path_less);
    inputs_.erase(std::unique(inputs_.begin(), inputs_.end()), inputs_.end());
    return std::nullopt;
  }

  bool explicit_inputs() const { return request_.stdin_file || !request_.paths.empty(); }

  void register_config(const config::Config& config) {
    std::string name = config::display_name(config, ws_.root);
    // The first configuration registered under a display name wins; later ones with the same name
    // are not stored.
    if (out_.configurations.count(name) == 0) {
      out_.configurations.emplace(name, config::effective_settings(config, request_.selection));
    }
  }

  void walk() {
    WalkOptions options;
    options.record_inventory = true;
    // The whole workspace is walked from its root even when inputs are explicit, so files outside
    // the inputs can still serve as context.
    WalkResult walked = walk_markdown(ws_.root, ws_.root, options);
    out_.inventory = std::move(walked.inventory);
    for (const WalkProblem& problem : walked.problems) {
      // A failure to apply ignore rules only adds a reason for that path. Any other walk problem
      // also marks the whole workspace incomplete.
      if (problem.ignore_rules) {
        incomplete(problem.path, "Cannot fully apply ignore rules: " + problem.message);
      } else {
        out_.complete = false;
        // The workspace root itself is shown as its absolute path.
        std::string where = problem.path == ws_.root ? problem.path : display(problem.path);
        incomplete("", "Cannot finish workspace discovery: " + where + ": " + problem.message);
      }
    }
    files_ = std::move(walked.files);
    config_free_dirs_ = std::move(walked.config_free_dirs);
    // The lambda captures this and reads config_free_dirs_, which is filled just above and lives
    // as long as the resolver.
    resolver_.set_known_without_config(
        [this](const std::string& dir) { return config_free_dirs_.count(dir) > 0; });
    if (stdin_path_) {
      // The stdin file is added at its sorted place when the walk did not list it, keeping files_
      // ordered and free of a second copy.
      auto at = std::lower_bound(files_.begin(), files_.end(), *stdin_path_, paths::path_less);
      if (at == files_.end() || *at != *stdin_path_) files_.insert(at, *stdin_path_);
    }
  }

  bool is_selected(const std::string& file) const {
    // With no explicit inputs every file is selected; otherwise a file must lie within at least
    // one resolved input.
    if (!explicit_inputs()) return true;
    for (const std::string& input : inputs_) {
      if (paths::within(file, input)) return true;
    }
    return false;
  }

  std::optional<Error> classify() {
    bool check_mode = request_.mode == DiscoveryMode::check;
    bool report_mode = request_.mode == DiscoveryMode::report;
    std::string last_dir;
    const Result<config::ConfigPtr>* dir_config = nullptr;
    const config::Config* last_config = nullptr;
    std::string config_name;
    out_.documents.reserve(files_.size());
    for (std::string& file : files_) {
      bool selected = is_selected(file);
      // Parse mode drops unselected files outright, and the result is then marked incomplete.
      if (request_.mode == DiscoveryMode::parse && !selected) {
        out_.complete = false;
        continue;
      }

      std::string_view dir = directory_of(file);
      // The configuration is looked up again only when the directory differs from the previous
      // file's.
      if (dir_config == nullptr || dir != last_dir) {
        last_dir = dir;
        dir_config = &resolver_.for_directory(last_dir);
      }
      if (!dir_config->ok()) {
        out_.complete = false;
        // A configuration error becomes a reason at once for a selected file or in report mode.
        // For a context file it waits in context_problems_, and is reported only if prune_context
        // keeps context.
        if (selected || report_mode) {
          incomplete(file, dir_config->error());
        } else {
          context_problems_.push_back({file, {display(file), dir_config->error()}});
        }
        continue;
      }
      const config::ConfigPtr& config = **dir_config;
      // The pointer comparison avoids recomputing the display name and the registration for each
      // file sharing a configuration.
      if (config.get() != last_config) {
        last_config = config.get();
        config_name = config::display_name(*config, ws_.root);
        register_config(*config);
      }

      bool is_stdin = stdin_path_ && file == *stdin_path_;
      auto config_path = config::config_path_of(*config, file);
      const char* setting = nullptr;
      // A file with no path relative to its configuration counts as not included. include is
      // tested before exclude, so a file that matches neither include nor exclude is reported
      // under include.
      if (!config_path || !config::any_matches(config->include, *config_path)) {
        setting = "include";
      } else if (config::any_matches(config->exclude, *config_path)) {
        setting = "exclude";
      }
      if (setting != nullptr) {
        // Exclusions are recorded only for selected files or in report mode. An excluded stdin
        // file also becomes an incomplete reason, since the user named it.
        if (selected || report_mode)
          out_.exclusions.push_back({file, display(file), setting, config_name, config});
        if (is_stdin) {
          incomplete(file,
                     "The stdin filename is excluded by configuration; choose an included Markdown path.");
        }
        continue;
      }

      // This is asked only in check mode and stops once any file needs context.
      if (check_mode && !needs_context_) needs_context_ = has_cross_file_rule(*config, file);
      std::string display_path = display(file);
      // The walk's list is not read again: its paths move into the documents.
      WorkspaceDocument document{std::move(file), std::move(display_path), selected, config, config_name,
                                 std::nullopt};
      if (is_stdin) document.stdin_text = request_.stdin_file->text;
      out_.documents.push_back(std::move(document));
    }
    // Every path has been moved out or skipped by now, so the list is released.
    files_.clear();
    files_.shrink_to_fit();
    return std::nullopt;
  }

  // Whether a cross-file rule is selected for the file before its kind is known. Without
  // per-file ignores the answer is the same for every file of a configuration.
  bool has_cross_file_rule(const config::Config& config, const std::string& file) {
    // The cache is keyed by configuration address. With per-file ignores, the cached flag only
    // holds for the first file, so later files are recomputed against the cached selection.
    auto cached = selections_.find(&config);
    if (cached == selections_.end()) {
      auto selection = config::effective_selection(config, request_.selection);
      bool any = selects_cross_file(config, file, selection);
      cached = selections_.emplace(&config, std::make_pair(std::move(selection), any)).first;
    } else if (!config.per_file_ignores.empty()) {
      return selects_cross_file(config, file, cached->second.first);
    }
    return cached->second.second;
  }

  static bool selects_cross_file(const config::Config& config, const std::string& file,
                                 const config::Selection& selection) {
    for (std::string_view code : config::selected_rules(config, file, selection)) {
      const catalogue::RuleSpec* spec = catalogue::rule_spec(code);
      // Codes the catalogue does not know are skipped.
      if (spec != nullptr && spec->cross_file) return true;
    }
    return false;
  }

  void prune_context() {
    // Context is kept in report mode, when there are no explicit inputs (every file is then
    // selected), or in check mode with a cross-file rule. Otherwise unselected documents go, and
    // dropping any marks the run incomplete.
    bool keep = request_.mode == DiscoveryMode::report || !explicit_inputs() ||
                (request_.mode == DiscoveryMode::check && needs_context_);
    if (!keep) {
      std::size_t before = out_.documents.size();
      std::erase_if(out_.documents, [](const WorkspaceDocument& d) { return !d.selected; });
      if (out_.documents.size() != before) out_.complete = false;
      return;
    }
    for (Problem& problem : context_problems_) problems_.push_back(std::move(problem));
  }

  bool has_problem_within(const std::string& input) const {
    for (const Problem& problem : problems_) {
      // A workspace-wide problem explains only the root as an input.
      if (problem.path.empty() ? input == ws_.root : paths::within(problem.path, input)) return true;
    }
    return false;
  }

  std::string reason_for(const std::string& input) const {
    std::size_t excluded = 0;
    const Exclusion* own = nullptr;
    for (const Exclusion& exclusion : out_.exclusions) {
      if (!paths::within(exclusion.path, input)) continue;
      ++excluded;
      if (exclusion.path == input) own = &exclusion;
    }
    auto type = fs::stat_type(input);
    // For a file, the reasons are tried in order: not Markdown, its own exclusion, .gitignore, and
    // finally the symlink rule.
    if (type.ok() && *type == fs::EntryType::regular) {
      if (!is_markdown_path(input)) return "it is not a .md or .markdown file";
      if (own != nullptr) return exclusion_reason(*own);
      auto ignored = is_gitignored(ws_.root, input, false);
      if (ignored.ok() && *ignored) return ".gitignore ignores it";
      return "workspace discovery skipped it; symbolic links are not followed";
    }
    if (excluded > 0) {
      // For example, three excluded files give "configuration excludes its 3 Markdown files".
      return "configuration excludes its " + std::to_string(excluded) + " Markdown " +
             (excluded == 1 ? "file" : "files") + "; inspect `tovik policy`";
    }
    if (input != ws_.root) {
      auto ignored = is_gitignored(ws_.root, input, true);
      if (ignored.ok() && *ignored) return ".gitignore ignores it";
    }
    // A second walk of just this input: if it finds Markdown files, .gitignore is named as the
    // cause.
    WalkResult found = walk_markdown(ws_.root, input, WalkOptions{false, true});
    if (!found.files.empty()) return ".gitignore ignores its Markdown files";
    return "it contains no Markdown files";
  }

  void write_notes() {
    // Without explicit inputs, the root is the only input to explain.
    std::vector<std::string> inputs = explicit_inputs() ? inputs_ : std::vector<std::string>{ws_.root};
    for (const std::string& input : inputs) {
      bool has_document =
          std::any_of(out_.documents.begin(), out_.documents.end(),
                      [&](const WorkspaceDocument& d) { return paths::within(d.path, input); });
      // An input gets a note only when it has no document and no incomplete reason, so it never
      // gets two explanations.
      if (has_document || has_problem_within(input)) continue;
      std::string reason = reason_for(input);
      if (input == ws_.root) {
        out_.notes.push_back(
            {".", "No documents were checked in workspace " + ws_.root + " because " + reason + "."});
      } else {
        out_.notes.push_back({display(input), "Not checked because " + reason + "."});
      }
    }
  }

  void finish() {
    for (Problem& problem : problems_) out_.incomplete_reasons.push_back(std::move(problem.reason));
    // Sorting and then unique collapse identical path and message pairs.
    std::sort(out_.incomplete_reasons.begin(), out_.incomplete_reasons.end());
    out_.incomplete_reasons.erase(std::unique(out_.incomplete_reasons.begin(), out_.incomplete_reasons.end()),
                                  out_.incomplete_reasons.end());
  }

  const DiscoveryRequest& request_;
  config::WorkspaceConfig ws_;
  config::ConfigResolver resolver_;
  Workspace out_;
  std::vector<std::string> inputs_;  // resolved explicit inputs, path order
  std::optional<std::string> stdin_path_;
  // The walk's sorted file list plus any stdin path; classify moves its paths out and empties it.
  std::vector<std::string> files_;
  std::unordered_set<std::string> config_free_dirs_;
  std::vector<Problem> problems_;
  // Configuration problems of context files, held until prune_context decides whether context
  // stays.
  std::vector<Problem> context_problems_;
  // Per configuration: its effective selection and whether it selects a cross-file rule.
  std::map<const config::Config*, std::pair<config::Selection, bool>> selections_;
  // Set in check mode once any file's configuration selects a cross-file rule.
  bool needs_context_ = false;
};

}  // namespace

std::string exclusion_reason(const Exclusion& exclusion) {
  // The defaults configuration is named in words rather than by its internal name.
  std::string name =
      exclusion.config_name == config::defaults_name ? "the default configuration" : exclusion.config_name;
  if (exclusion.setting == "exclude") return "`exclude` in " + name + " matches it";
  return "`include` in " + name + " does not match it";
}

// The existing part of the path has its links resolved, and components that do not exist yet are
// added back. The result is then expressed under the root as given, not the canonical root. With
// root "/w" resolving to "/real/w" and a new file "/w/docs/new.md", "new.md" is held back,
// "/w/docs" becomes "/real/w/docs", and the result is "/w/docs/new.md".
Result<std::string> resolve_input(std::string_view root, std::string_view path) {
  std::string root_text(root);
  auto canonical_root = fs::canonical(root_text);
  if (!canonical_root.ok()) {
    return Error{"Cannot resolve workspace " + root_text + ": " + canonical_root.error()};
  }

  std::string existing(path);
  std::vector<std::string> missing;  // components below `existing`, innermost first
  // A final symbolic link that does not lead to a directory is kept as named: discovery does not
  // follow it, and the notes explain that.
  auto link = fs::lstat_type(existing);
  auto target = fs::stat_type(existing);
  // A final link to something other than a directory keeps its own name, and only its parent is
  // resolved.
  if (link.ok() && *link == fs::EntryType::symlink && target.ok() && *target != fs::EntryType::directory) {
    missing.push_back(paths::file_name(existing));
    existing = paths::parent(existing);
  }
  std::string canonical;
  while (true) {
    bool not_found = false;
    auto resolved = fs::canonical(existing, &not_found);
    if (resolved.ok()) {
      canonical = *resolved;
      break;
    }
    // Only a not-found result climbs to the parent; any other failure stops.
    if (!not_found) return Error{"Cannot resolve " + std::string(path) + ": " + resolved.error()};
    std::string up = paths::parent(existing);
    // The climb ends at the filesystem root or at a path with no last component.
    if (up == existing || up.empty() || paths::file_name(existing).empty()) {
      return Error{"Cannot resolve " + std::string(path) + " to an existing workspace directory."};
    }
    missing.push_back(paths::file_name(existing));
    existing = up;
  }
  // When components were missing, the deepest existing ancestor must be a directory for them to be
  // added below it.
  if (!missing.empty() && existing != path) {
    auto type = fs::stat_type(existing);
    if (!type.ok() || *type != fs::EntryType::directory) {
      return Error{existing + " is not a directory; choose a valid workspace path."};
    }
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) canonical = paths::join(canonical, *it);
  auto below = paths::relative_to(canonical, *canonical_root);
  if (!below) {
    return Error{std::string(path) + " is outside workspace " + root_text +
                 "; run from its workspace directory."};
  }
  // An input equal to the root returns the root text unchanged.
  return below->empty() ? root_text : paths::join(root_text, *below);
}

Result<Workspace> discover(const DiscoveryRequest& request) {
  if (auto error = config::validate_selection_args(request.selection)) return *error;
  auto workspace = config::load_workspace_config(request.current_dir, request.config);
  if (!workspace.ok()) return Error{workspace.error()};
  // The root is normalised so that it compares equal to the prefixes of the walk's paths in
  // plain_below and directory_of.
  workspace->root = paths::normalize(workspace->root);
  Discovery discovery(request, std::move(*workspace));
  return discovery.run();
}

}  // namespace tovik::workspace

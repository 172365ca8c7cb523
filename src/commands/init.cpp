// The init command. The new file is written to a temporary file in the workspace root and moved
// into place by a rename that fails when tovik.toml exists, so an existing or concurrently
// created configuration is never replaced.
#include "commands/init.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>
#include <variant>

#include "commands/init_found.hpp"
#include "commands/init_sites.hpp"
#include "commands/output.hpp"
#include "commands/toml_text.hpp"
#include "config/config.hpp"
#include "config/filesystem.hpp"
#include "paths/paths.hpp"
#include "support/file_descriptor.hpp"
#include "support/files.hpp"
#include "workspace/walk.hpp"

namespace tovik::commands {

namespace {

using files::FileDescriptor;
using files::replacement_name;

constexpr std::string_view kConfigName = "tovik.toml";
// Name collisions of the temporary file are retried with a fresh random part this many times.
constexpr int kTemporaryNameAttempts = 64;

// ---- Looking at the repository -------------------------------------------------------------

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string absolute_in(const std::string& root, std::string_view rel) {
  return rel == "." ? root : paths::join(root, rel);
}

bool is_type(const std::string& path, config::fs::EntryType expected) {
  auto type = config::fs::stat_type(path);
  return type.ok() && *type == expected;
}

// Regular files directly in `dir` (relative to the root) whose name is `name` ignoring ASCII
// case, as relative paths with the names as found on disk, in byte order.
std::vector<std::string> files_named(const std::string& root, std::string_view dir, std::string_view name) {
  std::vector<std::string> found;
  std::error_code error;
  std::filesystem::directory_iterator it(absolute_in(root, dir), error), end;
  for (; !error && it != end; it.increment(error)) {
    std::string entry = it->path().filename().string();
    if (!equals_ignoring_ascii_case(entry, name)) continue;
    std::string rel = dir == "." ? entry : std::string(dir) + "/" + entry;
    if (is_type(absolute_in(root, rel), config::fs::EntryType::regular)) found.push_back(std::move(rel));
  }
  std::sort(found.begin(), found.end());
  return found;
}

// The same search in the root, .github and docs, in that order.
std::vector<std::string> community_files(const std::string& root, std::string_view name) {
  std::vector<std::string> found;
  for (std::string_view dir : {".", ".github", "docs"}) {
    for (std::string& rel : files_named(root, dir, name)) found.push_back(std::move(rel));
  }
  return found;
}

std::vector<std::string> suggested_exclusions(const std::string& root) {
  std::vector<std::string> exclusions;
  for (std::string_view dir : {".github/ISSUE_TEMPLATE", ".github/DISCUSSION_TEMPLATE",
                               ".github/PULL_REQUEST_TEMPLATE", "node_modules", "vendor", "third_party"}) {
    if (is_type(absolute_in(root, dir), config::fs::EntryType::directory))
      exclusions.push_back(std::string(dir) + "/**");
  }
  for (std::string_view name : {"PULL_REQUEST_TEMPLATE.md", "CODE_OF_CONDUCT.md"}) {
    for (std::string& rel : community_files(root, name)) exclusions.push_back(std::move(rel));
  }
  return exclusions;
}

// Instruction files for coding agents, by pattern: each pattern is suggested once some file of
// it would be checked under the configuration that applies to it today.
std::vector<KindSuggestion> agent_kinds(const config::WorkspaceConfig& workspace) {
  static constexpr std::array<std::string_view, 4> kPatterns = {"**/AGENTS.md", "**/CLAUDE.md", "**/SKILL.md",
                                                                ".github/copilot-instructions.md"};
  std::array<bool, kPatterns.size()> counted{};
  config::ConfigResolver resolver(workspace);
  workspace::WalkResult walk = workspace::walk_markdown(workspace.root, workspace.root, {});
  for (const std::string& file : walk.files) {
    std::string rel = paths::relative_to(file, workspace.root).value_or("");
    std::string name = paths::file_name(rel);
    std::size_t pattern = rel == ".github/copilot-instructions.md" ? 3
                          : name == "AGENTS.md"                    ? 0
                          : name == "CLAUDE.md"                    ? 1
                          : name == "SKILL.md"                     ? 2
                                                                   : kPatterns.size();
    if (pattern == kPatterns.size() || counted[pattern]) continue;
    const auto& config = resolver.for_directory(paths::parent(file));
    if (!config.ok()) continue;
    counted[pattern] = config::is_included(**config, file) && !config::is_excluded(**config, file);
  }
  std::vector<KindSuggestion> kinds;
  for (std::size_t i = 0; i < kPatterns.size(); ++i) {
    if (counted[i]) kinds.push_back({std::string(kPatterns[i]), "agents"});
  }
  return kinds;
}

std::vector<KindSuggestion> suggested_kinds(const config::WorkspaceConfig& workspace) {
  const std::string& root = workspace.root;
  std::vector<KindSuggestion> kinds;
  if (is_type(paths::join(root, "README.md"), config::fs::EntryType::regular))
    kinds.push_back({"**/README.md", "readme"});
  if (is_type(paths::join(root, "CHANGELOG.md"), config::fs::EntryType::regular))
    kinds.push_back({"**/CHANGELOG.md", "changelog"});
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kDirectories = {{
      {"docs/guides", "howto"},
      {"docs/howto", "howto"},
      {"docs/reference", "reference"},
      {"docs/runbooks", "runbook"},
      {"docs/adr", "adr"},
      {"docs/plans", "plan"},
  }};
  for (const auto& [dir, kind] : kDirectories) {
    if (is_type(paths::join(root, dir), config::fs::EntryType::directory))
      kinds.push_back({std::string(dir) + "/**", std::string(kind)});
  }
  for (std::string_view name : {"CONTRIBUTING.md", "SECURITY.md", "SUPPORT.md"}) {
    for (std::string& rel : community_files(root, name)) kinds.push_back({std::move(rel), "howto"});
  }
  for (KindSuggestion& kind : agent_kinds(workspace)) kinds.push_back(std::move(kind));
  return kinds;
}

// ---- The file text -------------------------------------------------------------------------

// A glob matching exactly the directory name `text`: the glob's special characters are put in
// one-character classes, the one way the glob language has to match them literally.
std::string directory_glob_literal(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '[' || c == '{' || c == '}' || c == '*' || c == '?') {
      out += '[';
      out += c;
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

// ---- Writing without replacing -------------------------------------------------------------

int write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// Moves `from` to `to` inside one directory, failing when `to` exists. File systems without an
// exclusive rename get a hard link and the removal of `from` instead.
int rename_exclusive(int dir_fd, const std::string& from, const std::string& to) {
  if (::renameat2(dir_fd, from.c_str(), dir_fd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::linkat(dir_fd, from.c_str(), dir_fd, to.c_str(), 0) != 0) return errno;
  ::unlinkat(dir_fd, from.c_str(), 0);
  return 0;
}

// The created configuration file, identified so that it can be taken back if the command fails
// afterwards without removing a file someone else put there.
struct CreatedFile {
  dev_t device = 0;
  ino_t inode = 0;
};

// Writes `text` to a new `name` in the directory open as `dir_fd`; `target` is the full path
// messages name. A temporary file is left behind in no case.
std::variant<CreatedFile, CommandError> create_file(int dir_fd, const std::string& name,
                                                    const std::string& target, const std::string& text) {
  auto cannot_create = [&](int err) {
    return CommandError{"Cannot create " + target + ": " + files::system_error(err) +
                        "; preserve or edit the existing configuration."};
  };
  auto cannot_write = [&](int err) {
    return CommandError{"Cannot write " + target + ": " + files::system_error(err)};
  };

  std::string temporary;
  int raw_fd = -1;
  for (int attempt = 0; raw_fd < 0; ++attempt) {
    temporary = replacement_name();
    // Created like any new file of the user's: 0666 less the umask.
    raw_fd = ::openat(dir_fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
    if (raw_fd < 0 && (errno != EEXIST || attempt + 1 >= kTemporaryNameAttempts)) return cannot_create(errno);
  }
  FileDescriptor fd(raw_fd);
  struct Cleanup {
    int dir_fd;
    const std::string& name;
    bool keep = false;
    ~Cleanup() {
      if (!keep) ::unlinkat(dir_fd, name.c_str(), 0);
    }
  } cleanup{dir_fd, temporary};

  struct stat written {};
  if (int err = write_all(fd.get(), text); err != 0) return cannot_write(err);
  while (::fsync(fd.get()) != 0) {
    if (errno != EINTR) return cannot_write(errno);
  }
  if (::fstat(fd.get(), &written) != 0) return cannot_write(errno);
  if (int err = fd.close(); err != 0) return cannot_write(err);

  if (int err = rename_exclusive(dir_fd, temporary, name); err != 0) return cannot_create(err);
  cleanup.keep = true;
  return CreatedFile{written.st_dev, written.st_ino};
}

// Removes `name` when it is still the file this run created.
void remove_created(int dir_fd, const std::string& name, const CreatedFile& created) {
  struct stat now {};
  if (::fstatat(dir_fd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (now.st_dev == created.device && now.st_ino == created.inode) ::unlinkat(dir_fd, name.c_str(), 0);
}

}  // namespace

InitSuggestions collect_init_suggestions(const config::WorkspaceConfig& workspace) {
  InitSuggestions suggestions;
  suggestions.exclusions = suggested_exclusions(workspace.root);
  suggestions.kinds = suggested_kinds(workspace);
  add_found_suggestions(workspace, suggestions);
  suggestions.sites = suggested_sites(workspace.root, suggestions.exclusions);
  return suggestions;
}

std::string init_file_text(const InitSuggestions& suggestions) {
  std::string text = "include = [\"**/*.md\", \"**/*.markdown\"]\n";
  if (!suggestions.exclusions.empty() || !suggestions.found_exclusions.empty()) {
    text += "# Templates, dependencies, and adopted texts are not project documentation.\nexclude = [\n";
    for (const std::string& glob : suggestions.exclusions) text += "  " + toml_string(glob) + ",\n";
    text += found_exclusions_text(suggestions.found_exclusions);
    text += "]\n";
  }
  text +=
      "preview = false\n\n# Review these path mappings and declare other kinds in document frontmatter.\n";
  for (const KindSuggestion& kind : suggestions.kinds) text += kind_mapping_text(kind);
  if (!suggestions.sites.empty()) {
    text +=
        "\n# Links in documents that a site generator renders resolve as site routes; review these "
        "entries.\n";
    for (const config::DetectedSite& site : suggestions.sites) {
      std::string glob = site.root == "." ? "**" : directory_glob_literal(site.root) + "/**";
      text += "\n[[sites]] # " + site.label + "\npath = " + toml_string(glob) +
              "\nroot = " + toml_string(site.root) + "\n";
      if (site.public_dir) text += "public = " + toml_string(*site.public_dir) + "\n";
      if (site.base) text += "base = " + toml_string(*site.base) + "\n";
      text += "generator = \"" + site.generator + "\"\n";
      if (site.docs) {
        text += "docs = " + toml_string(*site.docs) + "\ndocs-base = " + toml_string(*site.docs_base) + "\n";
      }
    }
  }
  return text;
}

CommandResult init_command(const cli::InitArgs&) {
  auto cwd = current_directory();
  if (auto* error = std::get_if<CommandError>(&cwd)) return *error;
  const std::string& current_dir = std::get<std::string>(cwd);

  auto workspace = config::load_workspace_config(current_dir, std::nullopt);
  if (!workspace) return CommandError{workspace.error()};
  if (const auto& source = workspace->root_config->source) {
    return CommandError{"Configuration already exists at " + *source + "; edit that file instead."};
  }

  InitSuggestions suggestions = collect_init_suggestions(*workspace);
  std::string text = init_file_text(suggestions);

  const std::string& root = workspace->root;
  const std::string target = paths::join(root, kConfigName);
  FileDescriptor dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) {
    return CommandError{"Cannot create " + target + ": " + files::system_error(errno) +
                        "; preserve or edit the existing configuration."};
  }
  auto created = create_file(dir.get(), std::string(kConfigName), target, text);
  if (auto* error = std::get_if<CommandError>(&created)) return *error;

  std::string shown = root == current_dir ? std::string(kConfigName) : target;
  std::string reviewed = suggestions.sites.empty() ? "exclusions and kind mappings"
                                                   : "exclusions, kind mappings, and site entries";
  std::string write_error;
  if (!write_stdout("Created " + shown + ". Review the suggested " + reviewed + ", then run `tovik check`.\n",
                    write_error)) {
    // The run fails as a whole, so it leaves nothing behind.
    remove_created(dir.get(), std::string(kConfigName), std::get<CreatedFile>(created));
    return CommandError{"Cannot write output: " + write_error};
  }
  return 0;
}

}  // namespace tovik::commands

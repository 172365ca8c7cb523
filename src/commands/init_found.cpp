// Suggestions found in the repository's Markdown files. Every file the walk finds and the applying
// configuration checks is read once; the entries are built from what the files are called, where
// they lie, their first lines and (for whole folders) the kinds their contents suggest.
#include "commands/init_found.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "commands/toml_text.hpp"
#include "config/config.hpp"
#include "config/glob.hpp"
#include "config/kind_suggest.hpp"
#include "md/convert.hpp"
#include "paths/paths.hpp"
#include "support/files.hpp"
#include "workspace/walk.hpp"

namespace tovik::commands {

namespace {

using config::DocumentKind;

struct Doc {
  std::string rel;  // relative to the workspace root
  std::string name;
  bool generated = false;
  // The frontmatter decides this file's kind (or fails it) whatever a mapping says.
  bool frontmatter_decides = false;
  std::optional<md::Document> document;
};

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  return out;
}

std::vector<std::string> components(std::string_view rel) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= rel.size()) {
    std::size_t slash = rel.find('/', start);
    if (slash == std::string_view::npos) slash = rel.size();
    parts.emplace_back(rel.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

std::string join_first(const std::vector<std::string>& parts, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += (i == 0 ? "" : "/") + parts[i];
  return out;
}

std::string count_text(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::optional<config::Glob> glob_of(const std::string& pattern) {
  auto glob = config::compile_glob(pattern, "kinds.path");
  if (!glob) return std::nullopt;
  return std::move(*glob);
}

// The Markdown files that the applying configuration and the fixed exclusions leave checked.
std::vector<Doc> checked_docs(const config::WorkspaceConfig& workspace,
                              const std::vector<std::string>& exclusions) {
  std::vector<config::Glob> excluded;
  for (const std::string& pattern : exclusions) {
    if (auto glob = glob_of(pattern)) excluded.push_back(std::move(*glob));
  }
  config::ConfigResolver resolver(workspace);
  workspace::WalkResult walk = workspace::walk_markdown(workspace.root, workspace.root, {});
  std::vector<Doc> docs;
  for (const std::string& file : walk.files) {
    std::optional<std::string> rel = paths::relative_to(file, workspace.root);
    if (!rel || config::any_matches(excluded, *rel)) continue;
    const auto& config = resolver.for_directory(paths::parent(file));
    if (!config.ok() || !config::is_included(**config, file) || config::is_excluded(**config, file)) continue;
    Doc doc;
    doc.rel = *rel;
    doc.name = paths::file_name(*rel);
    if (auto text = files::read_file(file)) {
      doc.generated = config::marked_generated(*text);
      if (auto parsed = md::parse_document(std::move(*text))) {
        const auto& frontmatter = parsed->frontmatter;
        doc.frontmatter_decides = frontmatter && (!frontmatter->errors.empty() || frontmatter->kind);
        doc.document = std::move(*parsed);
      }
    }
    docs.push_back(std::move(doc));
  }
  return docs;
}

// ---- Exclusions -----------------------------------------------------------------------------------

constexpr std::string_view kTestFolders[] = {"tests",        "test",          "testdata",
                                             "test-data",    "test_data",     "fixtures",
                                             "__fixtures__", "__snapshots__", "__tests__"};

void test_exclusions(const std::vector<Doc>& docs, std::vector<ReasonedExclusion>& out) {
  // Folder name as spelled on disk -> each outermost such folder -> its Markdown files.
  std::map<std::string, std::map<std::string, std::size_t>> folders;
  for (const Doc& doc : docs) {
    std::vector<std::string> parts = components(doc.rel);
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      std::string key = lower(parts[i]);
      if (std::find(std::begin(kTestFolders), std::end(kTestFolders), key) != std::end(kTestFolders)) {
        ++folders[parts[i]][join_first(parts, i + 1)];
        break;
      }
    }
  }
  for (const auto& [name, dirs] : folders) {
    std::size_t files = 0;
    for (const auto& [dir, count] : dirs) files += count;
    if (dirs.size() <= 3) {
      for (const auto& [dir, count] : dirs) {
        out.push_back(
            {glob_literal(dir) + "/**", "Test inputs rather than documentation: " +
                                            count_text(count, "Markdown file.", "Markdown files.")});
      }
    } else {
      out.push_back(
          {"**/" + glob_literal(name) + "/**",
           "Test inputs rather than documentation: " + count_text(files, "Markdown file", "Markdown files") +
               " in " + std::to_string(dirs.size()) + " folders named \"" + name + "\"."});
    }
  }
}

void licence_exclusions(const std::vector<Doc>& docs, std::vector<ReasonedExclusion>& out) {
  static constexpr std::string_view kPrefixes[] = {"LICENSE", "LICENCE", "COPYING"};
  std::map<std::string, std::size_t> patterns;
  std::vector<std::string> others;
  for (const Doc& doc : docs) {
    std::string name = lower(doc.name);
    if (!name.starts_with("license") && !name.starts_with("licence") && !name.starts_with("copying"))
      continue;
    bool grouped = false;
    for (std::string_view prefix : kPrefixes) {
      if (doc.name.starts_with(prefix) && doc.name.ends_with(".md")) {
        ++patterns["**/" + std::string(prefix) + "*.md"];
        grouped = true;
      }
    }
    if (!grouped) others.push_back(glob_literal(doc.rel));
  }
  for (const auto& [pattern, count] : patterns) {
    out.push_back(
        {pattern, "Licence texts are adopted, not written here: " + count_text(count, "file.", "files.")});
  }
  for (const std::string& path : others)
    out.push_back({path, "A licence text is adopted, not written here."});
}

// Templates to copy from rather than documentation: issue and pull request templates of nested
// projects (the root's are excluded by the fixed entries), the codes of conduct they adopt, and
// files named as templates ("nomination-template.md", "000-template.md", "biotemplate.md").
bool template_name(std::string_view name) {
  std::string key = lower(name);
  if (!key.ends_with(".md")) return false;
  key.resize(key.size() - 3);
  return key == "template" || key.ends_with("-template") || key.ends_with("_template") ||
         key.ends_with("template") || key.starts_with("template-") || key.starts_with("template_") ||
         key == "pull_request_template" || key == "code_of_conduct";
}

void template_exclusions(const std::vector<Doc>& docs, std::vector<ReasonedExclusion>& out) {
  std::map<std::string, std::size_t> folders;  // template folders of nested .github folders
  std::vector<const Doc*> files;
  for (const Doc& doc : docs) {
    if (doc.frontmatter_decides) continue;
    std::vector<std::string> parts = components(doc.rel);
    bool in_folder = false;
    for (std::size_t i = 1; i + 1 < parts.size(); ++i) {
      std::string key = lower(parts[i]);
      if (parts[i - 1] == ".github" &&
          (key == "issue_template" || key == "pull_request_template" || key == "discussion_template")) {
        ++folders[join_first(parts, i + 1)];
        in_folder = true;
        break;
      }
    }
    if (!in_folder && template_name(doc.name)) files.push_back(&doc);
  }
  for (const auto& [dir, count] : folders) {
    out.push_back({glob_literal(dir) + "/**",
                   "Issue and pull request templates: " + count_text(count, "file.", "files.")});
  }
  // Many files named as templates become one pattern, as for test folders.
  std::size_t named = static_cast<std::size_t>(std::count_if(
      files.begin(), files.end(), [](const Doc* doc) { return doc->name.ends_with("template.md"); }));
  if (named > 3) {
    out.push_back({"**/*template.md", "Templates to copy from, not documentation: " +
                                          count_text(named, "file", "files") + " named as templates."});
    std::erase_if(files, [](const Doc* doc) { return doc->name.ends_with("template.md"); });
  }
  for (const Doc* doc : files) {
    std::string key = lower(doc->name);
    out.push_back({glob_literal(doc->rel), key == "code_of_conduct.md"
                                               ? std::string("An adopted code of conduct, as at the root.")
                                               : std::string("A template to copy from, not documentation.")});
  }
}

// Folders that hold copies or stubs of the documentation rather than the documentation itself:
// Docusaurus versions, archives, earlier editions of a book, redirect pages.
bool archive_folder(std::string_view name) {
  std::string key = lower(name);
  return key == "versioned_docs" || key == "archive" || key == "archived" || key == "redirects" ||
         (key.size() > 8 && key.ends_with("-edition"));
}

void archive_exclusions(const std::vector<Doc>& docs, std::vector<ReasonedExclusion>& out) {
  std::map<std::string, std::size_t> dirs;
  for (const Doc& doc : docs) {
    std::vector<std::string> parts = components(doc.rel);
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      if (archive_folder(parts[i])) {
        ++dirs[join_first(parts, i + 1)];
        break;
      }
    }
  }
  // Many folders of one name become one pattern, as for test folders.
  std::map<std::string, std::size_t> by_name;
  for (const auto& [dir, count] : dirs) ++by_name[paths::file_name(dir)];
  std::set<std::string> patterned;
  for (const auto& [dir, count] : dirs) {
    std::string name = lower(paths::file_name(dir));
    if (by_name[paths::file_name(dir)] > 3) {
      if (!patterned.insert(paths::file_name(dir)).second) continue;
      std::size_t files = 0, folders = 0;
      for (const auto& [other, n] : dirs) {
        if (paths::file_name(other) == paths::file_name(dir)) files += n, ++folders;
      }
      out.push_back({"**/" + glob_literal(paths::file_name(dir)) + "/**",
                     "Archived or copied documents in " + std::to_string(folders) + " folders named \"" +
                         paths::file_name(dir) + "\": " + count_text(files, "file.", "files.")});
      continue;
    }
    std::string what = name == "versioned_docs"
                           ? "Archived copies of the documentation for earlier versions: "
                       : name == "redirects"        ? "Redirect pages rather than documentation: "
                       : name.ends_with("-edition") ? "An earlier edition kept for old links: "
                                                    : "Archived documents, no longer maintained: ";
    out.push_back({glob_literal(dir) + "/**", what + count_text(count, "file.", "files.")});
  }
}

// ---- Kind mappings --------------------------------------------------------------------------------

bool has_glob(const std::vector<KindSuggestion>& kinds, std::string_view glob) {
  return std::any_of(kinds.begin(), kinds.end(), [&](const KindSuggestion& k) { return k.glob == glob; });
}

void name_kinds(const std::vector<Doc>& docs, std::vector<KindSuggestion>& kinds) {
  struct Name {
    std::string_view lower;  // the name, exactly
    DocumentKind kind;
    std::string_view what;
  };
  static constexpr Name kNames[] = {
      {"README.md", DocumentKind::readme, "READMEs"},
      {"CHANGELOG.md", DocumentKind::changelog, "change logs"},
      {"CHANGES.md", DocumentKind::changelog, "change logs"},
      {"HISTORY.md", DocumentKind::changelog, "change logs"},
      {"NEWS.md", DocumentKind::changelog, "change logs"},
  };
  for (const Name& entry : kNames) {
    std::map<std::string, std::size_t> spellings;
    for (const Doc& doc : docs) {
      // Exact case, as the fixed candidates compare: globs are case-sensitive.
      if (doc.name == entry.lower) ++spellings[doc.name];
    }
    for (const auto& [spelling, count] : spellings) {
      std::string glob = "**/" + glob_literal(spelling);
      if (has_glob(kinds, glob)) continue;
      kinds.push_back(
          {glob, std::string(config::kind_name(entry.kind)),
           std::string(entry.what) + " named " + spelling + ": " + count_text(count, "file", "files")});
    }
  }
}

// The kind each document has from the entries in `kinds` (the last matching one wins).
class MappedKinds {
 public:
  explicit MappedKinds(const std::vector<KindSuggestion>& kinds) {
    for (const KindSuggestion& kind : kinds) {
      if (auto glob = glob_of(kind.glob)) globs_.emplace_back(std::move(*glob), kind.kind);
    }
  }
  std::optional<std::string> operator()(const Doc& doc) const {
    std::optional<std::string> kind;
    for (const auto& [glob, mapped] : globs_) {
      if (glob.matches(doc.rel)) kind = mapped;
    }
    return kind;
  }

 private:
  std::vector<std::pair<config::Glob, std::string>> globs_;
};

// Families of file names that tell a kind wherever they lie: the charters of many groups, the
// contribution guides of nested projects, yearly reports, a book's numbered chapters and its
// appendices. A family is suggested when it reaches documents that the entries before it leave
// without that kind: two or more, or one for the exact names that the fixed entries map at the
// root only.
void family_kinds(const std::vector<Doc>& docs, std::vector<KindSuggestion>& kinds) {
  struct Family {
    std::string_view pattern;  // a file name glob
    DocumentKind kind;
    std::size_t at_least;
    std::string_view why;
  };
  static constexpr Family kFamilies[] = {
      {"CONTRIBUTING.md", DocumentKind::howto, 1, "Contribution guides of nested projects"},
      {"SECURITY.md", DocumentKind::howto, 1, "Security policies of nested projects, with how to report"},
      {"charter.md", DocumentKind::reference, 2, "Charters state each group's scope and rules"},
      {"CHARTER.md", DocumentKind::reference, 2, "Charters state each group's scope and rules"},
      {"annual-report-*.md", DocumentKind::changelog, 2, "Annual reports are dated records"},
      {"ch[0-9]*.md", DocumentKind::howto, 3, "Numbered chapters of a book, which teach"},
      {"chapter[0-9_-]*.md", DocumentKind::howto, 3, "Numbered chapters of a book, which teach"},
      {"appendix*.md", DocumentKind::reference, 2, "Appendices of a book are reference pages"},
  };
  for (const Family& family : kFamilies) {
    auto name_glob = glob_of(std::string(family.pattern));
    if (!name_glob) continue;
    MappedKinds mapped(kinds);
    std::string kind(config::kind_name(family.kind));
    // Folder of each match -> its matches; and whether any match still lacks the family's kind.
    std::map<std::string, std::size_t> folders;
    std::size_t unmapped = 0;
    for (const Doc& doc : docs) {
      if (doc.frontmatter_decides || doc.generated || !name_glob->matches(doc.name)) continue;
      ++folders[paths::parent(doc.rel)];
      if (mapped(doc) != kind) ++unmapped;
    }
    if (unmapped < family.at_least) continue;
    std::size_t total = 0;
    for (const auto& [dir, count] : folders) total += count;
    std::string glob = folders.size() == 1 && !folders.begin()->first.empty()
                           ? glob_literal(folders.begin()->first) + "/" + std::string(family.pattern)
                           : "**/" + std::string(family.pattern);
    if (has_glob(kinds, glob)) continue;
    kinds.push_back({glob, kind,
                     std::string(family.why) + ": " + count_text(total, "file", "files") +
                         (folders.size() > 1 ? " in " + std::to_string(folders.size()) + " folders" : "")});
  }
}

bool plan_or_decision_folder(std::string_view name) {
  std::string key = lower(name);
  return key == "plans" || key == "plan" || key == "roadmap" || key == "proposals" || key == "rfcs" ||
         key == "rfc";
}

void folder_kinds(const std::vector<Doc>& docs, std::vector<KindSuggestion>& kinds) {
  struct Folder {
    DocumentKind kind;
    std::size_t documents = 0;
    std::size_t pages = 0;  // documents other than READMEs and index pages
    std::size_t decisions = 0, plans = 0;
  };
  std::map<std::string, Folder> folders;
  for (const Doc& doc : docs) {
    std::vector<std::string> parts = components(doc.rel);
    std::string name = lower(doc.name);
    bool page = name != "readme.md" && name != "index.md";
    std::optional<config::SuggestedKind> suggestion;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      auto kind = config::folder_name_kind(parts[i]);
      if (!kind) continue;
      Folder& folder = folders.try_emplace(join_first(parts, i + 1), Folder{*kind}).first->second;
      ++folder.documents;
      if (page) ++folder.pages;
      if (plan_or_decision_folder(parts[i]) && doc.document) {
        if (!suggestion) suggestion = config::suggest_kind(doc.rel, *doc.document);
        if (suggestion && suggestion->kind == DocumentKind::adr) ++folder.decisions;
        if (suggestion && suggestion->kind == DocumentKind::plan) ++folder.plans;
      }
    }
  }
  std::vector<std::string> dirs;
  for (const auto& [dir, folder] : folders) dirs.push_back(dir);
  std::sort(dirs.begin(), dirs.end(),
            [](const std::string& a, const std::string& b) { return paths::path_less(a, b); });
  for (const std::string& dir : dirs) {
    const Folder& folder = folders[dir];
    if (folder.pages == 0) continue;
    std::string glob = glob_literal(dir) + "/**";
    if (has_glob(kinds, glob)) continue;
    DocumentKind kind = folder.kind;
    // Minutes, elections and reports are kept as records, not as documentation; no kind is made for
    // them, and a change log is the nearest.
    std::string name = lower(paths::file_name(dir));
    bool records = kind == DocumentKind::changelog && name != "changelog" && name != "changelogs" &&
                   name != "changes" && name != "releases" && name != "blog" &&
                   name.find("release") == std::string::npos;
    std::string reason = std::string(records ? "Dated records, nearest to a change log, in a folder named "
                                             : "Documentation folder named ") +
                         paths::file_name(dir) + ": " + count_text(folder.documents, "document", "documents");
    if (plan_or_decision_folder(paths::file_name(dir))) {
      kind = folder.decisions > folder.plans ? DocumentKind::adr : DocumentKind::plan;
      reason += kind == DocumentKind::adr ? ", most of them decision records" : "";
    }
    kinds.push_back({glob, std::string(config::kind_name(kind)), reason});
  }
}

// Generated files, with globs as wide as the files allow: a folder whose documents are all
// generated, or a name pattern ("crates/*/README.md", "sig-*/README.md", "nostarch/chapter*.md")
// that matches only generated files; single paths otherwise.
void generated_kinds(const std::vector<Doc>& docs, std::vector<KindSuggestion>& kinds) {
  std::vector<const Doc*> generated;
  for (const Doc& doc : docs) {
    if (doc.generated && !doc.frontmatter_decides) generated.push_back(&doc);
  }
  if (generated.empty()) return;

  // The kind each file has from the entries so far (the last matching one wins).
  std::vector<std::pair<config::Glob, std::string>> earlier;
  for (const KindSuggestion& kind : kinds) {
    if (auto glob = glob_of(kind.glob)) earlier.emplace_back(std::move(*glob), kind.kind);
  }
  auto earlier_kind = [&](const Doc& doc) {
    std::optional<std::string> kind;
    for (const auto& [glob, mapped] : earlier) {
      if (glob.matches(doc.rel)) kind = mapped;
    }
    return kind;
  };

  // A pattern serves when it matches at least two generated files and few others, each of which
  // already has a kind from an earlier entry: those follow it as exceptions with that kind.
  struct Match {
    std::size_t generated = 0;
    std::vector<const Doc*> exceptions;
    bool usable = false;
  };
  std::map<std::string, Match> tried;
  auto match = [&](const std::string& pattern) -> const Match& {
    auto it = tried.find(pattern);
    if (it != tried.end()) return it->second;
    Match result;
    bool unmapped_exception = false;
    if (auto glob = glob_of(pattern)) {
      for (const Doc& doc : docs) {
        if (doc.frontmatter_decides || !glob->matches(doc.rel)) continue;
        if (doc.generated) {
          ++result.generated;
        } else {
          result.exceptions.push_back(&doc);
          if (!earlier_kind(doc)) unmapped_exception = true;
        }
      }
    }
    result.usable =
        result.generated >= 2 && !unmapped_exception && result.exceptions.size() * 4 <= result.generated;
    return tried[pattern] = std::move(result);
  };

  std::set<std::string> chosen;
  std::vector<config::Glob> chosen_globs;
  for (const Doc* doc : generated) {
    // A file that a pattern chosen for another file already covers needs no entry of its own.
    if (config::any_matches(chosen_globs, doc->rel)) continue;
    std::vector<std::string> parts = components(doc->rel);
    std::vector<std::string> candidates;
    for (std::size_t i = 1; i < parts.size(); ++i)
      candidates.push_back(glob_literal(join_first(parts, i)) + "/**");
    std::string dir = parts.size() > 1 ? glob_literal(join_first(parts, parts.size() - 1)) + "/" : "";
    std::string name = glob_literal(doc->name);
    // A name prefix before its first digit, dash or underscore: "chapter" of "chapter01.md".
    std::size_t cut = doc->name.find_first_of("0123456789-_.");
    if (cut != std::string::npos && cut > 0 && doc->name[cut] != '.')
      candidates.push_back(dir + glob_literal(doc->name.substr(0, cut)) + "*" +
                           glob_literal(doc->name.substr(doc->name.rfind('.'))));
    if (parts.size() >= 2) {
      std::string grand = parts.size() > 2 ? glob_literal(join_first(parts, parts.size() - 2)) + "/" : "";
      const std::string& folder = parts[parts.size() - 2];
      std::size_t dash = folder.find_first_of("-_");
      if (dash != std::string::npos && dash > 0)
        candidates.push_back(grand + glob_literal(folder.substr(0, dash + 1)) + "*/" + name);
      candidates.push_back(grand + "*/" + name);
    }
    std::string best = glob_literal(doc->rel);
    for (const std::string& candidate : candidates) {
      // A folder is taken whole only when every file in it is generated; exceptions are for
      // name patterns, which future files of other names do not reach.
      const Match& found = match(candidate);
      if (found.usable && (found.exceptions.empty() || !candidate.ends_with("/**"))) {
        best = candidate;
        break;
      }
    }
    if (chosen.insert(best).second) {
      if (auto glob = glob_of(best)) chosen_globs.push_back(std::move(*glob));
    }
  }
  // A pattern whose generated files another chosen pattern all reaches adds nothing:
  // "crates/uv-*/README.md" beside "crates/*/README.md".
  auto generated_of = [&](const std::string& pattern) {
    std::vector<const Doc*> out;
    if (auto glob = glob_of(pattern)) {
      for (const Doc* doc : generated) {
        if (glob->matches(doc->rel)) out.push_back(doc);
      }
    }
    return out;
  };
  std::map<std::string, std::vector<const Doc*>> reached;
  for (const std::string& glob : chosen) reached[glob] = generated_of(glob);
  std::set<std::string> dropped;
  for (const auto& entry : reached) {
    const std::vector<const Doc*>& docs_reached = entry.second;
    for (const auto& candidate : reached) {
      const std::vector<const Doc*>& other_reached = candidate.second;
      if (candidate.first == entry.first || dropped.count(candidate.first) ||
          other_reached.size() < docs_reached.size())
        continue;
      bool covered = std::all_of(docs_reached.begin(), docs_reached.end(), [&other_reached](const Doc* doc) {
        return std::find(other_reached.begin(), other_reached.end(), doc) != other_reached.end();
      });
      if (covered) {
        dropped.insert(entry.first);
        break;
      }
    }
  }
  for (const std::string& glob : dropped) chosen.erase(glob);
  std::vector<std::string> globs(chosen.begin(), chosen.end());
  std::sort(globs.begin(), globs.end(),
            [](const std::string& a, const std::string& b) { return paths::path_less(a, b); });
  for (const std::string& glob : globs) {
    if (has_glob(kinds, glob)) continue;
    const Match& found = match(glob);
    std::size_t count = std::max<std::size_t>(found.generated, 1);
    kinds.push_back({glob, "generated",
                     count == 1
                         ? "Generated: its first lines say so."
                         : "Generated: the first lines of its " + std::to_string(count) + " files say so."});
    for (const Doc* exception : found.exceptions) {
      kinds.push_back({glob_literal(exception->rel), *earlier_kind(*exception),
                       "Not generated, unlike the other files of the entry above."});
    }
  }
}

// Folders whose unmapped documents all get one kind from `tovik kinds` at high confidence, and
// whose mapped documents already have that kind.
void suggested_folder_kinds(const std::vector<Doc>& docs, std::vector<KindSuggestion>& kinds) {
  std::vector<std::pair<config::Glob, DocumentKind>> mappings;
  for (const KindSuggestion& kind : kinds) {
    auto glob = glob_of(kind.glob);
    auto parsed = config::parse_kind(kind.kind);
    if (glob && parsed) mappings.emplace_back(std::move(*glob), *parsed);
  }
  struct Folder {
    std::optional<DocumentKind> kind;
    bool conflict = false;
    std::size_t suggested = 0;
  };
  std::map<std::string, Folder> folders;
  for (const Doc& doc : docs) {
    if (doc.frontmatter_decides) continue;
    std::optional<DocumentKind> kind;
    bool suggested = false;
    for (const auto& [glob, mapped] : mappings) {
      if (glob.matches(doc.rel)) kind = mapped;
    }
    if (!kind && doc.document) {
      auto suggestion = config::suggest_kind(doc.rel, *doc.document);
      // Content must back the suggestion: names alone say nothing about the folder's other files.
      bool content = suggestion && std::any_of(suggestion->signals.begin(), suggestion->signals.end(),
                                               [](const config::KindSignal& s) { return !s.place; });
      if (suggestion && suggestion->confidence == config::Confidence::high && content) {
        kind = suggestion->kind;
        suggested = true;
      }
    }
    std::vector<std::string> parts = components(doc.rel);
    for (std::size_t i = 1; i < parts.size(); ++i) {
      Folder& folder = folders[join_first(parts, i)];
      if (!kind || (folder.kind && folder.kind != kind)) folder.conflict = true;
      if (!folder.kind) folder.kind = kind;
      if (suggested) ++folder.suggested;
    }
  }
  std::vector<std::string> chosen;
  for (const auto& [dir, folder] : folders) {
    if (!folder.conflict && folder.suggested >= 3) chosen.push_back(dir);
  }
  std::sort(chosen.begin(), chosen.end(),
            [](const std::string& a, const std::string& b) { return paths::path_less(a, b); });
  // Outermost only: a folder inside another chosen one is covered by it.
  std::vector<std::string> outermost;
  for (const std::string& dir : chosen) {
    if (std::none_of(outermost.begin(), outermost.end(),
                     [&](const std::string& c) { return paths::within(dir, c); }))
      outermost.push_back(dir);
  }
  for (const std::string& dir : outermost) {
    const Folder& folder = folders[dir];
    std::string glob = glob_literal(dir) + "/**";
    if (has_glob(kinds, glob)) continue;
    kinds.push_back({glob, std::string(config::kind_name(*folder.kind)),
                     "`tovik kinds` suggests " + std::string(config::kind_name(*folder.kind)) +
                         " with high confidence for its " +
                         count_text(folder.suggested, "document", "documents")});
  }
}

}  // namespace

void add_found_suggestions(const config::WorkspaceConfig& workspace, InitSuggestions& suggestions) {
  std::vector<Doc> docs = checked_docs(workspace, suggestions.exclusions);

  // Each kind of exclusion looks only at the files the ones before it leave.
  for (auto* find : {&test_exclusions, &licence_exclusions, &archive_exclusions, &template_exclusions}) {
    std::vector<ReasonedExclusion> exclusions;
    (*find)(docs, exclusions);
    std::vector<config::Glob> excluded;
    for (const ReasonedExclusion& exclusion : exclusions) {
      if (auto glob = glob_of(exclusion.glob)) excluded.push_back(std::move(*glob));
    }
    std::erase_if(docs, [&](const Doc& doc) { return config::any_matches(excluded, doc.rel); });
    for (ReasonedExclusion& exclusion : exclusions)
      suggestions.found_exclusions.push_back(std::move(exclusion));
  }

  name_kinds(docs, suggestions.kinds);
  folder_kinds(docs, suggestions.kinds);
  family_kinds(docs, suggestions.kinds);
  generated_kinds(docs, suggestions.kinds);
  suggested_folder_kinds(docs, suggestions.kinds);
}

std::string found_exclusions_text(const std::vector<ReasonedExclusion>& exclusions) {
  std::string text;
  for (const ReasonedExclusion& exclusion : exclusions) {
    text += "  # " + exclusion.reason + "\n  " + toml_string(exclusion.glob) + ",\n";
  }
  return text;
}

std::string kind_mapping_text(const KindSuggestion& kind) {
  return "\n[[kinds]]" + (kind.reason.empty() ? std::string() : " # " + kind.reason) +
         "\npath = " + toml_string(kind.glob) + "\nkind = \"" + kind.kind + "\"\n";
}

}  // namespace tovik::commands

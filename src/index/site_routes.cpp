// Declared page routes and ignored build outputs.
#include "index/site_routes.hpp"

#include "paths/paths.hpp"
#include "support/files.hpp"
#include "support/regex.hpp"
#include "workspace/gitignore.hpp"

namespace tovik::index {

namespace {

// The part before the last "/", or empty for a file at the root, which route_key then joins
// without a separator.
std::string_view directory_of(std::string_view file) {
  std::size_t slash = file.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : file.substr(0, slash);
}

// `dir` joined with `route`, normalised, without a trailing "/"; empty when it climbs out.
std::string route_key(std::string_view dir, std::string_view route) {
  // A result of "." becomes empty, the key of the root itself; a normalised join that begins with
  // ".." or "/" is rejected by returning empty.
  std::string joined(dir);
  if (!joined.empty()) joined.push_back('/');
  joined.append(route);
  joined = paths::normalize(joined);
  while (!joined.empty() && joined.back() == '/') joined.pop_back();
  if (joined == ".") joined.clear();
  if (joined == ".." || joined.starts_with("../") || joined.starts_with("/")) return {};
  return joined;
}

// A plain front-matter value of `key` (one line, quotes removed), or "".
std::string front_matter_value(const std::string& raw, const regex::Regex& pattern) {
  auto match = pattern.find(raw);
  // A missing key or group gives empty, which callers take as no value.
  if (!match || !match->groups[1]) return {};
  std::string value = raw.substr(match->groups[1]->start, match->groups[1]->end - match->groups[1]->start);
  // Only a matching pair of quotes is stripped: 'a' gives a, while 'a stays as written.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

void add_document_routes(const IndexedDocument& doc, const std::string& site_root, PageRoutes& out) {
  // The patterns are built once; (?m) lets ^ and $ match at each line of the raw front matter, and
  // the group leaves out surrounding blanks.
  static const regex::Regex id(R"((?m)^id[ \t]*:[ \t]*(\S(?:.*\S)?)[ \t]*$)");
  static const regex::Regex slug(R"((?m)^slug[ \t]*:[ \t]*(\S(?:.*\S)?)[ \t]*$)");
  // Four-digit year, two-digit month and day, then the name, with a trailing "/index" before the
  // .md or .mdx suffix left out of the name.
  static const regex::Regex dated(R"(^(\d{4})-(\d{2})-(\d{2})-(.+?)(?:/index)?\.mdx?$)");
  std::string_view dir = directory_of(doc.path);
  if (doc.document->frontmatter) {
    const std::string& raw = doc.document->frontmatter->raw;
    if (std::string value = front_matter_value(raw, slug); !value.empty()) {
      // A slug starting with "/" is taken from the site root, any other from the document's
      // folder.
      std::string key = value.front() == '/' ? route_key(site_root, std::string_view(value).substr(1))
                                             : route_key(dir, value);
      // An empty key is stored only for a slug of "/" on a site at the workspace root; try_emplace
      // lets the first document in index order keep a route that two declare.
      if (!key.empty() || value == "/") out.routes.try_emplace(key, doc.path);
    }
    if (std::string value = front_matter_value(raw, id); !value.empty()) {
      // An id is always relative to the document's folder.
      if (std::string key = route_key(dir, value); !key.empty()) out.routes.try_emplace(key, doc.path);
    }
  }
  // Blog posts: blog/2019-05-28-welcome.md and blog/2019-05-28-welcome/index.md serve
  // blog/2019/05/28/welcome.
  std::string blog = site_root.empty() ? "blog/" : site_root + "/blog/";
  if (doc.path.starts_with(blog)) {
    std::string_view rest = std::string_view(doc.path).substr(blog.size());
    if (auto m = dated.find(rest)) {
      auto group = [&](std::size_t i) {
        return std::string(rest.substr(m->groups[i]->start, m->groups[i]->end - m->groups[i]->start));
      };
      // The key keeps the blog prefix, site root included: a site at "site" gives
      // "site/blog/2019/05/28/welcome".
      std::string key = blog + group(1) + "/" + group(2) + "/" + group(3) + "/" + group(4);
      out.routes.try_emplace(std::move(key), doc.path);
    }
  }
}

}  // namespace

const std::string* find_page_route(const WorkspaceIndex& index, std::string_view route) {
  PageRoutes& table = *index.page_routes;
  // Filled once, by whichever thread asks first, while the others wait; lookups afterwards take no
  // lock because the map is not changed again.
  std::call_once(table.once, [&] {
    for (const IndexedDocument& doc : index.documents) {
      if (!doc.site || doc.site->generator != config::SiteGenerator::docusaurus) continue;
      auto root = paths::relative_to(doc.site->root, index.root);
      // Sites whose root lies outside the workspace are skipped, since their routes could not be
      // workspace-relative.
      if (!root || *root == ".." || root->starts_with("../")) continue;
      add_document_routes(doc, *root == "." ? std::string() : *root, table);
    }
  });
  auto it = table.routes.find(std::string(route));
  return it == table.routes.end() ? nullptr : &it->second;
}

namespace {

// The parsed .gitignore of `dir` (workspace-relative, "" for the root), read once per run; null
// when the walk found none there.
const workspace::IgnoreFile* ignore_file_of(const WorkspaceIndex& index, IgnoredPaths& cache,
                                            const std::string& dir) {
  // Each directory is read at most once: a missing .gitignore or a failed read leaves an empty
  // optional, cached as none.
  auto [it, inserted] = cache.files.try_emplace(dir);
  if (inserted) {
    std::string rel = dir.empty() ? ".gitignore" : dir + "/.gitignore";
    const workspace::InventoryEntry* entry = find_entry(index, rel);
    if (entry != nullptr && entry->type == workspace::EntryType::file) {
      if (auto text = files::read_file(paths::join(index.root, rel)); text.ok()) {
        it->second = workspace::IgnoreFile::parse(*text, dir);
      }
    }
  }
  // The pointer stays valid while the cache lives, since unordered_map does not move its elements
  // on insertion.
  return it->second ? &*it->second : nullptr;
}

// Git's test of one path against the .gitignore files from the root down, with the files the
// walk listed.
bool ignored_by_listed_files(const WorkspaceIndex& index, IgnoredPaths& cache, std::string_view path) {
  workspace::IgnoreStack stack;
  std::string reached;
  std::size_t start = 0;
  // Walks "a/b/c" as a, a/b, a/b/c, pushing each directory's ignore file, the root's first, before
  // testing the entry below it.
  while (start < path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view component = path.substr(start, slash - start);
    // A ".git" component anywhere counts as ignored without consulting any file.
    if (component == ".git") return true;
    if (const workspace::IgnoreFile* file = ignore_file_of(index, cache, reached)) stack.push(*file);
    if (!reached.empty()) reached.push_back('/');
    reached.append(component);
    bool last = slash == path.size();
    // Every prefix but the full path is tested as a directory; once a parent is ignored, the loop
    // stops there and reports the path ignored.
    if (stack.ignored(reached, !last)) return true;
    start = slash + 1;
  }
  return false;
}

}  // namespace

bool is_ignored_output(const WorkspaceIndex& index, std::string_view path) {
  // The empty path is the workspace root: it is never reported ignored and never cached.
  if (path.empty()) return false;
  IgnoredPaths& cache = *index.ignored_paths;
  // One mutex guards both caches, so a lookup and the .gitignore reads it triggers run one at a
  // time.
  std::lock_guard<std::mutex> lock(cache.mutex);
  auto [it, inserted] = cache.known.try_emplace(std::string(path), false);
  if (inserted) {
    // With a walk of the root the listed .gitignore files are used; otherwise the disk-based check
    // runs, and any error counts as not ignored.
    if (index.inventory && index.inventory->root_walked) {
      it->second = ignored_by_listed_files(index, cache, path);
    } else {
      auto ignored = workspace::is_gitignored(index.root, paths::join(index.root, path), false);
      it->second = ignored.ok() && *ignored;
    }
  }
  return it->second;
}

}  // namespace tovik::index

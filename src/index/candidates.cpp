// Link classification and candidate targets.
#include "index/candidates.hpp"

#include <algorithm>

#include "index/percent.hpp"
#include "md/destination.hpp"
#include "paths/paths.hpp"

namespace tovik::index {

namespace {

bool is_outside(std::string_view path) {
  return path == ".." || path.starts_with("../");
}

// The workspace-relative directory of a workspace-relative file ("" at the root).
std::string_view directory_of(std::string_view file) {
  std::size_t slash = file.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : file.substr(0, slash);
}

// The lexical normal form of a relative path: empty and "." components dropped, ".." removing
// the previous name, or kept at the start when the path climbs above its base.
std::string normalize_relative(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  std::size_t names = 0;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t slash = path.find('/', i);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view component = path.substr(i, slash - i);
    i = slash + 1;
    if (component.empty() || component == ".") continue;
    if (component == ".." && names > 0) {
      std::size_t cut = out.rfind('/');
      out.resize(cut == std::string::npos ? 0 : cut);
      --names;
      continue;
    }
    if (!out.empty()) out.push_back('/');
    out.append(component);
    if (component != "..") ++names;
  }
  return out;
}

std::string join_relative(std::string_view dir, std::string_view path) {
  if (dir.empty()) return normalize_relative(path);
  std::string joined;
  joined.reserve(dir.size() + 1 + path.size());
  joined.append(dir);
  joined.push_back('/');
  joined.append(path);
  return normalize_relative(joined);
}

bool within_relative(std::string_view path, std::string_view dir) {
  if (dir.empty()) return true;
  return path == dir || (path.size() > dir.size() && path.starts_with(dir) && path[dir.size()] == '/');
}

std::optional<std::string> workspace_relative(std::string_view root, const std::string& dir) {
  auto rel = paths::relative_to(dir, root);
  if (!rel || is_outside(*rel)) return std::nullopt;
  return rel;
}

class CandidateList {
 public:
  explicit CandidateList(std::vector<Candidate>& out) : out_(out) {}
  void clear() { out_.clear(); }
  // Gives the first candidate another origin.
  void mark_first(CandidateOrigin origin) {
    if (!out_.empty()) out_.front().origin = origin;
  }
  // Adds `path` unless it leaves the workspace or repeats an earlier candidate.
  void add(std::string path, CandidateOrigin origin) {
    if (is_outside(path)) return;
    if (std::any_of(out_.begin(), out_.end(), [&](const Candidate& c) {
          // A declared page route is looked up in another table than the files.
          return c.path == path &&
                 (origin != CandidateOrigin::page_route || c.origin == CandidateOrigin::page_route);
        })) {
      return;
    }
    out_.push_back({std::move(path), origin});
  }

  // The Markdown sources a generator renders for `route`.
  void add_page_sources(const std::string& route, bool directory_route) {
    std::string_view name = route;
    if (std::size_t slash = route.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
    if (!directory_route && name.ends_with(".html")) {
      add(route.substr(0, route.size() - 5) + ".md", CandidateOrigin::page_source);
      if (name == "index.html")
        add(join_relative(directory_of(route), "README.md"), CandidateOrigin::page_source);
      return;
    }
    auto directory_pages = [&] {
      for (const char* page : {"index.md", "index.mdx", "README.md", "README.mdx"}) {
        add(join_relative(route, page), CandidateOrigin::page_source);
      }
    };
    auto file_pages = [&] {
      if (route.empty()) return;
      add(route + ".md", CandidateOrigin::page_source);
      add(route + ".mdx", CandidateOrigin::page_source);
    };
    if (directory_route) {
      directory_pages();
      file_pages();
    } else {
      file_pages();
      directory_pages();
    }
  }

 private:
  std::vector<Candidate>& out_;
};

// A route `route` (below a URL base) served from the content folder `dir`: the folder joined with
// the route, its page sources and, for Docusaurus, the route as a declared page route.
void add_route(CandidateList& list, const std::string& dir, std::string_view route, bool directory_route,
               const Site& site) {
  std::string routed = join_relative(dir, route);
  if (is_outside(routed)) return;
  list.add(routed, CandidateOrigin::site_route);
  list.add_page_sources(routed, directory_route || route.empty());
  if (site.generator == config::SiteGenerator::docusaurus) list.add(routed, CandidateOrigin::page_route);
}

// The candidates of a link in a page that a known generator builds. The path as written stays
// the first candidate for a relative link, but a directory there does not end the search: the
// generator serves a directory's index page, or a page beside it, at that route. A root-relative
// link is a route only. Returns false when the link leaves the site: a relative path above the
// site's root, or a root-relative path outside every base the site serves.
bool add_generator_routes(std::string_view root, std::string_view document, const std::string& path,
                          const std::string& written, const Site& site, CandidateList& list) {
  auto site_root = workspace_relative(root, site.root);
  bool directory_route = path.back() == '/';
  if (path.front() == '/') {
    list.clear();
    bool served = false;
    if (path.starts_with(site.base)) {
      std::string_view route = std::string_view(path).substr(site.base.size());
      if (site_root) add_route(list, *site_root, route, directory_route, site);
      if (site.public_dir) {
        if (auto site_public = workspace_relative(root, *site.public_dir)) {
          list.add(join_relative(*site_public, route), CandidateOrigin::site_route);
        }
      }
      served = true;
    }
    if (site.docs && path.starts_with(site.docs_base)) {
      if (auto docs = workspace_relative(root, *site.docs)) {
        add_route(list, *docs, std::string_view(path).substr(site.docs_base.size()), directory_route, site);
      }
      served = true;
    }
    return served;
  }
  if (!site_root || !within_relative(document, *site_root)) {
    list.add_page_sources(written, directory_route);
    return true;
  }
  if (!within_relative(written, *site_root)) return false;
  list.mark_first(CandidateOrigin::site_route);
  list.add_page_sources(written, directory_route);
  switch (site.generator) {
    case config::SiteGenerator::docusaurus: {
      list.add(written, CandidateOrigin::page_route);
      // Docusaurus also resolves a relative file path from the content folder's root.
      add_route(list, *site_root, path, directory_route, site);
      if (site.docs) {
        if (auto docs = workspace_relative(root, *site.docs))
          add_route(list, *docs, path, directory_route, site);
      }
      break;
    }
    case config::SiteGenerator::mkdocs: {
      // With directory URLs a page a/b.md is served at a/b/, where the browser resolves links
      // that MkDocs does not rewrite (those that do not name a Markdown file).
      std::string_view name = document.substr(document.rfind('/') + 1);
      std::string_view stem = name.substr(0, name.rfind('.'));
      bool index_page = stem == "index" || stem == "README";
      if (!index_page && !path.ends_with(".md")) {
        std::string page_dir(document.substr(0, document.size() - name.size()));
        page_dir += stem;
        std::string from_page = join_relative(page_dir, path);
        if (!is_outside(from_page) && within_relative(from_page, *site_root)) {
          list.add(from_page, CandidateOrigin::site_route);
          list.add_page_sources(from_page, directory_route);
        }
      }
      break;
    }
    default:
      break;
  }
  return true;
}

}  // namespace

bool has_template_character(std::string_view text) {
  return text.find_first_of(std::string_view("<>${}\0", 6)) != std::string_view::npos;
}

LinkCandidates link_candidates(std::string_view root, std::string_view document, std::string_view destination,
                               const Site* site, bool path_only) {
  LinkCandidates out;
  auto decided = [&](LinkStatus status) {
    out.early = status;
    out.candidates.clear();
    out.fragment.reset();
    return out;
  };
  if (md::is_external_destination(destination)) return decided(LinkStatus::external);

  std::string_view raw_path = destination.substr(0, destination.find_first_of("?#"));
  auto decoded = percent_decode(raw_path);
  if (!decoded) return decided(LinkStatus::anchor_unknown);
  if (has_template_character(*decoded)) return decided(LinkStatus::templated);
  if (decoded->starts_with("//") || decoded->starts_with("\\\\") || md::is_external_destination(*decoded)) {
    return decided(LinkStatus::external);
  }

  std::string path = std::move(*decoded);
  std::replace(path.begin(), path.end(), '\\', '/');
  CandidateList list(out.candidates);
  if (path.empty()) {
    // Only a fragment or a query: the document itself.
    out.candidates.push_back({std::string(document), CandidateOrigin::as_written});
  } else {
    bool rooted = path.front() == '/';
    bool directory_route = path.back() == '/';
    std::size_t first = path.find_first_not_of('/');
    std::string_view below_root =
        first == std::string::npos ? std::string_view() : std::string_view(path).substr(first);
    std::string written =
        rooted ? join_relative("", below_root) : join_relative(directory_of(document), path);
    if (is_outside(written)) return decided(LinkStatus::outside_workspace);
    out.candidates.push_back({written, CandidateOrigin::as_written});

    if (site != nullptr && site->generator != config::SiteGenerator::none) {
      if (!add_generator_routes(root, document, path, written, *site, list)) {
        return decided(LinkStatus::external);
      }
      if (out.candidates.empty()) return decided(LinkStatus::outside_workspace);
    } else if (site != nullptr) {
      auto site_root = workspace_relative(root, site->root);
      if (rooted) {
        if (path.starts_with(site->base)) {
          std::string route = path.substr(site->base.size());
          if (site_root) {
            std::string routed = join_relative(*site_root, route);
            if (!is_outside(routed)) {
              list.add(routed, CandidateOrigin::site_route);
              list.add_page_sources(routed, directory_route || route.empty());
            }
          }
          if (site->public_dir) {
            if (auto site_public = workspace_relative(root, *site->public_dir)) {
              list.add(join_relative(*site_public, route), CandidateOrigin::site_route);
            }
          }
        }
      } else if (site_root && within_relative(written, *site_root)) {
        list.add_page_sources(written, directory_route);
      }
    }
  }

  if (path_only) return out;
  if (auto whole = percent_decode(destination); whole && has_template_character(*whole)) {
    return decided(LinkStatus::templated);
  }
  if (std::size_t hash = destination.find('#'); hash != std::string_view::npos) {
    auto fragment = percent_decode(destination.substr(hash + 1));
    if (!fragment) return decided(LinkStatus::anchor_unknown);
    if (has_template_character(*fragment)) return decided(LinkStatus::templated);
    out.fragment = std::move(*fragment);
  }
  return out;
}

}  // namespace tovik::index

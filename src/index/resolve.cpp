// Link resolution.
#include "index/resolve.hpp"

#include "index/site_routes.hpp"

namespace tovik::index {

namespace {

// Splits on every "/" and keeps empty pieces: "a//b/" gives "a", "", "b", "", and "" gives one
// empty piece.
std::vector<std::string_view> split_components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = path.find('/', start);
    parts.push_back(
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return parts;
    start = slash + 1;
  }
}

// The last dot and what follows, or empty when there is no dot or the name starts with it, so
// ".gitignore" has no extension.
std::string_view extension_of(std::string_view name) {
  std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot);
}

// Whether `candidate` is `existing` with some components lowercased and the same extension, as
// generators that lowercase page routes produce.
bool is_lowercased_route(std::string_view candidate, std::string_view existing) {
  auto wanted = split_components(candidate);
  auto actual = split_components(existing);
  if (wanted.size() != actual.size()) return false;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    // Each component must equal the existing one or its lowercase form: "docs/intro.md" against an
    // existing "Docs/Intro.md" passes.
    if (wanted[i] != actual[i] && wanted[i] != fold_case(actual[i])) return false;
  }
  // The extension is compared without folding, so "intro.md" against an existing "Intro.MD" fails
  // here even though every component matched.
  return extension_of(wanted.back()) == extension_of(actual.back());
}

}  // namespace

TargetChoice choose_target(const WorkspaceIndex& index, const std::vector<Candidate>& candidates,
                           bool any_directory_ends) {
  std::optional<TargetChoice> directory;
  std::optional<TargetChoice> mismatch;
  for (const Candidate& candidate : candidates) {
    // A page route counts only when some page declares it; it then ends the search, and the
    // declaring document is inspected instead of the route.
    if (candidate.origin == CandidateOrigin::page_route) {
      if (const std::string* page = find_page_route(index, candidate.path)) {
        return TargetChoice{inspect_target(index, *page), *page};
      }
      continue;
    }
    TargetChoice choice{inspect_target(index, candidate.path), candidate.path};
    if (choice.inspection.kind == TargetKind::case_mismatch &&
        candidate.origin == CandidateOrigin::page_source &&
        is_lowercased_route(candidate.path, choice.inspection.existing)) {
      // The existing spelling replaces the candidate and is inspected again, so the switch below
      // sees that entry's own kind.
      choice.target = choice.inspection.existing;
      choice.inspection = inspect_target(index, choice.target);
    }
    switch (choice.inspection.kind) {
      case TargetKind::file:
        return choice;
      case TargetKind::directory:
        // Other candidates' directories are only remembered, so a later candidate that reaches a
        // file still wins; only the first directory and the first mismatch are kept.
        if (candidate.origin == CandidateOrigin::as_written || any_directory_ends) return choice;
        if (!directory) directory = std::move(choice);
        break;
      case TargetKind::case_mismatch:
        if (!mismatch) mismatch = std::move(choice);
        break;
      case TargetKind::missing:
        break;
      // These end the search at once instead of letting a later candidate decide.
      case TargetKind::undetermined:
      case TargetKind::outside_workspace:
      case TargetKind::error:
        return choice;
    }
  }
  if (directory) return *directory;
  if (mismatch) return *mismatch;
  // The first candidate's path, or empty when there are no candidates.
  std::string first = candidates.empty() ? std::string() : candidates.front().path;
  // A missing target that the ignore files cover is built or generated: it cannot be judged.
  for (const Candidate& candidate : candidates) {
    // Any candidate the ignore files cover, not only the first, makes the result undetermined,
    // which resolve_link reports as anchor_unknown.
    if (candidate.origin != CandidateOrigin::page_route && is_ignored_output(index, candidate.path)) {
      return TargetChoice{TargetInspection{TargetKind::undetermined, {}, {}}, first};
    }
  }
  return TargetChoice{TargetInspection{}, first};
}

LinkResolution resolve_link(const WorkspaceIndex& index, std::string_view document, const Site* site,
                            std::string_view destination) {
  LinkResolution resolution;
  // A status decided before any lookup returns with no target or anchor set.
  LinkCandidates found = link_candidates(index.root, document, destination, site);
  if (found.early) {
    resolution.status = *found.early;
    return resolution;
  }
  // any_directory_ends stays false here, so only the as-written candidate ends the search on a
  // directory.
  TargetChoice choice = choose_target(index, found.candidates);
  resolution.anchor = std::move(found.fragment);
  switch (choice.inspection.kind) {
    case TargetKind::error:
      resolution.status = LinkStatus::unreadable;
      resolution.error = std::move(choice.inspection.error);
      break;
    case TargetKind::outside_workspace:
      resolution.status = LinkStatus::outside_workspace;
      break;
    case TargetKind::undetermined:
      resolution.status = LinkStatus::anchor_unknown;
      break;
    case TargetKind::missing:
    // A case mismatch counts as missing; the resolution keeps only the candidate path, not the
    // existing spelling.
    case TargetKind::case_mismatch:
      resolution.status = LinkStatus::missing;
      break;
    case TargetKind::directory:
      resolution.status = LinkStatus::directory;
      break;
    case TargetKind::file: {
      // An empty fragment, as in "page.md#", is treated like no fragment and yields file.
      bool fragment = resolution.anchor && !resolution.anchor->empty();
      const IndexedDocument* target = find_document(index, choice.target);
      if (!fragment) {
        resolution.status = LinkStatus::file;
      } else if (target == nullptr) {
        resolution.status = LinkStatus::anchor_unknown;
      } else {
        const PageAnchors& page = page_anchors_of(*target);
        if (page.names.count(*resolution.anchor)) {
          resolution.status = LinkStatus::anchor_found;
        } else {
          // A page with content the generator adds may hold the id after all.
          resolution.status = page.open ? LinkStatus::anchor_unknown : LinkStatus::anchor_missing;
        }
      }
      break;
    }
  }
  // Set for every kind, so a missing link still reports the path it was resolved to.
  resolution.target = std::move(choice.target);
  return resolution;
}

}  // namespace tovik::index

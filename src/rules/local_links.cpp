// The local-link runner (LNK001): every link and image destination of the document is resolved
// against the workspace; confirmed missing targets and targets spelled with other letter case
// are reported, and whatever cannot be decided leaves the rule incomplete for the file.
#include <optional>

#include "diagnostics/diagnostic.hpp"
#include "index/candidates.hpp"
#include "index/resolve.hpp"
#include "paths/paths.hpp"
#include "rules/runners.hpp"

namespace tovik::rules {

namespace {

constexpr const char* kCode = "LNK001";

// With no site, explains how plain paths resolve. With one, names the site's root, shown relative
// to the workspace root when paths::relative_to succeeds and as stored otherwise.
std::string missing_suggestion(const index::Site* site, const std::string& root) {
  if (site == nullptr) {
    return "Update the path or restore the target; paths resolve from this document's directory, or from the "
           "workspace root when they start with /, and tovik does not add .md or index.md.";
  }
  std::string site_root = site->root;
  if (auto rel = paths::relative_to(site->root, root)) site_root = index::display_text(*rel);
  return "Update the path or restore the target; the site rooted at " + site_root +
         " has no page or file for this route either.";
}

}  // namespace

RunnerOutput run_local_links(const FileContext& context, const RunInput& input) {
  // A disabled code yields empty output. Without a workspace index nothing can be checked, so the
  // runner is reported unfinished instead.
  if (!context.enabled_code(kCode)) return {};
  if (input.index == nullptr) return unfinished(context, catalogue::RuleRunner::local_links);
  const index::WorkspaceIndex& workspace = *input.index;
  const md::Document& doc = *context.file.document;
  std::optional<std::string> relative = paths::relative_to(context.file.path, workspace.root);
  // The file's path relative to the workspace root keys the index lookup and is the base for
  // resolving its links; when relative_to gives nothing, the display path is used instead.
  const std::string path = relative ? std::move(*relative) : std::string(context.file.display_path);
  const index::IndexedDocument* indexed = index::find_document(workspace, path);
  // A document found in the index that belongs to a site passes that site on, so routes resolve
  // against it and the missing-target suggestion can name it. Otherwise site is null.
  const index::Site* site = indexed != nullptr && indexed->site ? &*indexed->site : nullptr;

  RunnerOutput out;
  // The line table is built only when the first diagnostic is made, so a file whose links all
  // resolve never builds one.
  std::optional<diagnostics::LineTable> lines;
  auto report = [&](const md::RawLink& link, std::string message, std::string suggestion) {
    if (!lines) lines.emplace(doc.source);
    out.diagnostics.push_back(diagnostics::make_diagnostic(
        kCode, std::move(message), std::string(context.file.display_path), doc.source, *lines,
        {link.span.start, link.span.end}, std::move(suggestion)));
  };

  for (const md::RawLink& link : doc.links) {
    index::LinkCandidates found =
        index::link_candidates(workspace.root, path, link.destination, site, /*path_only=*/true);
    // An early status ends the check for this link. External destinations are skipped with no
    // effect, and every other early status marks the rule incomplete.
    if (found.early) {
      // Templates, paths above the root and malformed escapes cannot be decided.
      if (*found.early != index::LinkStatus::external) out.incomplete.insert(kCode);
      continue;
    }
    index::TargetChoice choice =
        index::choose_target(workspace, found.candidates, /*any_directory_ends=*/true);
    // Existing files and directories pass. A case mismatch reports the spelling that exists, and a
    // confirmed missing target is reported. Undetermined and outside-workspace targets mark the
    // rule incomplete with no reason, while an inspection error also adds one reason line per
    // failing link.
    switch (choice.inspection.kind) {
      case index::TargetKind::file:
      case index::TargetKind::directory:
        break;
      case index::TargetKind::case_mismatch:
        report(
            link,
            "Local link target " + link.destination + " differs in letter case from " +
                index::display_text(choice.inspection.existing) + ".",
            "Change the link to the same letter case; GitHub and Linux treat names that differ only in case "
            "as different files, even where Windows or macOS open them.");
        break;
      case index::TargetKind::missing:
        report(link, "Local link target " + link.destination + " does not exist in the workspace.",
               missing_suggestion(site, workspace.root));
        break;
      case index::TargetKind::undetermined:
      case index::TargetKind::outside_workspace:
        out.incomplete.insert(kCode);
        break;
      case index::TargetKind::error:
        out.incomplete.insert(kCode);
        out.incomplete_reasons.push_back("Cannot inspect link target " + link.destination + ": " +
                                         choice.inspection.error);
        break;
    }
  }
  return out;
}

}  // namespace tovik::rules

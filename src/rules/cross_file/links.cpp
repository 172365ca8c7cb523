// LNK002 and PTR002 over the whole workspace, with the resolution of every link.
#include "rules/cross_file/links.hpp"

#include <algorithm>
#include <optional>

#include "config/kind.hpp"
#include "diagnostics/diagnostic.hpp"
#include "index/resolve.hpp"
#include "paths/paths.hpp"

namespace tovik::rules::cross_file {

namespace {

// The two codes serve as the enablement keys in each file's `enabled` list, as the diagnostic
// code, and as the entries recorded in `out.incomplete`.
constexpr std::string_view kAnchor = "LNK002";
constexpr std::string_view kDirectory = "PTR002";

// Whether `directory` (workspace-relative) is named exactly by the file's lint.ptr.catalog-dirs,
// whose entries are relative to the configuration's base directory.
bool is_catalog(const RunFile& file, const std::string& root, const std::string& directory) {
  // Without a configuration no catalog directory is declared, so every directory link of such a
  // file is reported.
  if (file.config == nullptr) return false;
  // An empty `directory` stands for the workspace root itself; both sides are normalized so that
  // equivalent spellings of one path compare equal.
  std::string linked = paths::normalize(directory.empty() ? root : paths::join(root, directory));
  // Each entry is copied so its trailing slashes can be stripped before joining; the size check
  // keeps a lone "/" intact.
  for (std::string entry : file.config->settings.lint.ptr.catalog_dirs) {
    while (entry.size() > 1 && entry.back() == '/') entry.pop_back();
    if (paths::normalize(paths::join(file.config->base_dir, entry)) == linked) return true;
  }
  return false;
}

// Skips the document when neither code is enabled or its effective kind is `generated`; otherwise
// resolves every link once and reports or marks codes undecided per link.
void check_document(const RunFile& file, const RunInput& input, CrossFileOutput& out) {
  bool anchors = std::find(file.enabled.begin(), file.enabled.end(), kAnchor) != file.enabled.end();
  bool directories = std::find(file.enabled.begin(), file.enabled.end(), kDirectory) != file.enabled.end();
  if (!anchors && !directories) return;
  if (file.kind != nullptr && file.kind->effective() == config::DocumentKind::generated) return;

  // Records only codes the file enables, keyed by its display path; the set absorbs repeats when
  // several links leave the same code undecided.
  auto incomplete = [&](bool anchor_code, bool directory_code) {
    CodeSet& codes = out.incomplete[std::string(file.display_path)];
    if (anchor_code && anchors) codes.insert(kAnchor);
    if (directory_code && directories) codes.insert(kDirectory);
  };
  // With no workspace index no link can be resolved, so every enabled code stays undecided.
  if (input.index == nullptr) {
    incomplete(true, true);
    return;
  }
  const index::WorkspaceIndex& workspace = *input.index;
  const md::Document& doc = *file.document;
  // The index is looked up by the workspace-relative path when the file lies under the root, else
  // by its display path.
  std::optional<std::string> relative = paths::relative_to(file.path, workspace.root);
  const std::string path = relative ? std::move(*relative) : std::string(file.display_path);
  const index::IndexedDocument* indexed = index::find_document(workspace, path);
  // A null `site` is passed on when the document is not indexed or has no site.
  const index::Site* site = indexed != nullptr && indexed->site ? &*indexed->site : nullptr;

  // The line table is built on the first report only, so documents without findings never build
  // it.
  std::optional<diagnostics::LineTable> lines;
  auto report = [&](std::string_view code, const md::RawLink& link, std::string message,
                    std::string suggestion, diagnostics::RelatedLocation related) {
    if (!lines) lines.emplace(doc.source);
    auto d = diagnostics::make_diagnostic(std::string(code), std::move(message),
                                          std::string(file.display_path), doc.source, *lines,
                                          {link.span.start, link.span.end}, std::move(suggestion));
    d.related.push_back(std::move(related));
    out.diagnostics.push_back(std::move(d));
  };

  for (const md::RawLink& link : doc.links) {
    index::LinkResolution resolution = index::resolve_link(workspace, path, site, link.destination);
    switch (resolution.status) {
      case index::LinkStatus::anchor_missing: {
        if (!anchors) break;
        // An indexed target is named by its own display path; otherwise the resolved target's
        // display text is used.
        const index::IndexedDocument* target = index::find_document(workspace, *resolution.target);
        std::string target_path =
            target != nullptr ? target->display_path : index::display_text(*resolution.target);
        report(kAnchor, link, "Anchor " + *resolution.anchor + " does not exist in " + target_path + ".",
               "Update the fragment to an existing heading or explicit HTML anchor in the target document.",
               diagnostics::make_related(target_path, "", {0, 0},
                                         "The target document has no matching anchor."));
        break;
      }
      case index::LinkStatus::anchor_unknown:
        // A fragment into a file that is not indexed leaves only LNK002 undecided. Without a
        // target, or with one whose type could not be told (a symbolic link on the way), PTR002
        // cannot know whether the link names a directory either.
        incomplete(true, !resolution.target || index::inspect_target(workspace, *resolution.target).kind !=
                                                   index::TargetKind::file);
        break;
      case index::LinkStatus::directory: {
        // Directories declared in the file's catalog list are exempt from PTR002.
        if (!directories || is_catalog(file, workspace.root, *resolution.target)) break;
        std::string directory = index::display_text(*resolution.target);
        report(kDirectory, link, "Link points to the directory " + directory + " without a declared catalog.",
               "Link to the document that answers the reader's question, or declare this directory in "
               "lint.ptr.catalog-dirs if it is a maintained index.",
               diagnostics::make_related(directory, "", {0, 0}, "Directory target."));
        break;
      }
      case index::LinkStatus::templated:
      case index::LinkStatus::outside_workspace:
      case index::LinkStatus::unreadable:
        // The runner's output carries no incomplete reasons; an unreadable target of a checked
        // file is reported by LNK001 ("Cannot inspect link target ...").
        incomplete(true, true);
        break;
      // These statuses need nothing from either code here.
      case index::LinkStatus::external:
      case index::LinkStatus::missing:
      case index::LinkStatus::file:
      case index::LinkStatus::anchor_found:
        break;
    }
  }
}

}  // namespace

// Files are checked in input order, so diagnostics are appended in that order.
void check_links(const RunInput& input, CrossFileOutput& out) {
  for (const RunFile& file : input.files) check_document(file, input, out);
}

}  // namespace tovik::rules::cross_file

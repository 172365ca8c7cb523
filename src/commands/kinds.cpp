// The kinds command. It runs the parse pass (discovery, parsing, each file's kind resolution) and
// looks only at documents whose kind does not resolve; nothing is written unless --write is given,
// and then only through the verified replacement that fixes use.
#include "commands/kinds.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "commands/fix_writer.hpp"
#include "commands/kind_declaration.hpp"
#include "commands/output.hpp"
#include "commands/parse_inputs.hpp"
#include "commands/toml_text.hpp"
#include "paths/paths.hpp"
#include "rules/kind_rules.hpp"

namespace tovik::commands {

namespace {

using config::Confidence;
using config::KindResolution;
using Json = nlohmann::ordered_json;

// Signals shown in the table's last column.
constexpr std::size_t kShownSignals = 3;

bool at_least(const config::SuggestedKind& suggestion, Confidence min) {
  return suggestion.confidence >= min;
}

// With a problem and no suggestion the problem alone is returned; with neither, "no signal".
// Otherwise trailing periods are stripped and up to `limit` supporting signals follow, joined by
// "; ": problem "KND002: x." with signals A, B, C, D and limit 3 gives "KND002: x; A; B; C". The
// `against` signals are never shown here.
std::string why(const KindEntry& entry, std::size_t limit) {
  if (entry.problem && !entry.suggestion) return *entry.problem;
  if (!entry.suggestion) return "no signal";
  // The problem first, without its final period, then what the suggestion rests on.
  std::string out = entry.problem ? *entry.problem : std::string();
  while (out.ends_with('.')) out.pop_back();
  std::size_t shown = 0;
  for (const config::KindSignal& signal : entry.suggestion->signals) {
    if (shown == limit) break;
    out += (out.empty() ? "" : "; ") + signal.description;
    ++shown;
  }
  return out;
}

// Width on a terminal, counted in code points (continuation bytes do not count).
std::size_t width(std::string_view text) {
  // Bytes of the form 10xxxxxx are UTF-8 continuation bytes, so "é" (two bytes) counts as 1.
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Pads to `column` plus a two-space gap: "KIND" with column 6 gets 4 spaces. The column must be at
// least the text's width, which is why the callers compute widths as maxima over the rows.
void pad(std::string& out, std::string_view text, std::size_t column) {
  out += text;
  out.append(column - width(text) + 2, ' ');
}

// Suggests a kind for each entry that asks for one. Suggestions read only their own document, so
// on a large workspace they are shared among the processors as the parse is.
void suggest_kinds(std::vector<KindEntry>& entries, const std::vector<std::string>& rels) {
  // The lambda writes only entries[i] for i in its own [begin, end) range, and `entries` and
  // `rels` share indices, so no two ranges touch the same element.
  run_chunks(entries.size(), usable_processors(), [&](std::size_t begin, std::size_t end, bool) {
    for (std::size_t i = begin; i < end; ++i) {
      if (!rels[i].empty()) entries[i].suggestion = config::suggest_kind(rels[i], *entries[i].file->document);
    }
  });
}

}  // namespace

// Files with a resolved kind are skipped. A missing kind gets a suggestion only; invalid or
// `generated` frontmatter gets a problem only; an unknown declared kind gets both.
std::vector<KindEntry> kind_entries(const Analysis& analysis) {
  std::vector<KindEntry> entries;
  std::vector<std::string> rels;  // the path to suggest from; empty: no suggestion
  for (const AnalyzedFile& file : analysis.files) {
    if (!file.selected) continue;
    KindEntry entry;
    entry.file = &file;
    std::string rel;
    switch (file.kind.state) {
      case KindResolution::State::from_frontmatter:
      case KindResolution::State::from_configuration:
        continue;
      case KindResolution::State::missing:
        // The suggestion path is relative to the analysis root, falling back to the display path
        // when no relative form exists.
        rel = paths::relative_to(file.path, analysis.root).value_or(file.display_path);
        break;
      case KindResolution::State::invalid_frontmatter:
      case KindResolution::State::generated_in_frontmatter:
      case KindResolution::State::unknown_kind: {
        auto diagnostic = rules::kind_diagnostic(file.kind, file.display_path, file.document->source);
        if (diagnostic) entry.problem = diagnostic->code + ": " + diagnostic->message;
        // A declared name that is not a kind gets the kind it most likely means, to write in its
        // place; the frontmatter wins over any mapping, so only the frontmatter can take it.
        if (file.kind.state == KindResolution::State::unknown_kind)
          rel = paths::relative_to(file.path, analysis.root).value_or(file.display_path);
        break;
      }
    }
    // Both vectors are pushed together so index i names the same file in each; suggest_kinds
    // depends on that.
    entries.push_back(std::move(entry));
    rels.push_back(std::move(rel));
  }
  // Suggestions must be made before the sort below, because `rels` is not reordered with
  // `entries`.
  suggest_kinds(entries, rels);
  auto by_path = [](const KindEntry& a, const KindEntry& b) { return paths::path_less(a.file->path, b.file->path); };
  // Files come in discovery order, which is nearly always path order already: checking is linear,
  // sorting 40 000 paths part by part is not.
  if (!std::is_sorted(entries.begin(), entries.end(), by_path)) std::sort(entries.begin(), entries.end(), by_path);
  return entries;
}

std::string kinds_text(const std::vector<KindEntry>& entries, bool wrote, std::size_t written,
                       Confidence min_confidence) {
  std::string out;
  std::size_t suggested = 0;
  if (!entries.empty()) {
    // Both widths start at 4, the width of the "PATH" and "KIND" headers, and grow to the longest
    // path and kind name; 10 below is the width of "CONFIDENCE".
    std::size_t path_width = 4, kind_width = 4;
    for (const KindEntry& entry : entries) {
      path_width = std::max(path_width, width(entry.file->display_path));
      if (entry.suggestion)
        kind_width = std::max(kind_width, config::kind_name(entry.suggestion->kind).size());
    }
    const std::size_t confidence_width = 10;
    pad(out, "PATH", path_width);
    pad(out, "KIND", kind_width);
    pad(out, "CONFIDENCE", confidence_width);
    out += "WHY\n";
    for (const KindEntry& entry : entries) {
      pad(out, entry.file->display_path, path_width);
      if (entry.suggestion) {
        ++suggested;
        pad(out, config::kind_name(entry.suggestion->kind), kind_width);
        pad(out, config::confidence_name(entry.suggestion->confidence), confidence_width);
      } else {
        pad(out, "-", kind_width);
        pad(out, "-", confidence_width);
      }
      out += why(entry, kShownSignals) + "\n";
    }
  }
  // `suggested` counts only rows that carried a suggestion; with no entries at all the table is
  // omitted and just "Suggested a kind for 0 of 0 document(s) without one." is printed.
  out += "Suggested a kind for " + std::to_string(suggested) + " of " + std::to_string(entries.size()) +
         " document(s) without one.";
  if (wrote) {
    out += " Declared " + std::to_string(written) + " kind(s) at " +
           std::string(config::confidence_name(min_confidence)) + " confidence or above in frontmatter.";
  }
  return out + "\n";
}

// Entries without a suggestion get null kind, confidence and score and an empty signal list. The
// "errors" member lists only the analysis's incomplete reasons; write failures gathered in
// kinds_command go to standard error alone.
std::string kinds_json(const std::vector<KindEntry>& entries, const Analysis& analysis) {
  Json documents = Json::array();
  for (const KindEntry& entry : entries) {
    Json item;
    item["filename"] = entry.file->display_path;
    if (entry.suggestion) {
      item["kind"] = config::kind_name(entry.suggestion->kind);
      item["confidence"] = config::confidence_name(entry.suggestion->confidence);
      item["score"] = entry.suggestion->score;
      Json signals = Json::array();
      for (const auto& signal : entry.suggestion->signals) {
        signals.push_back(Json{{"kind", config::kind_name(signal.kind)},
                               {"weight", signal.weight},
                               {"description", signal.description}});
      }
      // Signals against the suggestion are appended after the supporting ones in the same array,
      // with the same three members.
      for (const auto& signal : entry.suggestion->against) {
        signals.push_back(Json{{"kind", config::kind_name(signal.kind)},
                               {"weight", signal.weight},
                               {"description", signal.description}});
      }
      item["signals"] = std::move(signals);
    } else {
      item["kind"] = nullptr;
      item["confidence"] = nullptr;
      item["score"] = nullptr;
      item["signals"] = Json::array();
    }
    item["problem"] = entry.problem ? Json(*entry.problem) : Json(nullptr);
    item["written"] = entry.written;
    documents.push_back(std::move(item));
  }
  Json errors = Json::array();
  for (const auto& error : analysis.incomplete_reasons) {
    errors.push_back(Json{{"filename", error.path}, {"message", error.message}});
  }
  Json report;
  report["documents"] = std::move(documents);
  report["errors"] = std::move(errors);
  // Indented by two spaces, non-ASCII left as is, and invalid UTF-8 replaced instead of making
  // dump throw.
  return report.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Works in two passes: every configured file first records, for each of its ancestor folders, what
// a folder glob would give it; then each eligible suggestion is mapped either to its outermost
// qualifying folder or to its own path.
std::string kinds_toml(const std::vector<KindEntry>& entries, const Analysis& analysis,
                       Confidence min_confidence, const std::vector<std::string>& covered) {
  // What a folder glob would give each file below the folder: a folder qualifies when every file
  // that such a glob would reach ends with the same kind, the suggested one.
  struct Folder {
    std::optional<config::DocumentKind> kind;
    bool conflict = false;
    std::size_t suggested = 0;
    const config::Config* config = nullptr;
  };
  std::map<std::string, Folder> folders;
  std::map<const AnalyzedFile*, const KindEntry*> by_file;
  for (const KindEntry& entry : entries) by_file[entry.file] = &entry;

  // All analysis files are visited, selected or not, so an unselected file can still block a
  // folder.
  for (const AnalyzedFile& file : analysis.files) {
    if (!file.config) continue;
    std::optional<config::DocumentKind> kind;
    bool blocks = false;
    bool suggested = false;
    switch (file.kind.state) {
      case KindResolution::State::from_frontmatter:
      case KindResolution::State::invalid_frontmatter:
      case KindResolution::State::generated_in_frontmatter:
      case KindResolution::State::unknown_kind:
        // These kinds are decided by frontmatter, so they neither block a folder nor count toward
        // it.
        continue;  // a path mapping never changes these
      case KindResolution::State::from_configuration:
        kind = file.kind.kind;
        break;
      case KindResolution::State::missing: {
        auto it = by_file.find(&file);
        if (it != by_file.end() && it->second->suggestion &&
            at_least(*it->second->suggestion, min_confidence)) {
          kind = it->second->suggestion->kind;
          suggested = true;
        } else {
          // A file without a kind or without a suggestion at the required confidence would be
          // given the glob's kind wrongly, so it marks every ancestor as a conflict.
          blocks = true;
        }
        break;
      }
    }
    const std::string& base = file.config->base_dir;
    // Climbs from the file's parent and stops before reaching the configuration's base directory,
    // so the base itself never becomes a folder glob and files directly in it always get their own
    // mapping.
    for (std::string dir = paths::parent(file.path); dir.size() > base.size() && paths::within(dir, base);
         dir = paths::parent(dir)) {
      Folder& folder = folders[dir];
      // The first file to reach a folder fixes its configuration and kind; any later file with
      // another configuration, another kind, or that blocks makes it a conflict. Example:
      // docs/a.md suggested guide and docs/b.md configured guide agree, with `suggested` 1.
      if (folder.config == nullptr) folder.config = file.config.get();
      if (blocks || folder.config != file.config.get() || (folder.kind && folder.kind != kind))
        folder.conflict = true;
      if (!folder.kind) folder.kind = kind;
      if (suggested) ++folder.suggested;
    }
  }
  auto qualifies = [&](const std::string& dir) {
    auto it = folders.find(dir);
    // A folder needs no conflict, at least two suggested files (configured files agree but are not
    // counted), and must lie within a directory the command line covered whole; the example above
    // fails with only one suggestion.
    if (it == folders.end() || it->second.conflict || it->second.suggested < 2) return false;
    return std::any_of(covered.begin(), covered.end(),
                       [&](const std::string& c) { return paths::within(dir, c); });
  };

  struct Mapping {
    std::string glob;
    std::string kind;
    std::string comment;
    std::string config_name;
  };
  std::map<std::string, Mapping> mappings;  // by absolute path of the file or folder
  std::map<std::string, std::vector<const config::SuggestedKind*>> folder_members;
  for (const KindEntry& entry : entries) {
    if (!entry.suggestion || !at_least(*entry.suggestion, min_confidence) || !entry.file->config) continue;
    // An unknown declared kind has a suggestion, but frontmatter wins over any mapping, so it is
    // only written in place, never mapped.
    if (entry.file->kind.state != KindResolution::State::missing) continue;  // frontmatter decides
    const AnalyzedFile& file = *entry.file;
    const std::string& base = file.config->base_dir;
    // The outermost qualifying folder.
    std::optional<std::string> outer;
    for (std::string dir = paths::parent(file.path); dir.size() > base.size() && paths::within(dir, base);
         dir = paths::parent(dir)) {
      // Each qualifying ancestor overwrites `outer` while climbing, so the last one, closest to
      // the base, remains.
      if (qualifies(dir)) outer = dir;
    }
    std::string kind(config::kind_name(entry.suggestion->kind));
    if (outer) {
      folder_members[*outer].push_back(&*entry.suggestion);
      std::string rel = paths::relative_to(*outer, base).value_or(*outer);
      // `emplace` keeps the first mapping made for a folder; its comment is filled in afterwards
      // from all members.
      mappings.emplace(*outer, Mapping{glob_literal(rel) + "/**", kind, "", file.config_name});
    } else {
      std::string rel = paths::relative_to(file.path, base).value_or(file.path);
      // A per-file mapping carries its own confidence and the same reason the table shows.
      mappings[file.path] = Mapping{glob_literal(rel), kind,
                                    std::string(config::confidence_name(entry.suggestion->confidence)) +
                                        ": " + why(entry, kShownSignals),
                                    file.config_name};
    }
  }
  for (auto& [dir, members] : folder_members) {
    // Starts from high and keeps the minimum, relying on the ordering that at_least also uses:
    // members high and medium give "2 documents, confidence medium or above".
    Confidence lowest = Confidence::high;
    for (const auto* member : members) lowest = std::min(lowest, member->confidence);
    mappings[dir].comment = std::to_string(members.size()) + " documents, confidence " +
                            std::string(config::confidence_name(lowest)) + " or above";
  }

  std::vector<const Mapping*> ordered;
  std::vector<std::string> keys;
  for (const auto& [key, mapping] : mappings) keys.push_back(key);
  // The map orders absolute paths byte by byte; sorting with path_less gives the output the same
  // path order that kind_entries uses.
  std::sort(keys.begin(), keys.end(),
            [](const std::string& a, const std::string& b) { return paths::path_less(a, b); });
  std::set<std::string> configs;
  for (const std::string& key : keys) {
    ordered.push_back(&mappings[key]);
    configs.insert(mappings[key].config_name);
  }

  std::string out =
      "# Kind mappings suggested by `tovik kinds`. Review them, then add them to the configuration;\n"
      "# a later [[kinds]] entry wins over an earlier one, and frontmatter wins over both.\n";
  // `configs` is a set, so groups come in name order; the "# For" header appears only when the
  // mappings span more than one configuration.
  for (const std::string& config_name : configs) {
    if (configs.size() > 1) out += "\n# For " + config_name + "\n";
    for (const Mapping* mapping : ordered) {
      if (mapping->config_name != config_name) continue;
      out += "\n[[kinds]] # " + mapping->comment + "\npath = " + toml_string(mapping->glob) + "\nkind = \"" +
             mapping->kind + "\"\n";
    }
  }
  return out;
}

CommandResult kinds_command(const cli::KindsArgs& args) {
  auto cwd = current_directory();
  if (auto* error = std::get_if<CommandError>(&cwd)) return *error;
  const std::string& current_dir = std::get<std::string>(cwd);
  // A confidence option that does not parse falls back to high.
  Confidence min_confidence = config::parse_confidence(args.min_confidence).value_or(Confidence::high);

  AnalysisRequest request;
  request.current_dir = current_dir;
  request.paths = args.paths;
  request.config = args.config;
  request.no_cache = args.no_cache;
  request.mode = workspace::DiscoveryMode::parse;
  auto analysis = analyze(request);
  if (!analysis) return CommandError{analysis.error()};

  std::vector<KindEntry> entries = kind_entries(*analysis);

  // Starts from the analysis's incomplete reasons; each file that cannot be written adds one and
  // is left unmarked.
  std::vector<IncompleteReason> reasons;
  for (const auto& reason : analysis->incomplete_reasons) reasons.push_back({reason.path, reason.message});
  std::size_t written = 0;
  if (args.write) {
    for (KindEntry& entry : entries) {
      // Unknown-kind entries are written too: with_kind_declaration replaces their declaration.
      if (!entry.suggestion || !at_least(*entry.suggestion, min_confidence)) continue;
      const AnalyzedFile& file = *entry.file;
      auto text = with_kind_declaration(*file.document, entry.suggestion->kind);
      if (!text) {
        reasons.push_back({file.display_path, text.error()});
        continue;
      }
      // replace_file_text is given the source the document was parsed from along with the new text
      // and returns a reason only on failure.
      if (auto reason = replace_file_text(file.path, file.document->source, *text)) {
        reasons.push_back({file.display_path, std::move(*reason)});
        continue;
      }
      entry.written = true;
      ++written;
    }
  }
  normalize_incomplete(reasons);

  std::string report;
  switch (args.output_format) {
    case cli::KindsFormat::text:
      report = kinds_text(entries, args.write, written, min_confidence);
      break;
    case cli::KindsFormat::json:
      report = kinds_json(entries, *analysis);
      break;
    case cli::KindsFormat::toml: {
      std::vector<std::string> covered;
      // Without paths the whole root counts as covered; otherwise only arguments that are existing
      // directories do, so file arguments never let a folder glob qualify. The error_code form of
      // is_directory reports failure as false instead of throwing.
      if (args.paths.empty()) {
        covered.push_back(analysis->root);
      } else {
        for (const std::string& path : args.paths) {
          std::string absolute = paths::absolute_from(current_dir, path);
          std::error_code error;
          if (std::filesystem::is_directory(absolute, error)) covered.push_back(absolute);
        }
      }
      report = kinds_toml(entries, *analysis, min_confidence, covered);
      break;
    }
  }
  std::string write_error;
  if (!write_stdout(report, write_error)) return CommandError{"Cannot write output: " + write_error};
  // Side messages follow the report; a note whose path is "." is printed without a path prefix.
  for (const auto& reason : reasons) print_stderr(reason.path + ": " + reason.message + "\n");
  for (const auto& note : analysis->notes) {
    print_stderr("tovik: " + (note.path == "." ? note.message : note.path + ": " + note.message) + "\n");
  }
  // Exit status 2 when the analysis was incomplete or any write failed, 0 otherwise.
  return reasons.empty() ? 0 : 2;
}

}  // namespace tovik::commands

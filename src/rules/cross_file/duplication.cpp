// The four match graphs of the duplication rules over every indexed document, and the reports
// drawn from them on the side with the lower ownership rank.
#include "rules/cross_file/duplication.hpp"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>

#include "config/kind.hpp"
#include "diagnostics/diagnostic.hpp"
#include "index/resolve.hpp"
#include "paths/paths.hpp"
#include "rules/cross_file/dup_units.hpp"
#include "rules/cross_file/summary.hpp"

namespace tovik::rules::cross_file {

namespace {

constexpr std::string_view kDefinitions = "DUP001";
constexpr std::string_view kRestatement = "DUP002";
constexpr std::string_view kParagraphs = "DUP003";
constexpr std::string_view kPlanKeys = "OWN001";
constexpr std::string_view kTie = "OWN002";

constexpr std::string_view kKeepAuthoritative =
    "Keep the shared definition or explanation in its authoritative document and replace the repeated "
    "content with a focused link.";
constexpr std::string_view kChooseOwner =
    "Choose one authoritative document, declare canonical: true there if needed, and link to it from the "
    "other documents.";
constexpr std::string_view kHigherRelated = "Matching content with higher ownership priority.";
constexpr std::string_view kSameRelated = "Matching content with the same ownership priority.";

// A comparison unit as it is reported: the file (index into the run's files) and its span.
struct LocatedUnit {
  std::uint32_t file = 0;
  md::Span span;
};

std::string_view message_of(std::string_view code) {
  if (code == kDefinitions)
    return "This definition block repeats identifiers defined in a higher-priority document.";
  if (code == kRestatement) {
    return "This section repeats identifiers from a linked section instead of leaving a focused reference.";
  }
  if (code == kParagraphs) return "This paragraph closely repeats prose in a higher-priority document.";
  if (code == kPlanKeys) return "A plan and another document both define these identifiers.";
  return "Directly matching content has multiple owners at the same highest priority.";
}

bool enables(const RunFile& file, std::string_view code) {
  return std::find(file.enabled.begin(), file.enabled.end(), code) != file.enabled.end();
}

bool is_generated(const RunFile& file) {
  return file.kind != nullptr && file.kind->effective() == config::DocumentKind::generated;
}

std::optional<config::DocumentKind> kind_of(const RunFile& file) {
  return file.kind != nullptr ? file.kind->effective() : std::nullopt;
}

const config::DupSettings& settings_of(const RunFile& file) {
  static const config::DupSettings defaults;
  return file.config != nullptr ? file.config->settings.lint.dup : defaults;
}

// Each file's summary, wherever it is kept: in the records of the parse, in this run's own list,
// or in a caller's. Only pointers are held, so that a run over many files copies no summaries.
class Summaries {
 public:
  explicit Summaries(std::size_t count) : refs_(count, nullptr) {}
  void set(std::size_t f, const DuplicationSummary& summary) { refs_[f] = &summary; }
  const DuplicationSummary& operator[](std::size_t f) const { return *refs_[f]; }
  std::size_t size() const { return refs_.size(); }

 private:
  std::vector<const DuplicationSummary*> refs_;
};

// Line tables of the documents that receive or are named by a finding, built on first use.
class Positions {
 public:
  explicit Positions(const RunInput& input)
      : input_(input), tables_(input.files.size()), names_(input.files.size()) {}

  const diagnostics::LineTable& lines(std::uint32_t file) {
    if (!tables_[file])
      tables_[file] = std::make_unique<diagnostics::LineTable>(input_.files[file].document->source);
    return *tables_[file];
  }

  // Every related location of one file shares its name, and of one message its text.
  diagnostics::RelatedLocation related(const LocatedUnit& unit, const diagnostics::SharedString& message) {
    const RunFile& file = input_.files[unit.file];
    std::string_view text = file.document->source;
    diagnostics::RelatedLocation r;
    if (names_[unit.file].empty()) names_[unit.file] = diagnostics::SharedString(file.display_path);
    r.filename = names_[unit.file];
    r.byte_range = diagnostics::normalize_range(text, {unit.span.start, unit.span.end});
    r.location = lines(unit.file).position_of(text, r.byte_range.start);
    r.end_location = lines(unit.file).position_of(text, r.byte_range.end);
    r.message = message;
    return r;
  }

 private:
  const RunInput& input_;
  // Pointers, not the tables themselves: a run of many files has findings in few of them.
  std::vector<std::unique_ptr<diagnostics::LineTable>> tables_;
  std::vector<diagnostics::SharedString> names_;  // empty until first used
};

// Turns one match graph into diagnostics: `code` where a unit has a higher-ranked direct match,
// otherwise OWN002 where it has a same-ranked one; nothing for generated documents or codes the
// unit's file does not enable.
void report_matches(const RunInput& input, const Summaries& summaries,
                    const MatchGraph& graph, const std::vector<LocatedUnit>& units, std::string_view code,
                    Positions& positions, CrossFileOutput& out) {
  const diagnostics::SharedString higher_message(kHigherRelated);
  const diagnostics::SharedString same_message(kSameRelated);
  for (std::uint32_t u = 0; u < graph.size(); ++u) {
    if (graph[u].empty()) continue;
    const RunFile& file = input.files[units[u].file];
    if (is_generated(file)) continue;
    const int rank = summaries[units[u].file].rank;
    const bool record = summaries[units[u].file].dated_record;
    std::vector<std::uint32_t> higher;
    std::vector<std::uint32_t> same;
    for (std::uint32_t v : graph[u]) {
      const DuplicationSummary& other = summaries[units[v].file];
      if (other.rank > rank) higher.push_back(v);
      if (other.rank == rank && !(record && other.dated_record)) same.push_back(v);
    }
    std::string_view reported = !higher.empty() ? code : kTie;
    const std::vector<std::uint32_t>& related = !higher.empty() ? higher : same;
    if (related.empty() || !enables(file, reported)) continue;
    auto d = diagnostics::make_diagnostic(
        std::string(reported), std::string(message_of(reported)), std::string(file.display_path),
        file.document->source, positions.lines(units[u].file), {units[u].span.start, units[u].span.end},
        std::string(reported == kTie ? kChooseOwner : kKeepAuthoritative));
    const diagnostics::SharedString& related_message = reported == kTie ? same_message : higher_message;
    d.related.reserve(related.size());
    for (std::uint32_t v : related) {
      d.related.push_back(positions.related(units[v], related_message));
    }
    out.diagnostics.push_back(std::move(d));
  }
}

// Token texts to dense ids; the texts stay owned by the documents (or the paragraph texts).
class Interner {
 public:
  std::uint32_t id(std::string_view text) {
    auto [it, added] = ids_.try_emplace(text, static_cast<std::uint32_t>(ids_.size()));
    return it->second;
  }
  std::vector<std::uint32_t> ids(const std::vector<std::string_view>& texts) {
    std::vector<std::uint32_t> out;
    out.reserve(texts.size());
    for (std::string_view t : texts) out.push_back(id(t));
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }

 private:
  std::unordered_map<std::string_view, std::uint32_t> ids_;
};

// Dense partition numbers for (language, domain, shingle size).
class Partitions {
 public:
  std::uint32_t of(const RunFile& file, std::uint64_t shingle_size = 0) {
    auto key = std::make_tuple(static_cast<int>(file.document->language),
                               std::string(file.domain.value_or("")), shingle_size);
    auto [it, added] = ids_.try_emplace(std::move(key), static_cast<std::uint32_t>(ids_.size()));
    return it->second;
  }

 private:
  std::map<std::tuple<int, std::string, std::uint64_t>, std::uint32_t> ids_;
};

struct SetGraphInput {
  std::vector<SetUnit> units;
  std::vector<LocatedUnit> located;
};

void add_set_unit(SetGraphInput& graph, SetUnit unit, LocatedUnit where) {
  graph.units.push_back(std::move(unit));
  graph.located.push_back(where);
}

// DUP001 (every identifier of a block) and OWN001 (only its keys).
void definition_units(const RunInput& input, const Summaries& summaries,
                      SetGraphInput& definitions, SetGraphInput& plan_keys) {
  Interner tokens;
  Partitions partitions;
  for (std::uint32_t f = 0; f < input.files.size(); ++f) {
    const RunFile& file = input.files[f];
    const config::DupSettings& settings = settings_of(file);
    SetUnit base;
    base.document = f;
    base.partition = partitions.of(file);
    base.plan = kind_of(file) == config::DocumentKind::plan;
    base.min_shared = settings.min_identifiers;
    base.min_jaccard = settings.min_jaccard;
    for (const DefinitionBlock& block : summaries[f].definitions) {
      SetUnit all = base;
      all.tokens = tokens.ids(block.identifiers);
      add_set_unit(definitions, std::move(all), {f, block.span});
      SetUnit keys = base;
      keys.tokens = tokens.ids(block.keys);
      add_set_unit(plan_keys, std::move(keys), {f, block.span});
    }
  }
}

// Shingle keys to dense ids: short shingles by their packed key in an open-addressing table,
// long ones by their text, which the table keeps a copy of (the paragraphs go as soon as they
// are numbered).
class ShingleIds {
 public:
  std::uint32_t short_id(std::uint64_t key) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = shingle_slot(key, mask);; i = (i + 1) & mask) {
      if (slots_[i].key == key) return slots_[i].id;
      if (slots_[i].key == 0) {
        slots_[i] = {key, next_};
        ++count_;
        return next_++;
      }
    }
  }

  std::uint32_t long_id(std::string_view text) {
    if (auto it = long_.find(text); it != long_.end()) return it->second;
    long_texts_.emplace_back(text);
    long_.emplace(long_texts_.back(), next_);
    return next_++;
  }

  std::vector<std::uint32_t> ids(const ParagraphShingles& paragraph) {
    std::vector<std::uint32_t> out;
    out.reserve(paragraph.distinct());
    for (std::uint64_t key : paragraph.short_keys) out.push_back(short_id(key));
    for (std::size_t i = 0; i < paragraph.long_shingles.size(); ++i)
      out.push_back(long_id(paragraph.long_shingle(i)));
    // Left in the paragraph's order: the join ranks and sorts every unit's tokens itself.
    return out;
  }

 private:
  struct Slot {
    std::uint64_t key = 0;  // no packed key is zero: its low byte is the shingle's length
    std::uint32_t id = 0;
  };

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<std::size_t>(1024, old.size() * 2), Slot{});
    std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.key == 0) continue;
      std::size_t i = shingle_slot(slot.key, mask);
      while (slots_[i].key != 0) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
  std::uint32_t next_ = 0;
  std::deque<std::string> long_texts_;  // never moved once added: the keys of long_ view them
  std::unordered_map<std::string_view, std::uint32_t> long_;
};

// DUP003: paragraphs with enough letters and at least eight distinct shingles.
// Added one document after another, so that a caller can let go of each document's shingle keys
// as soon as they are numbered.
class ParagraphUnits {
 public:
  void add(const RunInput& input, std::uint32_t f, const DuplicationSummary& summary) {
    const RunFile& file = input.files[f];
    const config::DupSettings& settings = settings_of(file);
    for (const ParagraphShingles& paragraph : summary.paragraphs) {
      SetUnit unit;
      unit.tokens = tokens_.ids(paragraph);
      unit.document = f;
      unit.partition = partitions_.of(file, settings.shingle_size);
      unit.min_shared = 0;
      unit.min_jaccard = settings.min_paragraph_similarity;
      add_set_unit(units_, std::move(unit), {f, paragraph.span});
    }
  }
  // The units; the numbering table goes with them.
  SetGraphInput take() {
    tokens_ = ShingleIds();
    return std::move(units_);
  }

 private:
  SetGraphInput units_;
  ShingleIds tokens_;
  Partitions partitions_;
};

std::uint64_t contained(const std::vector<std::string_view>& source,
                        const std::vector<std::string_view>& target) {
  std::uint64_t shared = 0;
  for (std::string_view text : source) {
    if (std::binary_search(target.begin(), target.end(), text)) ++shared;
  }
  return shared;
}

// The units of one document in the DUP002 graph: its sections, then its whole-document unit.
struct DocumentUnits {
  std::uint32_t first = 0;
  const std::vector<SummarySection>* sections = nullptr;
  const std::vector<std::string_view>* all = nullptr;
};

// DUP002: sections whose trailing link leads to a unit holding most of their identifiers, with
// each match in both directions. Undecidable links leave DUP002 and OWN002 open for the source.
void restatements(const RunInput& input, const Summaries& summaries, MatchGraph& graph,
                  std::vector<LocatedUnit>& located, CrossFileOutput& out) {
  std::vector<DocumentUnits> docs(input.files.size());
  std::size_t unit_count = input.files.size();
  for (std::size_t f = 0; f < summaries.size(); ++f) unit_count += summaries[f].sections.size();
  located.reserve(located.size() + unit_count);
  for (std::uint32_t f = 0; f < input.files.size(); ++f) {
    const md::Document& doc = *input.files[f].document;
    docs[f].first = static_cast<std::uint32_t>(located.size());
    docs[f].sections = &summaries[f].sections;
    docs[f].all = &summaries[f].identifiers;
    for (const SummarySection& section : summaries[f].sections) located.push_back({f, section.unit.span});
    located.push_back({f, {0, doc.source.size()}});
  }
  graph.assign(located.size(), {});

  auto undecided = [&](const RunFile& file) {
    for (std::string_view code : {kRestatement, kTie}) {
      if (enables(file, code)) out.incomplete[std::string(file.display_path)].insert(code);
    }
  };
  if (input.index == nullptr) {
    for (const RunFile& file : input.files) undecided(file);
    return;
  }
  const index::WorkspaceIndex& workspace = *input.index;
  // Each file's path relative to the root: nearly always the tail of its own normalised path, and
  // then a view of it; a copy only where it is not.
  std::vector<std::string_view> relative(input.files.size());
  std::vector<std::string> copies;
  for (std::uint32_t f = 0; f < input.files.size(); ++f) {
    std::string_view path = input.files[f].path;
    std::optional<std::string> found = paths::relative_to(path, workspace.root);
    std::string rel = found ? std::move(*found) : std::string(input.files[f].display_path);
    if (path.ends_with(rel)) {
      relative[f] = path.substr(path.size() - rel.size());
    } else {
      copies.push_back(std::move(rel));
    }
  }
  for (std::uint32_t f = 0, c = 0; f < input.files.size(); ++f) {
    if (relative[f].data() == nullptr) relative[f] = copies[c++];
  }
  // The files by relative path, for the targets of links: the run's order already, unless some
  // file lies outside the root.
  std::vector<std::uint32_t> by_path(relative.size());
  std::iota(by_path.begin(), by_path.end(), 0u);
  auto path_less = [&](std::uint32_t a, std::uint32_t b) { return relative[a] < relative[b]; };
  if (!std::is_sorted(by_path.begin(), by_path.end(), path_less))
    std::stable_sort(by_path.begin(), by_path.end(), path_less);
  auto file_at = [&](std::string_view path) -> std::optional<std::uint32_t> {
    auto it = std::lower_bound(by_path.begin(), by_path.end(), path,
                               [&](std::uint32_t f, std::string_view p) { return relative[f] < p; });
    if (it == by_path.end() || relative[*it] != path) return std::nullopt;
    return *it;
  };

  for (std::uint32_t f = 0; f < input.files.size(); ++f) {
    const RunFile& file = input.files[f];
    const md::Document& doc = *file.document;
    const config::DupSettings& settings = settings_of(file);
    const index::IndexedDocument* indexed = index::find_document(workspace, relative[f]);
    const index::Site* site = indexed != nullptr && indexed->site ? &*indexed->site : nullptr;
    for (std::uint32_t s = 0; s < docs[f].sections->size(); ++s) {
      const SectionUnit& source = (*docs[f].sections)[s].unit;
      if (source.identifiers.size() < settings.min_identifiers) continue;
      const std::optional<std::string_view>& link = (*docs[f].sections)[s].trailing_destination;
      if (!link) continue;
      index::LinkResolution resolution = index::resolve_link(workspace, relative[f], site, *link);
      using index::LinkStatus;
      if (resolution.status == LinkStatus::templated || resolution.status == LinkStatus::outside_workspace ||
          resolution.status == LinkStatus::anchor_unknown || resolution.status == LinkStatus::unreadable) {
        undecided(file);
        continue;
      }
      if (resolution.status != LinkStatus::file && resolution.status != LinkStatus::anchor_found) continue;
      std::optional<std::uint32_t> target_file = file_at(*resolution.target);
      if (!target_file || *target_file == f) continue;
      std::uint32_t t = *target_file;
      const RunFile& target = input.files[t];
      if (target.document->language != doc.language ||
          target.domain.value_or("") != file.domain.value_or("")) {
        continue;
      }
      // The target unit: the shortest section holding the anchor's element, else the whole document.
      const std::vector<SummarySection>& target_sections = *docs[t].sections;
      std::uint32_t target_unit = docs[t].first + static_cast<std::uint32_t>(target_sections.size());
      const std::vector<std::string_view>* target_ids = docs[t].all;
      const index::IndexedDocument* target_indexed = index::find_document(workspace, relative[t]);
      if (resolution.status == LinkStatus::anchor_found && target_indexed != nullptr) {
        const index::AnchorMap& anchors = index::anchors_of(*target_indexed);
        if (auto anchor = anchors.find(*resolution.anchor); anchor != anchors.end()) {
          std::optional<std::uint32_t> best;
          for (std::uint32_t k = 0; k < target_sections.size(); ++k) {
            md::Span range = target_sections[k].unit.span;
            if (anchor->second.start < range.start || anchor->second.end > range.end) continue;
            if (!best || range.end - range.start <
                             target_sections[*best].unit.span.end - target_sections[*best].unit.span.start) {
              best = k;
            }
          }
          if (best) {
            target_unit = docs[t].first + *best;
            target_ids = &target_sections[*best].unit.identifiers;
          }
        }
      }
      std::uint64_t shared = contained(source.identifiers, *target_ids);
      double share = static_cast<double>(shared) / static_cast<double>(source.identifiers.size());
      if (shared < settings.min_identifiers || share < settings.min_jaccard) continue;
      std::uint32_t u = docs[f].first + s;
      graph[u].push_back(target_unit);
      graph[target_unit].push_back(u);
    }
  }
  for (auto& targets : graph) {
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
  }
}

// Whether any file enables a DUP or OWN code (the part then runs over every document).
bool duplication_enabled(const RunInput& input) {
  return std::any_of(input.files.begin(), input.files.end(), [](const RunFile& file) {
    return std::any_of(file.enabled.begin(), file.enabled.end(), [](std::string_view code) {
      return code.starts_with("DUP") || code.starts_with("OWN");
    });
  });
}

// The same tie can come from two graphs (a plan's block matching under DUP001 and OWN001): it
// is reported once. Ties are told apart by a hash of their places, then compared in full with the
// kept finding of the same hash: a tie may list hundreds of related places, and a workspace of
// near-copies reports thousands of ties.
void drop_repeated_ties(std::vector<diagnostics::Diagnostic>& diagnostics, std::size_t from) {
  auto place_hash = [](std::uint64_t h, std::string_view file, const diagnostics::ByteRange& range) {
    for (std::uint64_t part : {static_cast<std::uint64_t>(std::hash<std::string_view>()(file)), range.start,
                               range.end}) {
      h = (h ^ part) * 0x100000001b3ull;
      h ^= h >> 29;
    }
    return h;
  };
  auto same_places = [](const diagnostics::Diagnostic& a, const diagnostics::Diagnostic& b) {
    if (a.filename != b.filename || a.byte_range != b.byte_range || a.related.size() != b.related.size()) {
      return false;
    }
    for (std::size_t k = 0; k < a.related.size(); ++k) {
      if (a.related[k].byte_range != b.related[k].byte_range ||
          a.related[k].filename.str() != b.related[k].filename.str()) {
        return false;
      }
    }
    return true;
  };
  std::unordered_multimap<std::uint64_t, std::size_t> seen;  // hash to the index of a kept tie
  std::size_t kept = from;
  for (std::size_t i = from; i < diagnostics.size(); ++i) {
    auto& d = diagnostics[i];
    if (d.code == kTie) {
      std::uint64_t h = place_hash(0xcbf29ce484222325ull, d.filename, d.byte_range);
      for (const auto& r : d.related) h = place_hash(h, r.filename.str(), r.byte_range);
      auto [begin, end] = seen.equal_range(h);
      if (std::any_of(begin, end,
                      [&](const auto& entry) { return same_places(diagnostics[entry.second], d); })) {
        continue;
      }
      seen.emplace(h, kept);
    }
    if (kept != i) diagnostics[kept] = std::move(d);
    ++kept;
  }
  diagnostics.resize(kept);
}

// One set join and its findings. The units' tokens go as soon as the join is made, before the
// findings (which can be many) are.
void report_join(const RunInput& input, const Summaries& summaries, SetGraphInput units, bool plan_pairs_only,
                 std::string_view code, const SetMatcher& matcher, Positions& positions,
                 CrossFileOutput& out) {
  const MatchGraph graph = matcher(units.units, plan_pairs_only);
  std::vector<SetUnit>().swap(units.units);
  report_matches(input, summaries, graph, units.located, code, positions, out);
}

// The five rules from the summaries, with the paragraph units numbered beforehand.
void report_duplication(const RunInput& input, const Summaries& summaries, SetGraphInput paragraphs,
                        CrossFileOutput& out, const SetMatcher& matcher) {
  Positions positions(input);
  std::size_t first = out.diagnostics.size();

  SetGraphInput definitions;
  SetGraphInput plan_keys;
  definition_units(input, summaries, definitions, plan_keys);
  report_join(input, summaries, std::move(definitions), false, kDefinitions, matcher, positions, out);
  report_join(input, summaries, std::move(plan_keys), true, kPlanKeys, matcher, positions, out);
  {
    MatchGraph restating;
    std::vector<LocatedUnit> sections;
    restatements(input, summaries, restating, sections, out);
    report_matches(input, summaries, restating, sections, kRestatement, positions, out);
  }
  report_join(input, summaries, std::move(paragraphs), false, kParagraphs, matcher, positions, out);

  drop_repeated_ties(out.diagnostics, first);
}

}  // namespace

std::vector<DuplicationSummary> duplication_summaries(const RunInput& input) {
  std::vector<DuplicationSummary> summaries;
  if (!duplication_enabled(input)) return summaries;
  summaries.reserve(input.files.size());
  for (const RunFile& file : input.files) summaries.push_back(summarize_for_duplication(file));
  return summaries;
}

void check_duplication(const RunInput& input, CrossFileOutput& out, const SetMatcher& matcher) {
  if (!duplication_enabled(input)) return;
  // Each document's paragraphs are cut into shingles and numbered, document after document in
  // the run's order, and their keys go then, so that they are never all held at once. A summary made while
  // the document was parsed is taken over in place (its document may no longer hold what summarizing reads);
  // the others are made here. (Cutting the shingles on a thread of its own, ahead of the numbering, measured
  // no faster: the shingles were then made in another arena than the one the rest of the pass allocates from,
  // which held 3 to 5 MB more at the peak.)
  const std::size_t count = input.files.size();
  std::vector<std::unique_ptr<DuplicationSummary>> made(count);
  Summaries summaries(count);
  ParagraphUnits paragraphs;
  for (std::size_t f = 0; f < count; ++f) {
    const RunFile& file = input.files[f];
    DuplicationSummary* summary = file.duplication;
    if (summary == nullptr) {
      made[f] = std::make_unique<DuplicationSummary>(summarize_document(file));
      summary = made[f].get();
    }
    shingle_paragraphs(*summary, file);
    paragraphs.add(input, static_cast<std::uint32_t>(f), *summary);
    for (ParagraphShingles& paragraph : summary->paragraphs) {
      // Swapped out, not assigned: a string assigned an empty one keeps its buffer.
      ParagraphShingles numbered;
      numbered.span = paragraph.span;
      std::swap(paragraph, numbered);
    }
    summaries.set(f, *summary);
  }
  report_duplication(input, summaries, paragraphs.take(), out, matcher);
}

void check_duplication(const RunInput& input, const std::vector<DuplicationSummary>& summaries,
                       CrossFileOutput& out, const SetMatcher& matcher) {
  if (!duplication_enabled(input) || summaries.size() != input.files.size()) return;
  ParagraphUnits paragraphs;
  Summaries refs(summaries.size());
  for (std::uint32_t f = 0; f < input.files.size(); ++f) {
    paragraphs.add(input, f, summaries[f]);
    refs.set(f, summaries[f]);
  }
  report_duplication(input, refs, paragraphs.take(), out, matcher);
}

}  // namespace tovik::rules::cross_file

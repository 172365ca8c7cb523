// The per-document summary of the duplication rules.
#include "rules/cross_file/summary.hpp"

#include <algorithm>
#include <cstring>

#include "support/unicode.hpp"

namespace tovik::rules::cross_file {

std::optional<std::uint64_t> short_shingle_key(std::string_view shingle) {
  if (shingle.empty() || shingle.size() > 7) return std::nullopt;
  // The bytes above the length byte; the length tells "ab" from "ab\0".
  std::uint64_t key = 0;
  std::memcpy(&key, shingle.data(), shingle.size());
  return key << 8 | shingle.size();
}

namespace {

// Drops every repeat of a key, keeping the first of each in place. A paragraph's keys go through
// a table of twice their number, kept per thread; the keys of a very long paragraph are sorted
// instead, which needs no memory beside them.
void keep_first_of_each(std::vector<std::uint64_t>& keys) {
  constexpr std::size_t kLargestHashed = std::size_t{1} << 16;
  if (keys.size() > kLargestHashed) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return;
  }
  thread_local std::vector<std::uint64_t> table;
  std::size_t slots = 16;
  while (slots < keys.size() * 2) slots <<= 1;
  if (table.size() < slots) table.resize(slots);
  std::fill(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(slots), 0);
  const std::size_t mask = slots - 1;
  std::size_t kept = 0;
  for (std::uint64_t key : keys) {
    // No packed key is zero: its low byte is the shingle's length.
    std::size_t i = shingle_slot(key, mask);
    while (table[i] != 0 && table[i] != key) i = (i + 1) & mask;
    if (table[i] == key) continue;
    table[i] = key;
    keys[kept++] = key;
  }
  keys.resize(kept);
}

}  // namespace

ParagraphShingles paragraph_shingles(std::string text, std::uint64_t size) {
  ParagraphShingles out;
  if (size == 0) return out;
  // Where each character starts, and the end of the text.
  std::vector<std::uint32_t> starts;
  starts.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size();) {
    starts.push_back(static_cast<std::uint32_t>(i));
    i += static_cast<unsigned char>(text[i]) < 0x80 ? 1 : unicode::decode(text, i).length;
  }
  starts.push_back(static_cast<std::uint32_t>(text.size()));
  if (starts.size() <= size) return out;
  out.short_keys.reserve(starts.size() - size);
  for (std::size_t i = 0; i + size < starts.size(); ++i) {
    std::uint32_t start = starts[i];
    std::uint32_t length = starts[i + size] - start;
    if (auto key = short_shingle_key(std::string_view(text).substr(start, length))) {
      out.short_keys.push_back(*key);
    } else {
      out.long_shingles.emplace_back(start, length);
    }
  }
  keep_first_of_each(out.short_keys);
  if (!out.long_shingles.empty()) {
    out.text = std::move(text);
    auto view = [&](const std::pair<std::uint32_t, std::uint32_t>& s) {
      return std::string_view(out.text).substr(s.first, s.second);
    };
    std::sort(out.long_shingles.begin(), out.long_shingles.end(),
              [&](const auto& a, const auto& b) { return view(a) < view(b); });
    out.long_shingles.erase(std::unique(out.long_shingles.begin(), out.long_shingles.end(),
                                        [&](const auto& a, const auto& b) { return view(a) == view(b); }),
                            out.long_shingles.end());
  }
  return out;
}

namespace {

const config::DupSettings& settings_of(const RunFile& file) {
  static const config::DupSettings defaults;
  return file.config != nullptr ? file.config->settings.lint.dup : defaults;
}

}  // namespace

DuplicationSummary summarize_document(const RunFile& file) {
  const config::DupSettings& settings = settings_of(file);
  const md::Document& doc = *file.document;
  std::optional<config::DocumentKind> kind = file.kind != nullptr ? file.kind->effective() : std::nullopt;
  const bool canonical = declares_canonical(doc);

  DuplicationSummary summary;
  summary.rank = ownership_rank(kind, canonical);
  summary.dated_record =
      (kind == config::DocumentKind::adr || kind == config::DocumentKind::changelog) && !canonical;
  summary.definitions = definition_blocks(doc);
  const TrailingLinks trailing(doc);
  for (SectionUnit& unit : section_units(doc)) {
    SummarySection section{std::move(unit), std::nullopt};
    if (std::optional<std::uint32_t> link = trailing.in(section.unit.span)) {
      section.trailing_destination = doc.links[*link].destination;
    }
    summary.sections.push_back(std::move(section));
  }
  summary.identifiers = document_identifiers(doc);
  summary.paragraph_texts = standalone_paragraphs(doc, settings.min_paragraph_chars);
  return summary;
}

void shingle_paragraphs(DuplicationSummary& summary, const RunFile& file) {
  const config::DupSettings& settings = settings_of(file);
  for (ParagraphText& paragraph : summary.paragraph_texts) {
    ParagraphShingles shingles = paragraph_shingles(std::move(paragraph.normalized), settings.shingle_size);
    if (shingles.distinct() < 8) continue;
    shingles.span = paragraph.span;
    summary.paragraphs.push_back(std::move(shingles));
  }
  std::vector<ParagraphText>().swap(summary.paragraph_texts);
}

DuplicationSummary summarize_for_duplication(const RunFile& file) {
  DuplicationSummary summary = summarize_document(file);
  shingle_paragraphs(summary, file);
  return summary;
}

}  // namespace tovik::rules::cross_file

// The per-document summary of the duplication rules.
#include "rules/cross_file/summary.hpp"

#include <algorithm>
#include <bit>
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

// Where each character of `text` starts, then the text's size.
std::vector<std::uint32_t> character_starts(std::string_view text) {
  std::vector<std::uint32_t> starts;
  starts.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size();) {
    starts.push_back(static_cast<std::uint32_t>(i));
    i += static_cast<unsigned char>(text[i]) < 0x80 ? 1 : unicode::decode(text, i).length;
  }
  starts.push_back(static_cast<std::uint32_t>(text.size()));
  return starts;
}

// Calls `on_short(key)` for every shingle of `size` characters that takes at most seven bytes (its
// packed key) and `on_long(offset, length)` for every longer one, in the order of the text,
// repeats included.
template <typename OnShort, typename OnLong>
void for_each_shingle(std::string_view text, std::uint64_t size, OnShort&& on_short, OnLong&& on_long) {
  if (size == 0) return;
  const bool ascii =
      std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if constexpr (std::endian::native == std::endian::little) {
    if (ascii && size <= 7) {
      // One byte per character: each shingle is the `size` bytes at its position, read eight at a
      // time and masked, which packs them as short_shingle_key does.
      if (text.size() < size) return;
      const std::uint64_t mask = (std::uint64_t{1} << (8 * size)) - 1;
      for (std::size_t i = 0; i + size <= text.size(); ++i) {
        std::uint64_t bytes = 0;
        std::memcpy(&bytes, text.data() + i, std::min<std::size_t>(8, text.size() - i));
        on_short((bytes & mask) << 8 | size);
      }
      return;
    }
  }
  const std::vector<std::uint32_t> starts = character_starts(text);
  for (std::size_t i = 0; i + size < starts.size(); ++i) {
    const std::uint32_t start = starts[i];
    const std::uint32_t length = starts[i + size] - start;
    if (auto key = short_shingle_key(text.substr(start, length))) {
      on_short(*key);
    } else {
      on_long(start, length);
    }
  }
}

// Keeps one of each long shingle (offset and length into `text`) with the same text, in the order
// of their texts.
void keep_distinct_long(std::string_view text,
                        std::vector<std::pair<std::uint32_t, std::uint32_t>>& shingles) {
  auto view = [&](const std::pair<std::uint32_t, std::uint32_t>& s) {
    return text.substr(s.first, s.second);
  };
  std::sort(shingles.begin(), shingles.end(),
            [&](const auto& a, const auto& b) { return view(a) < view(b); });
  shingles.erase(std::unique(shingles.begin(), shingles.end(),
                             [&](const auto& a, const auto& b) { return view(a) == view(b); }),
                 shingles.end());
}

}  // namespace

ParagraphShingles paragraph_shingles(std::string text, std::uint64_t size) {
  ParagraphShingles out;
  if (text.size() >= size) out.short_keys.reserve(text.size() - size + 1);
  for_each_shingle(
      text, size, [&](std::uint64_t key) { out.short_keys.push_back(key); },
      [&](std::uint32_t start, std::uint32_t length) { out.long_shingles.emplace_back(start, length); });
  keep_first_of_each(out.short_keys);
  if (!out.long_shingles.empty()) {
    out.text = std::move(text);
    keep_distinct_long(out.text, out.long_shingles);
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

// The document model: one Markdown file as immutable, index-linked records of its frontmatter,
// sections, blocks, sentences, fragments, links, comments and identifiers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "md/compact_list.hpp"
#include "md/fragment_kind.hpp"
#include "md/fragment_text.hpp"

namespace tovik::md {

// Offsets are 32-bit: sources of 4 GiB or more are refused before conversion.
struct Span {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  constexpr Span() = default;
  constexpr Span(std::uint64_t start_offset, std::uint64_t end_offset)
      : start(static_cast<std::uint32_t>(start_offset)), end(static_cast<std::uint32_t>(end_offset)) {}
  bool operator==(const Span&) const = default;
};

// Largest source, in bytes, whose offsets fit a Span.
inline constexpr std::uint64_t kMaxSourceSize = 0xffffffffu;

// Index lists of the records; most hold one or two entries, which then need no heap block.
using IndexList = CompactList<std::uint32_t, 2>;

enum class Language : std::uint8_t { en, zh, ja };

enum class BlockKind : std::uint8_t {
  heading,
  paragraph,
  list,
  list_item,
  table,
  table_row,
  table_cell,
  code,
  blockquote,
  html,
  html_comment,
  thematic_break,
  definition,
  footnote_definition,
};

struct FrontmatterError {
  std::string message;
  Span span;
  bool operator==(const FrontmatterError&) const = default;
};

struct Frontmatter {
  Span span;
  std::string raw;
  std::optional<std::string> kind;
  std::optional<std::string> lang;
  std::optional<bool> canonical;
  std::vector<FrontmatterError> errors;
  bool operator==(const Frontmatter&) const = default;
};

struct Section {
  std::optional<std::uint32_t> parent;
  IndexList children;
  std::uint8_t depth = 0;
  std::optional<std::string> heading;
  std::optional<Span> heading_span;
  Span span;
  IndexList blocks;
  bool operator==(const Section&) const = default;
};

// An optional string held behind one pointer, for fields that nearly every record leaves out.
class RareString {
 public:
  RareString() = default;
  RareString(std::nullopt_t) {}
  RareString(std::string value) : value_(std::make_unique<std::string>(std::move(value))) {}
  RareString(const std::optional<std::string>& value)
      : value_(value ? std::make_unique<std::string>(*value) : nullptr) {}
  RareString(const RareString& other)
      : value_(other.value_ ? std::make_unique<std::string>(*other.value_) : nullptr) {}
  RareString(RareString&&) noexcept = default;
  RareString& operator=(const RareString& other) {
    if (this != &other) value_ = other.value_ ? std::make_unique<std::string>(*other.value_) : nullptr;
    return *this;
  }
  RareString& operator=(RareString&&) noexcept = default;

  bool has_value() const { return value_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const std::string& operator*() const { return *value_; }
  const std::string* operator->() const { return value_.get(); }
  std::string value_or(std::string_view fallback) const { return value_ ? *value_ : std::string(fallback); }
  std::optional<std::string> optional() const {
    return value_ ? std::optional<std::string>(*value_) : std::nullopt;
  }

  friend bool operator==(const RareString& a, const RareString& b) {
    return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
  }
  friend bool operator==(const RareString& a, std::string_view b) { return a.has_value() && *a == b; }
  friend std::ostream& operator<<(std::ostream& out, const RareString& s) {
    return s ? out << *s : out << "(none)";
  }

 private:
  std::unique_ptr<std::string> value_;
};

// An optional truth value in one byte.
class OptionalFlag {
 public:
  OptionalFlag() = default;
  OptionalFlag(std::nullopt_t) {}
  OptionalFlag(bool value) : state_(value ? 1 : 0) {}
  OptionalFlag(const std::optional<bool>& value) : state_(value ? (*value ? 1 : 0) : kAbsent) {}

  bool has_value() const { return state_ != kAbsent; }
  explicit operator bool() const { return has_value(); }
  bool operator*() const { return state_ == 1; }
  bool value_or(bool fallback) const { return has_value() ? state_ == 1 : fallback; }
  std::optional<bool> optional() const {
    return has_value() ? std::optional<bool>(state_ == 1) : std::nullopt;
  }

  friend bool operator==(OptionalFlag a, OptionalFlag b) { return a.state_ == b.state_; }
  friend bool operator==(OptionalFlag a, bool b) { return a.has_value() && *a == b; }
  friend bool operator==(OptionalFlag a, std::nullopt_t) { return !a.has_value(); }
  friend std::ostream& operator<<(std::ostream& out, OptionalFlag f) {
    return f ? out << (*f ? "true" : "false") : out << "(none)";
  }

 private:
  static constexpr std::uint8_t kAbsent = 2;
  std::uint8_t state_ = kAbsent;
};

// Fields are ordered for a compact record (nearly every block of a document is a paragraph, list
// item or table cell).
struct Block {
  BlockKind kind = BlockKind::paragraph;
  OptionalFlag ordered;
  OptionalFlag checked;
  Span span;
  std::uint32_t section = 0;
  std::optional<std::uint32_t> parent;
  IndexList children;
  IndexList sentences;
  RareString code_language;
  bool operator==(const Block&) const = default;
};

struct SourceSegment {
  Span text;    // bytes of the fragment's text
  Span source;  // bytes of the source
  bool exact = true;
  bool operator==(const SourceSegment&) const = default;
};

// Nearly every fragment maps as one segment, which is then kept inside the record.
using SegmentList = CompactList<SourceSegment, 1>;

// `kind` follows `text` so that it takes the text's spare bytes.
struct Fragment {
  [[no_unique_address]] FragmentText text;
  FragmentKind kind = FragmentKind::text;
  Span span;
  SegmentList mapping;
  bool operator==(const Fragment&) const = default;
};

struct Sentence {
  Span span;
  std::uint32_t block = 0;
  Language language = Language::en;
  std::vector<Fragment> fragments;
  bool operator==(const Sentence&) const = default;
};

struct RawLink {
  Span span;
  std::string destination;
  Span destination_span;
  RareString title;
  RareString reference;
  bool image = false;
  bool operator==(const RawLink&) const = default;
};

struct HtmlComment {
  Span span;
  std::string content;
  bool operator==(const HtmlComment&) const = default;
};

struct Identifier {
  std::string text;
  Span span;
  std::uint32_t block = 0;
  std::uint32_t section = 0;
  bool operator==(const Identifier&) const = default;
};

// The fields of a Document; see Document.
struct DocumentRecords {
  std::string source;
  std::optional<Frontmatter> frontmatter;
  std::vector<Section> sections;
  std::vector<Block> blocks;
  std::vector<Sentence> sentences;
  std::vector<RawLink> links;
  std::vector<HtmlComment> comments;
  std::vector<Identifier> identifiers;
  Language language = Language::en;
  bool operator==(const DocumentRecords&) const = default;
};

// One parsed Markdown file. Fragment texts may view bytes of `source` (see FragmentText): a copy
// or a move points them at its own source, and `source` must not change once they exist.
struct Document : DocumentRecords {
  Document() = default;
  Document(const Document& other) : DocumentRecords(other) {
    rebase_texts(other.source.data(), other.source.size());
  }
  Document(Document&& other) noexcept
      : Document(std::move(other), other.source.data(), other.source.size()) {}
  Document& operator=(const Document& other) {
    if (this != &other) *this = Document(other);
    return *this;
  }
  Document& operator=(Document&& other) noexcept {
    const char* from = other.source.data();
    const std::size_t size = other.source.size();
    DocumentRecords::operator=(std::move(other));
    rebase_texts(from, size);
    return *this;
  }
  bool operator==(const Document&) const = default;

 private:
  Document(Document&& other, const char* from, std::size_t size) noexcept
      : DocumentRecords(std::move(other)) {
    rebase_texts(from, size);
  }
  // Points views into the source that was at `from` to the same bytes of this document's source.
  void rebase_texts(const char* from, std::size_t size) {
    if (from == source.data()) return;
    for (auto& sentence : sentences) {
      for (auto& fragment : sentence.fragments) fragment.text.rebase(from, size, source.data());
    }
  }
};

std::string_view language_name(Language language);
std::string_view block_kind_name(BlockKind kind);
std::string_view fragment_kind_name(FragmentKind kind);

}  // namespace tovik::md

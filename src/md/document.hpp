// The document model: one Markdown file as immutable, index-linked records of its frontmatter,
// sections, blocks, sentences, fragments, links, comments and identifiers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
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

// An optional value held behind one pointer, for fields that most records leave out.
template <typename T>
class Rare {
 public:
  Rare() = default;
  Rare(T value) : value_(std::make_unique<T>(std::move(value))) {}
  Rare(const std::optional<T>& value) : value_(value ? std::make_unique<T>(*value) : nullptr) {}
  Rare(const Rare& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
  Rare(Rare&&) noexcept = default;
  Rare& operator=(const Rare& other) {
    if (this != &other) value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
    return *this;
  }
  Rare& operator=(Rare&&) noexcept = default;

  bool has_value() const { return value_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_.get(); }
  T& operator*() { return *value_; }
  T* operator->() { return value_.get(); }
  // The value, or null.
  const T* get() const { return value_.get(); }
  std::optional<T> optional() const { return value_ ? std::optional<T>(*value_) : std::nullopt; }

  friend bool operator==(const Rare& a, const Rare& b) {
    return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
  }

 private:
  std::unique_ptr<T> value_;
};

// An optional string held behind one pointer.
class RareString : public Rare<std::string> {
 public:
  using Rare::Rare;
  RareString(std::nullopt_t) {}

  std::string value_or(std::string_view fallback) const { return has_value() ? **this : std::string(fallback); }

  friend bool operator==(const RareString& a, const RareString& b) {
    return static_cast<const Rare&>(a) == static_cast<const Rare&>(b);
  }
  friend bool operator==(const RareString& a, std::string_view b) { return a.has_value() && *a == b; }
  friend std::ostream& operator<<(std::ostream& out, const RareString& s) {
    return s ? out << *s : out << "(none)";
  }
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

// An optional record index in four bytes; the largest index stands for "none" (no document holds
// 2^32 records).
class OptionalIndex {
 public:
  OptionalIndex() = default;
  OptionalIndex(std::nullopt_t) {}
  OptionalIndex(std::uint32_t value) : value_(value) {}
  OptionalIndex(const std::optional<std::uint32_t>& value) : value_(value ? *value : kAbsent) {}

  bool has_value() const { return value_ != kAbsent; }
  explicit operator bool() const { return has_value(); }
  std::uint32_t operator*() const { return value_; }
  std::uint32_t value_or(std::uint32_t fallback) const { return has_value() ? value_ : fallback; }
  std::optional<std::uint32_t> optional() const {
    return has_value() ? std::optional<std::uint32_t>(value_) : std::nullopt;
  }

  friend bool operator==(OptionalIndex a, OptionalIndex b) { return a.value_ == b.value_; }
  friend bool operator==(OptionalIndex a, std::nullopt_t) { return !a.has_value(); }
  // Like an optional: equal to an index only when it holds that index.
  template <typename I>
    requires std::is_integral_v<I>
  friend bool operator==(OptionalIndex a, I b) {
    return a.has_value() && b >= 0 && static_cast<std::uint64_t>(b) == a.value_;
  }
  friend std::ostream& operator<<(std::ostream& out, OptionalIndex i) {
    return i ? out << *i : out << "(none)";
  }

 private:
  static constexpr std::uint32_t kAbsent = 0xffffffffu;
  std::uint32_t value_ = kAbsent;
};

// Consecutive record indices [first, first + size), as a list of indices.
class IndexRange {
 public:
  class iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::uint32_t;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::uint32_t;
    iterator() = default;
    explicit iterator(std::uint32_t at) : at_(at) {}
    std::uint32_t operator*() const { return at_; }
    std::uint32_t operator[](difference_type n) const { return static_cast<std::uint32_t>(at_ + n); }
    iterator& operator++() { ++at_; return *this; }
    iterator operator++(int) { iterator was = *this; ++at_; return was; }
    iterator& operator--() { --at_; return *this; }
    iterator operator--(int) { iterator was = *this; --at_; return was; }
    iterator& operator+=(difference_type n) { at_ = static_cast<std::uint32_t>(at_ + n); return *this; }
    iterator& operator-=(difference_type n) { at_ = static_cast<std::uint32_t>(at_ - n); return *this; }
    friend iterator operator+(iterator i, difference_type n) { return i += n; }
    friend iterator operator+(difference_type n, iterator i) { return i += n; }
    friend iterator operator-(iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(iterator a, iterator b) {
      return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
    }
    friend auto operator<=>(iterator a, iterator b) = default;

   private:
    std::uint32_t at_ = 0;
  };
  using value_type = std::uint32_t;
  using const_iterator = iterator;

  IndexRange() = default;
  IndexRange(std::uint32_t first, std::uint32_t size) : first_(first), size_(size) {}

  iterator begin() const { return iterator(first_); }
  iterator end() const { return iterator(first_ + size_); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint32_t front() const { return first_; }
  std::uint32_t back() const { return first_ + size_ - 1; }
  std::uint32_t operator[](std::size_t i) const { return static_cast<std::uint32_t>(first_ + i); }

  // Empty ranges are equal wherever they start.
  friend bool operator==(IndexRange a, IndexRange b) {
    return a.size_ == b.size_ && (a.size_ == 0 || a.first_ == b.first_);
  }

 private:
  std::uint32_t first_ = 0;
  std::uint32_t size_ = 0;
};

// One block. Headings, paragraphs and table cells hold sentences and no child blocks, code blocks
// hold neither, and the other kinds may hold child blocks: the three lists share one place in the
// record, which matters because nearly every block of a large document is a paragraph, list item
// or table cell. A list the record does not hold reads as empty.
struct Block {
  BlockKind kind = BlockKind::paragraph;
  OptionalFlag ordered;
  OptionalFlag checked;

 private:
  enum class Holds : std::uint8_t { children, sentences, code_language };
  Holds holds_ = Holds::children;

 public:
  Span span;
  std::uint32_t section = 0;
  OptionalIndex parent;
  // Inside a blockquote or footnote definition: derived from the parents when the block is added,
  // so that asking costs nothing however deep the block is nested (no text form writes it).
  bool quoted = false;

  Block() { new (&children_) IndexList(); }
  Block(const Block& other)
      : kind(other.kind), ordered(other.ordered), checked(other.checked), holds_(other.holds_),
        span(other.span), section(other.section), parent(other.parent), quoted(other.quoted) {
    switch (holds_) {
      case Holds::children: new (&children_) IndexList(other.children_); break;
      case Holds::sentences: new (&sentences_) IndexRange(other.sentences_); break;
      case Holds::code_language: new (&code_language_) RareString(other.code_language_); break;
    }
  }
  Block(Block&& other) noexcept
      : kind(other.kind), ordered(other.ordered), checked(other.checked), holds_(other.holds_),
        span(other.span), section(other.section), parent(other.parent), quoted(other.quoted) {
    switch (holds_) {
      case Holds::children: new (&children_) IndexList(std::move(other.children_)); break;
      case Holds::sentences: new (&sentences_) IndexRange(other.sentences_); break;
      case Holds::code_language: new (&code_language_) RareString(std::move(other.code_language_)); break;
    }
  }
  Block& operator=(const Block& other) {
    if (this != &other) *this = Block(other);
    return *this;
  }
  Block& operator=(Block&& other) noexcept {
    if (this != &other) {
      destroy();
      new (this) Block(std::move(other));
    }
    return *this;
  }
  ~Block() { destroy(); }

  const IndexList& children() const { return holds_ == Holds::children ? children_ : empty_children(); }
  IndexRange sentences() const { return holds_ == Holds::sentences ? sentences_ : IndexRange(); }
  const RareString& code_language() const {
    return holds_ == Holds::code_language ? code_language_ : empty_code_language();
  }

  // The child list to fill; a block holding sentences or a code language holds them no more.
  IndexList& children_list() {
    if (holds_ != Holds::children) {
      reset();
      new (&children_) IndexList();
      holds_ = Holds::children;
    }
    return children_;
  }
  void set_sentences(IndexRange sentences) {
    reset();
    new (&sentences_) IndexRange(sentences);
    holds_ = Holds::sentences;
  }
  void set_code_language(RareString language) {
    reset();
    new (&code_language_) RareString(std::move(language));
    holds_ = Holds::code_language;
  }
  // Lets go of the sentence indices (once the sentences themselves are gone).
  void drop_sentences() {
    if (holds_ == Holds::sentences) sentences_ = IndexRange();
  }

  friend bool operator==(const Block& a, const Block& b) {
    return a.kind == b.kind && a.ordered == b.ordered && a.checked == b.checked && a.span == b.span &&
           a.section == b.section && a.parent == b.parent && a.quoted == b.quoted && a.children() == b.children() &&
           a.sentences() == b.sentences() && a.code_language() == b.code_language();
  }

 private:
  static const IndexList& empty_children() {
    static const IndexList empty{};
    return empty;
  }
  static const RareString& empty_code_language() {
    static const RareString empty{};
    return empty;
  }
  void destroy() {
    switch (holds_) {
      case Holds::children: children_.~IndexList(); break;
      case Holds::sentences: sentences_.~IndexRange(); break;
      case Holds::code_language: code_language_.~RareString(); break;
    }
  }
  // Leaves the record holding an empty child list.
  void reset() {
    destroy();
    holds_ = Holds::children;
    new (&children_) IndexList();
  }

  union {
    IndexList children_;
    IndexRange sentences_;
    RareString code_language_;
  };
};
static_assert(sizeof(void*) != 8 || sizeof(Block) <= 40, "a large document holds millions of blocks");

// Whether a block added under `parent` is quoted: its parent is a blockquote or footnote
// definition, or is quoted itself.
inline bool quoted_under(const Block& parent) {
  return parent.quoted || parent.kind == BlockKind::blockquote || parent.kind == BlockKind::footnote_definition;
}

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
  Rare<Frontmatter> frontmatter;  // most documents have none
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

// Encoding and decoding of the Document's binary form. The encoder runs twice over the document,
// once counting bytes and once writing them, so the payload is allocated once at its exact size.
#include "cache/codec.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

#include "support/utf8.hpp"

namespace tovik::cache {

namespace {

using md::Block;
using md::BlockKind;
using md::Document;
using md::Fragment;
using md::FragmentKind;
using md::Frontmatter;
using md::FrontmatterError;
using md::HtmlComment;
using md::Identifier;
using md::Language;
using md::RawLink;
using md::Section;
using md::Sentence;
using md::SourceSegment;
using md::Span;

// Number of values of each enumeration, in the order the binary form numbers them.
constexpr std::uint64_t kLanguages = 3;
// The decoder's enumeration() refuses any value at or above these counts, so each must equal the
// number of values its md enumeration has; a higher value written by the encoder would make the
// payload undecodable.
constexpr std::uint64_t kBlockKinds = 14;
constexpr std::uint64_t kFragmentKinds = 4;

// ---- Encoding ----

struct Counter {
  // The total the writing pass will produce; encode_document sizes the payload from it, so the
  // counting and writing passes must issue exactly the same puts.
  std::size_t size = 0;
  void put(std::uint8_t) { ++size; }
  void put(std::string_view bytes) { size += bytes.size(); }
};

// Writes through a raw pointer with no bounds check, relying on a buffer of exactly the size the
// Counter pass measured over the same document.
struct Writer {
  char* at;
  void put(std::uint8_t byte) { *at++ = static_cast<char>(byte); }
  void put(std::string_view bytes) {
    // An empty view's data pointer may be null, and memcpy with a null pointer is undefined even
    // for zero bytes.
    if (bytes.empty()) return;
    std::memcpy(at, bytes.data(), bytes.size());
    at += bytes.size();
  }
};

// Gathers the bytes into a buffer of fixed size and hands each full buffer on; once the receiver
// refuses a piece, the rest is dropped.
struct PieceWriter {
  static constexpr std::size_t kPiece = 64 * 1024;
  // Held by reference, so a PieceWriter must not outlive the function passed to
  // encode_document_in_pieces.
  const std::function<bool(std::string_view)>& append;
  std::string buffer = std::string(kPiece, '\0');
  std::size_t used = 0;
  bool ok = true;

  // Once append has returned false, ok stays false and later pieces are dropped, but used is still
  // reset so put keeps finding room.
  void flush() {
    if (ok && used > 0) ok = append(std::string_view(buffer.data(), used));
    used = 0;
  }
  void put(std::uint8_t byte) {
    // A full buffer is handed on only when one more byte arrives, so the caller must flush at the
    // end to send the last, possibly partial, piece.
    if (used == kPiece) flush();
    buffer[used++] = static_cast<char>(byte);
  }
  void put(std::string_view bytes) {
    while (!bytes.empty()) {
      if (used == kPiece) flush();
      // With used at 65 000 and 2 000 bytes to put, 536 bytes fill the buffer; the next turn
      // flushes it and copies the remaining 1 464.
      std::size_t n = std::min(bytes.size(), kPiece - used);
      std::memcpy(buffer.data() + used, bytes.data(), n);
      used += n;
      bytes.remove_prefix(n);
    }
  }
};

// One walk over the document shared by the counting, writing and piece sinks, so the measured size
// and the written bytes come from the same sequence of puts.
template <typename Sink>
class Encoder {
 public:
  explicit Encoder(Sink& sink) : sink_(sink) {}

  // False when a string is not valid UTF-8 (checked while counting only).
  bool utf8_ok() const { return utf8_ok_; }

  // The field order here is the binary form itself (there are no tags), and Decoder::document
  // reads the fields in exactly this order.
  void document(const Document& doc) {
    string(doc.source);
    // A presence byte, 1 followed by the frontmatter's fields or a lone 0.
    if (const Frontmatter* f = doc.frontmatter.get()) {
      sink_.put(1);
      frontmatter(*f);
    } else {
      sink_.put(0);
    }
    list(doc.sections, [&](const Section& s) { section(s); });
    list(doc.blocks, [&](const Block& b) { block(b); });
    list(doc.sentences, [&](const Sentence& s) { sentence(s); });
    list(doc.links, [&](const RawLink& l) { link(l); });
    list(doc.comments, [&](const HtmlComment& c) {
      span(c.span);
      string(c.content);
    });
    list(doc.identifiers, [&](const Identifier& id) {
      string(id.text);
      span(id.span);
      uint(id.block);
      uint(id.section);
    });
    uint(static_cast<std::uint64_t>(doc.language));
  }

 private:
  void uint(std::uint64_t value) {
    // For example 300 is above 250, so it goes out as 251 followed by 0x2C and 0x01,
    // little-endian.
    put_varint(value, [this](std::uint8_t byte) { sink_.put(byte); });
  }

  void boolean(bool value) { sink_.put(value ? 1 : 0); }

  void string(std::string_view text) {
    // Only the counting pass checks, since the writing pass visits the same strings;
    // encode_document refuses to write when any failed.
    if constexpr (std::is_same_v<Sink, Counter>) {
      if (!utf8::is_valid(text)) utf8_ok_ = false;
    }
    // The length prefix counts bytes, not characters.
    uint(text.size());
    sink_.put(text);
  }

  void span(const Span& s) {
    uint(s.start);
    uint(s.end);
  }

  // A marker byte, 0 for absent or 1 followed by the value; the decoder refuses any other marker.
  template <typename T, typename F>
  void optional(const std::optional<T>& value, F&& write) {
    if (!value) {
      sink_.put(0);
      return;
    }
    sink_.put(1);
    write(*value);
  }
  void optional(const std::optional<std::string>& value) {
    optional(value, [&](const std::string& s) { string(s); });
  }
  void optional(const md::RareString& value) {
    if (!value) {
      sink_.put(0);
      return;
    }
    sink_.put(1);
    string(*value);
  }
  void optional(const std::optional<bool>& value) {
    optional(value, [&](bool b) { boolean(b); });
  }
  void optional(md::OptionalFlag value) { optional(value.optional()); }
  void optional(const std::optional<std::uint32_t>& value) {
    optional(value, [&](std::uint32_t v) { uint(v); });
  }

  template <typename List, typename F>
  void list(const List& items, F&& write) {
    uint(items.size());
    for (const auto& item : items) write(item);
  }
  template <typename List>
  void indices(const List& items) {
    list(items, [&](std::uint32_t v) { uint(v); });
  }

  void frontmatter(const Frontmatter& f) {
    span(f.span);
    string(f.raw);
    optional(f.kind);
    optional(f.lang);
    optional(f.canonical);
    list(f.errors, [&](const FrontmatterError& e) {
      string(e.message);
      span(e.span);
    });
  }

  void section(const Section& s) {
    optional(s.parent);
    indices(s.children);
    // The depth is one raw byte, not a varint, matching the decoder's byte() read.
    sink_.put(s.depth);
    optional(s.heading);
    optional(s.heading_span, [&](const Span& hs) { span(hs); });
    span(s.span);
    indices(s.blocks);
  }

  void block(const Block& b) {
    uint(static_cast<std::uint64_t>(b.kind));
    span(b.span);
    uint(b.section);
    optional(b.parent.optional());
    // All three lists are written even when empty (a count of 0, one byte each); the decoder
    // refuses a block where more than one is non-empty.
    indices(b.children());
    indices(b.sentences());
    optional(b.ordered);
    optional(b.checked);
    optional(b.code_language());
  }

  void sentence(const Sentence& s) {
    span(s.span);
    uint(s.block);
    uint(static_cast<std::uint64_t>(s.language));
    list(s.fragments, [&](const Fragment& f) {
      uint(static_cast<std::uint64_t>(f.kind));
      // Written from the fragment's view whether it owns its text or views the source, so both
      // kinds encode the same way.
      string(f.text.view());
      span(f.span);
      list(f.mapping, [&](const SourceSegment& seg) {
        span(seg.text);
        span(seg.source);
        boolean(seg.exact);
      });
    });
  }

  void link(const RawLink& l) {
    span(l.span);
    string(l.destination);
    span(l.destination_span);
    optional(l.title);
    optional(l.reference);
    boolean(l.image);
  }

  Sink& sink_;
  // Set to false only by string() in the Counter instantiation.
  bool utf8_ok_ = true;
};

// ---- Decoding ----

// The fewest bytes one element of each list can take; a count is rejected when even elements of
// this size would not fit in the bytes left, which bounds every allocation by the payload size.
constexpr std::size_t kMinIndex = 1;
constexpr std::size_t kMinFrontmatterError = 3;  // empty message, span
// parent, children, depth, heading and heading-span markers take one byte each, the span two, the
// blocks count one: 8; with 100 bytes left at most 12 sections are accepted.
constexpr std::size_t kMinSection = 8;     // parent, children, depth, heading, heading span, span, blocks
constexpr std::size_t kMinBlock = 10;      // kind, span, section, parent, 2 lists, 3 optionals
constexpr std::size_t kMinSentence = 5;    // span, block, language, fragments
constexpr std::size_t kMinFragment = 5;    // kind, text, span, mapping
constexpr std::size_t kMinSegment = 5;     // two spans, exact
constexpr std::size_t kMinLink = 8;        // span, destination, span, title, reference, image
constexpr std::size_t kMinComment = 3;     // span, content
constexpr std::size_t kMinIdentifier = 5;  // text, span, block, section

// Reads the payload left to right from pos_; every reader returns false on the first problem, and
// error() keeps the message of that first one.
class Decoder {
 public:
  Decoder(std::string_view in, std::optional<std::string_view> expected_source)
      : in_(in), expected_source_(expected_source) {}

  const std::string& error() const { return error_; }

  bool document(Document& doc) {
    std::optional<Frontmatter> front;
    // The frontmatter is read into a local optional and moved into the document only when present.
    if (!(source(doc.source) && optional(front, [&](Frontmatter& f) { return frontmatter(f); }))) return false;
    if (front) doc.frontmatter = std::move(*front);
    return list(doc.sections, kMinSection, [&](Section& s) { return section(s); }) &&
           list(doc.blocks, kMinBlock,
                [&](Block& b) {
                  // The blocks before this one are read (a parent comes first; others are refused later).
                  if (!block(b)) return false;
                  // The current block was already appended, so the size is its index plus one; at
                  // index 3 a parent of 2 passes (3 < 4) while a parent of 3 or more leaves quoted
                  // unset. The parent can't be the largest index, since block() refuses that, so
                  // the addition can't overflow.
                  if (b.parent && *b.parent + 1 < doc.blocks.size()) b.quoted = md::quoted_under(doc.blocks[*b.parent]);
                  return true;
                }) &&
           list(doc.sentences, kMinSentence, [&](Sentence& s) { return sentence(s, doc.source); }) &&
           list(doc.links, kMinLink, [&](RawLink& l) { return link(l); }) &&
           list(doc.comments, kMinComment,
                [&](HtmlComment& c) { return span(c.span) && string(c.content); }) &&
           list(doc.identifiers, kMinIdentifier,
                [&](Identifier& id) {
                  return string(id.text) && span(id.span) && index(id.block) && index(id.section);
                }) &&
           enumeration(doc.language, kLanguages) && at_end();
  }

 private:
  std::size_t remaining() const { return in_.size() - pos_; }

  // Keeps the first message only and always returns false, so callers can write return fail(...)
  // inside their chains of &&.
  bool fail(const char* what) {
    if (error_.empty()) error_ = std::string(what) + " at byte " + std::to_string(pos_);
    return false;
  }

  bool at_end() { return remaining() == 0 || fail("bytes left over"); }

  bool byte(std::uint8_t& out) {
    if (remaining() < 1) return fail("truncated");
    out = static_cast<std::uint8_t>(in_[pos_++]);
    return true;
  }

  bool uint(std::uint64_t& out) {
    // Nearly every value is a single byte.
    if (pos_ < in_.size() && static_cast<std::uint8_t>(in_[pos_]) <= 250) {
      out = static_cast<std::uint8_t>(in_[pos_++]);
      return true;
    }
    std::string_view rest = in_.substr(pos_);
    // take_varint leaves rest untouched on failure, so pos_ stays at the marker; its messages are
    // string literals, so data() is NUL-terminated.
    if (auto why = take_varint(rest, out)) return fail(why->data());
    pos_ = in_.size() - rest.size();
    return true;
  }

  bool index(std::uint32_t& out) {
    std::uint64_t value = 0;
    if (!uint(value)) return false;
    // For example 4 294 967 296 arrives as a valid 64-bit varint but is refused here.
    if (value > std::numeric_limits<std::uint32_t>::max()) return fail("index wider than 32 bits");
    out = static_cast<std::uint32_t>(value);
    return true;
  }

  template <typename E>
  bool enumeration(E& out, std::uint64_t count) {
    std::uint64_t value = 0;
    if (!uint(value)) return false;
    // With kLanguages at 3, the values 0, 1 and 2 are accepted and 3 fails.
    if (value >= count) return fail("unknown enumeration value");
    out = static_cast<E>(value);
    return true;
  }

  bool boolean(bool& out) {
    std::uint8_t b = 0;
    if (!byte(b)) return false;
    if (b > 1) return fail("boolean other than 0 or 1");
    out = b == 1;
    return true;
  }

  bool string(std::string& out) {
    std::uint64_t length = 0;
    if (!uint(length)) return false;
    // Checked before any copy, so a huge declared length fails without allocating.
    if (length > remaining()) return fail("string longer than the remaining bytes");
    std::string_view bytes = in_.substr(pos_, static_cast<std::size_t>(length));
    if (!utf8::is_valid(bytes)) return fail("string not valid UTF-8");
    out.assign(bytes);
    pos_ += bytes.size();
    return true;
  }

  // The source; with an expected text, anything else fails at once, and the text's own UTF-8
  // check stands for the bytes'.
  bool source(std::string& out) {
    // With an expected source the bytes are read unchecked; once they equal that text, whose UTF-8
    // the caller guarantees, they need no check of their own.
    if (!expected_source_) return string(out);
    std::string_view bytes;
    if (!string_bytes(bytes, false)) return false;
    if (bytes != *expected_source_) return fail("source differs from the expected text");
    out.assign(bytes);
    return true;
  }

  // Offsets are written as 64-bit values but no source they can point into is that large.
  bool offset(std::uint32_t& out) {
    std::uint64_t value = 0;
    if (!uint(value)) return false;
    // Bounded by md::kMaxSourceSize before narrowing to 32 bits.
    if (value > md::kMaxSourceSize) return fail("offset wider than 32 bits");
    out = static_cast<std::uint32_t>(value);
    return true;
  }

  bool span(Span& s) { return offset(s.start) && offset(s.end); }

  template <typename T, typename F>
  bool optional(std::optional<T>& out, F&& read) {
    std::uint8_t marker = 0;
    if (!byte(marker)) return false;
    if (marker == 0) return true;
    if (marker != 1) return fail("optional marker other than 0 or 1");
    // The value is constructed in place before it is read; on a failed read the whole decode
    // fails, so the half-read value never matters.
    return read(out.emplace());
  }
  bool optional(std::optional<std::string>& out) {
    return optional(out, [&](std::string& s) { return string(s); });
  }
  bool optional(std::optional<bool>& out) {
    return optional(out, [&](bool& b) { return boolean(b); });
  }
  bool flag(md::OptionalFlag& out) {
    std::optional<bool> value;
    if (!optional(value)) return false;
    out = value;
    return true;
  }
  bool rare_string(md::RareString& out) {
    std::optional<std::string> value;
    if (!optional(value)) return false;
    // An absent value leaves out as it was.
    if (value) out = std::move(*value);
    return true;
  }
  bool optional(std::optional<std::uint32_t>& out) {
    return optional(out, [&](std::uint32_t& v) { return index(v); });
  }

  template <typename List, typename F>
  bool list(List& out, std::size_t min_element, F&& read) {
    std::uint64_t count = 0;
    if (!uint(count)) return false;
    // Bounds reserve by the payload: with 40 bytes left and kMinBlock of 10, a count of 5 blocks
    // is refused before any allocation.
    if (count > remaining() / min_element) return fail("count larger than the remaining bytes allow");
    out.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
      // Each element is appended and then read in place, so earlier elements are already in out
      // while a later one is read, which the block reader relies on.
      if (!read(out.emplace_back())) return false;
    }
    return true;
  }
  bool indices(md::IndexList& out) {
    return list(out, kMinIndex, [&](std::uint32_t& v) { return index(v); });
  }

  bool frontmatter(Frontmatter& f) {
    return span(f.span) && string(f.raw) && optional(f.kind) && optional(f.lang) && optional(f.canonical) &&
           list(f.errors, kMinFrontmatterError,
                [&](FrontmatterError& e) { return string(e.message) && span(e.span); });
  }

  bool section(Section& s) {
    return optional(s.parent) && indices(s.children) && byte(s.depth) && optional(s.heading) &&
           optional(s.heading_span, [&](Span& hs) { return span(hs); }) && span(s.span) && indices(s.blocks);
  }

  // A block holds child blocks, sentences or a code language, at most one of them, and its
  // sentences follow each other.
  bool block(Block& b) {
    // Read into locals so that every check below runs before anything but the plain fields reaches
    // b.
    std::optional<std::uint32_t> parent;
    md::IndexList children;
    md::IndexList sentences;
    md::RareString code_language;
    if (!(enumeration(b.kind, kBlockKinds) && span(b.span) && index(b.section) && optional(parent) &&
          indices(children) && indices(sentences) && flag(b.ordered) && flag(b.checked) &&
          rare_string(code_language)))
      return false;
    // The largest index stands for "none" in a parent and would end a range past the last one.
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    if (parent == kNone || (!sentences.empty() && sentences.back() == kNone))
      return fail("block index out of range");
    b.parent = parent;
    // Counts the non-empty parts; more than one is refused.
    if (int(!children.empty()) + int(!sentences.empty()) + int(code_language.has_value()) > 1)
      return fail("block holds more than one of children, sentences and code language");
    if (!sentences.empty()) {
      // Sentences 7, 8, 9 pass; 7, 9 fail at i = 1 because 9 is not 8.
      for (std::size_t i = 1; i < sentences.size(); ++i) {
        if (sentences[i] != sentences[0] + i) return fail("block sentences do not follow each other");
      }
      // Stored as a start and a count, so only the first index and the length are kept.
      b.set_sentences(md::IndexRange(sentences[0], static_cast<std::uint32_t>(sentences.size())));
    } else if (code_language) {
      b.set_code_language(std::move(code_language));
    } else if (!children.empty()) {
      b.children_list() = std::move(children);
    }
    return true;
  }

  bool segment(SourceSegment& seg) { return span(seg.text) && span(seg.source) && boolean(seg.exact); }

  // The bytes of a string, checked as UTF-8 only when `check` (callers that compare them with
  // text already known to be UTF-8 check the boundaries instead).
  bool string_bytes(std::string_view& out, bool check) {
    std::uint64_t length = 0;
    if (!uint(length)) return false;
    if (length > remaining()) return fail("string longer than the remaining bytes");
    out = in_.substr(pos_, static_cast<std::size_t>(length));
    if (check && !utf8::is_valid(out)) return fail("string not valid UTF-8");
    pos_ += out.size();
    return true;
  }

  // A fragment text that is its source slice byte for byte views the document's source, as the
  // parser's fragments do.
  bool fragment(Fragment& f, std::string_view source) {
    // The text is read unchecked here because the shared-source path below compares it with source
    // text already valid; every other path validates it further down.
    std::string_view text;
    if (!enumeration(f.kind, kFragmentKinds) || !string_bytes(text, false) || !span(f.span) ||
        !list(f.mapping, kMinSegment, [&](SourceSegment& seg) { return segment(seg); }))
      return false;
    if (f.mapping.size() == 1) {
      const SourceSegment& seg = f.mapping.front();
      // The order of these checks matters: start <= end and end <= size come before substr, which
      // would throw or wrap otherwise. With source "Hello world" and one exact segment [6, 11] for
      // text "world", the fragment views the source at 6 for 5 bytes.
      if (seg.exact && seg.text.start == 0 && seg.text.end == text.size() &&
          seg.source.start <= seg.source.end && seg.source.end <= source.size() &&
          source.substr(seg.source.start, seg.source.end - seg.source.start) == text &&
          utf8::is_boundary(source, seg.source.start) && utf8::is_boundary(source, seg.source.end)) {
        // Boundaries on both ends of a slice of valid UTF-8 make the slice valid too, so it is not
        // checked again.
        f.text = md::FragmentText::view_of(source.substr(seg.source.start, text.size()));
        return true;
      }
    }
    if (!utf8::is_valid(text)) return fail("string not valid UTF-8");
    f.text = text;
    return true;
  }

  bool sentence(Sentence& s, std::string_view source) {
    return span(s.span) && index(s.block) && enumeration(s.language, kLanguages) &&
           list(s.fragments, kMinFragment, [&](Fragment& f) { return fragment(f, source); });
  }

  bool link(RawLink& l) {
    return span(l.span) && string(l.destination) && span(l.destination_span) && rare_string(l.title) &&
           rare_string(l.reference) && boolean(l.image);
  }

  // A view of the payload, not owned; the payload must outlive the decoder.
  std::string_view in_;
  std::optional<std::string_view> expected_source_;
  std::size_t pos_ = 0;
  std::string error_;
};

}  // namespace

// Every failure returns before remove_prefix, so in is changed only on success.
std::optional<std::string_view> take_varint(std::string_view& in, std::uint64_t& out) {
  if (in.empty()) return "truncated integer";
  const auto first = static_cast<std::uint8_t>(in[0]);
  if (first <= 250) {
    out = first;
    in.remove_prefix(1);
    return std::nullopt;
  }
  std::size_t width = 0;
  std::uint64_t below = 0;  // each longer form must be needed: smaller values have a shorter one
  switch (first) {
    case kVarint16:
      width = 2, below = 251;
      break;
    case kVarint32:
      width = 4, below = 0x10000;
      break;
    case kVarint64:
      width = 8, below = 0x100000000;
      break;
    case 254:
      return "128-bit integer";
    default:
      return "reserved integer marker";
  }
  // The marker plus its width: 3 bytes for 251, 5 for 252, 9 for 253.
  if (in.size() < 1 + width) return "truncated integer";
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= std::uint64_t{static_cast<std::uint8_t>(in[1 + i])} << (8 * i);
  // For example 252 followed by 0x10 0x00 0x00 0x00 holds 16, below 0x10000, and fails; 252
  // followed by 0x00 0x00 0x01 0x00 holds 65 536 and is accepted.
  if (value < below) return "integer not in its shortest form";
  out = value;
  in.remove_prefix(1 + width);
  return std::nullopt;
}

Result<std::string> encode_document(const md::Document& doc) {
  Counter counter;
  Encoder<Counter> measure(counter);
  measure.document(doc);
  if (!measure.utf8_ok()) return Error{"a string of the document is not valid UTF-8"};
  // The Writer below fills exactly counter.size bytes, since both passes walk the same document.
  std::string payload(counter.size, '\0');
  Writer writer{payload.data()};
  Encoder<Writer>(writer).document(doc);
  return payload;
}

bool encode_document_in_pieces(const md::Document& doc, const std::function<bool(std::string_view)>& append) {
  Counter counter;
  Encoder<Counter> measure(counter);
  measure.document(doc);
  // The full counting pass runs first so that a UTF-8 failure is found before any piece reaches
  // append.
  if (!measure.utf8_ok()) return false;
  PieceWriter writer{append};
  Encoder<PieceWriter>(writer).document(doc);
  // Sends the last partial piece, which put alone never hands on.
  writer.flush();
  return writer.ok;
}

Result<md::Document> decode_document(std::string_view payload,
                                     std::optional<std::string_view> expected_source) {
  md::Document doc;
  Decoder decoder(payload, expected_source);
  if (!decoder.document(doc)) return Error{decoder.error()};
  return doc;
}

}  // namespace tovik::cache

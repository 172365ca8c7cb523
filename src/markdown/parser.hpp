// The Markdown parser: CommonMark 0.31.2 plus the GitHub extensions (tables, task list items,
// strikethrough, autolink literals, footnotes) and YAML frontmatter, producing an mdast-shaped tree
// whose every node carries byte offsets into the source.
//
//   tovik::markdown::Tree tree = tovik::markdown::parse(text);
//   for (NodeId child : tree.children(kRoot)) {
//     const Node& node = tree.nodes[child];             // type, offsets, links, value, small fields
//     const NodeDetails& more = tree.details_of(child);  // url, title, alt, label, lang, start, ...
//   }
//
// Nodes live in one list (NodeList: chunks, indexed like a vector) in document order (pre-order: a parent
// comes before its children, siblings in source order) and refer to each other by index. Node offsets are
// half-open byte ranges into the text given to parse(), a leading byte-order mark counted. Decoded values
// (character references and backslash escapes resolved) are string views into the tree's own storage or into
// its copy of the source, so they live as long as the Tree; the text given to parse() need not be kept. A
// Tree can be moved, not copied.
//
// Spans follow the mdast convention of the widely used JavaScript parser the tests compare with: the
// root starts after a byte-order mark and ends at the end of the text; a block ends at the end of its
// last line (trailing spaces included, the line ending not), fenced code and raw HTML left open at the
// end of the text reach the end; a list item ends with its last content; a text node runs across soft
// line breaks (its value drops the whitespace around them). A link that the second autolink-literal
// pass finds in decoded text that differs from its source (say `foo\+@example.com`) gets the span of the
// whole text it came from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tovik::markdown {

enum class NodeType : std::uint8_t {
  Root,
  // Blocks.
  Paragraph,
  Heading,  // depth; ATX or setext
  ThematicBreak,
  Blockquote,
  List,                // ordered, start, spread
  ListItem,            // spread, checked
  Code,                // lang, meta, value; fenced or indented
  Html,                // value: the raw HTML (one node per HTML block, per inline tag or comment)
  Definition,          // label, url, title
  FootnoteDefinition,  // label
  Table,               // align
  TableRow,
  TableCell,
  Yaml,  // value: the frontmatter text between the fences
  // Inlines.
  Text,  // value
  Emphasis,
  Strong,
  Delete,
  InlineCode,  // value
  Break,
  Link,               // url, title
  Image,              // url, title, alt
  LinkReference,      // label, reference_type
  ImageReference,     // label, reference_type, alt
  FootnoteReference,  // label
};

// The mdast name of a node type ("paragraph", "thematicBreak", ...).
std::string_view type_name(NodeType type);

enum class ReferenceType : std::uint8_t { None, Shortcut, Collapsed, Full };
enum class Align : std::uint8_t { None, Left, Right, Center };

using NodeId = std::uint32_t;
inline constexpr NodeId kNoNode = 0xffffffffu;
inline constexpr NodeId kRoot = 0;

// An optional string view in the room of a view: absent is a null data pointer (a present empty value
// points at an empty string). Reads like std::optional<std::string_view> and converts to it.
class OptionalView {
 public:
  constexpr OptionalView() = default;
  constexpr OptionalView(std::nullopt_t) {}
  constexpr OptionalView(std::string_view value)
      : view_(value.data() != nullptr ? value : std::string_view("")) {}
  constexpr OptionalView(const std::optional<std::string_view>& value)
      : OptionalView(value ? OptionalView(*value) : OptionalView()) {}

  constexpr bool has_value() const { return view_.data() != nullptr; }
  constexpr explicit operator bool() const { return has_value(); }
  constexpr const std::string_view& operator*() const { return view_; }
  constexpr const std::string_view* operator->() const { return &view_; }
  constexpr std::string_view value_or(std::string_view fallback) const {
    return has_value() ? view_ : fallback;
  }
  operator std::optional<std::string_view>() const {
    return has_value() ? std::optional<std::string_view>(view_) : std::nullopt;
  }

  friend constexpr bool operator==(const OptionalView& a, const OptionalView& b) {
    return a.has_value() == b.has_value() && a.view_ == b.view_;
  }
  friend constexpr bool operator==(const OptionalView& a, std::string_view b) {
    return a.has_value() && a.view_ == b;
  }
  friend constexpr bool operator==(const OptionalView& a, const char* b) {
    return a.has_value() && a.view_ == std::string_view(b);
  }
  friend constexpr bool operator==(const OptionalView& a, std::nullopt_t) { return !a.has_value(); }

 private:
  std::string_view view_;
};

// The fields that only some kinds of node have; a node's `details` indexes Tree::details. A document
// of many links has one apiece, so the optional fields take the room of a plain view.
struct NodeDetails {
  std::string_view url;            // Link, Image, Definition
  OptionalView title;              // Link, Image, Definition
  std::string_view alt;            // Image, ImageReference: plain text of the description
  std::string_view label;          // references and definitions: the label (escapes and references decoded)
  std::string_view identifier;     // references and definitions: normalize_label() of the label as
                                   // written; a reference matches the first definition with it
  OptionalView lang;               // Code: first word of the info string
  OptionalView meta;               // Code: rest of the info string
  std::vector<Align> align;        // Table: one entry per column
  std::uint32_t start_number = 0;  // List: the first item's number when ordered
};

inline constexpr std::uint32_t kNoDetails = 0xffffffffu;

// The details of a tree's nodes: a list grown by doubling holds its old copy while it makes the new
// one, and a document of a link every few bytes has a record for each. The first 1024 are a vector (a
// small document has a few); further ones go in chunks of 1024 mapped from the system, which go back
// to it with the tree instead of staying with the heap. Indexed like a vector.
class DetailsList {
 public:
  DetailsList() = default;
  DetailsList(const DetailsList&) = delete;
  DetailsList& operator=(const DetailsList&) = delete;
  DetailsList(DetailsList&& other) noexcept
      : first_(std::move(other.first_)), chunks_(std::move(other.chunks_)), size_(other.size_) {
    other.first_.clear();
    other.chunks_.clear();
    other.size_ = 0;
  }
  DetailsList& operator=(DetailsList&& other) noexcept {
    if (this != &other) {
      free_all();
      first_ = std::move(other.first_);
      chunks_ = std::move(other.chunks_);
      size_ = other.size_;
      other.first_.clear();
      other.chunks_.clear();
      other.size_ = 0;
    }
    return *this;
  }
  ~DetailsList() { free_all(); }

  NodeDetails& operator[](std::size_t i) {
    return i < kChunk ? first_[i] : chunks_[(i >> kShift) - 1][i & kMask];
  }
  const NodeDetails& operator[](std::size_t i) const {
    return i < kChunk ? first_[i] : chunks_[(i >> kShift) - 1][i & kMask];
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Adds an empty record.
  NodeDetails& emplace_back();

 private:
  static constexpr std::size_t kShift = 10;
  static constexpr std::size_t kChunk = std::size_t{1} << kShift;
  static constexpr std::size_t kMask = kChunk - 1;
  void free_all();
  std::vector<NodeDetails> first_;
  std::vector<NodeDetails*> chunks_;
  std::size_t size_ = 0;
};

// A node's decoded value: a view in twelve bytes with no alignment of its own, so that it packs
// into the node after the four-byte fields.
class NodeValue {
 public:
  NodeValue() = default;
  NodeValue(std::string_view text) : data_(text.data()), size_(static_cast<std::uint32_t>(text.size())) {}

  std::string_view view() const { return {data_, size_}; }
  operator std::string_view() const { return view(); }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  friend bool operator==(const NodeValue& a, std::string_view b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& out, const NodeValue& value) { return out << value.view(); }

 private:
  const char* data_ = nullptr;
  std::uint32_t size_ = 0;
} __attribute__((packed));

// A task item's state: absent, unchecked or checked, in one byte.
class TaskState {
 public:
  TaskState() = default;
  TaskState(bool checked) : state_(checked ? 2 : 1) {}

  bool has_value() const { return state_ != 0; }
  bool operator*() const { return state_ == 2; }
  operator std::optional<bool>() const { return has_value() ? std::optional<bool>(state_ == 2) : std::nullopt; }

  friend bool operator==(TaskState a, bool b) { return a.has_value() && *a == b; }
  friend std::ostream& operator<<(std::ostream& out, TaskState state) {
    return state.has_value() ? out << (*state ? "true" : "false") : out << "(none)";
  }

 private:
  std::uint8_t state_ = 0;
};

// A node: kept small, since a document has many (most are text). Kind-specific fields beyond these are
// in Tree::details (see Tree::details_of).
struct Node {
  NodeType type = NodeType::Root;
  ReferenceType reference_type = ReferenceType::None;  // LinkReference, ImageReference
  std::uint8_t depth : 3 = 0;                          // Heading: 1-6
  bool ordered : 1 = false;                            // List
  bool spread : 1 = false;  // List, ListItem: mdast's spread (blank lines between items or children)
  bool loose : 1 = false;   // List: CommonMark's looseness (paragraphs rendered with <p>)
  TaskState checked;        // ListItem: task list state
  std::uint32_t start = 0;  // first byte of the node in the source
  std::uint32_t end = 0;    // one past its last byte
  NodeId parent = kNoNode;
  NodeId first_child = kNoNode;
  NodeId last_child = kNoNode;
  NodeId next_sibling = kNoNode;
  NodeId prev_sibling = kNoNode;
  std::uint32_t details = kNoDetails;  // index into Tree::details, when the node has such fields
  NodeValue value;                     // Text, Code, Html, InlineCode, Yaml
};
static_assert(sizeof(void*) != 8 || sizeof(Node) <= 48, "a large document holds millions of nodes");
static_assert(std::is_trivially_destructible_v<Node> && std::is_trivially_copyable_v<Node>);

// The nodes of a tree, in fixed-size chunks: adding a node never moves the others (a growing vector
// would copy them all, again and again, and hold the old copy while making the new one), and the
// parser's arena of nodes becomes the tree's without a copy. Indexed like a vector.
//
// The first chunks come from the heap; a large tree's further chunks are cut from slabs mapped from
// the system, each unmapped as soon as its last chunk is released. The memory of the nodes that the
// conversion has walked past then goes back to the system instead of staying with the heap, where the
// document's large lists (mapped blocks of their own) could not reuse it.
class NodeList {
 public:
  NodeList() = default;
  NodeList(const NodeList&) = delete;
  NodeList& operator=(const NodeList&) = delete;
  NodeList(NodeList&& other) noexcept
      : chunks_(std::move(other.chunks_)), slabs_(std::move(other.slabs_)), size_(other.size_) {
    other.chunks_.clear();
    other.slabs_.clear();
    other.size_ = 0;
  }
  NodeList& operator=(NodeList&& other) noexcept {
    if (this != &other) {
      free_all();
      chunks_ = std::move(other.chunks_);
      slabs_ = std::move(other.slabs_);
      size_ = other.size_;
      other.chunks_.clear();
      other.slabs_.clear();
      other.size_ = 0;
    }
    return *this;
  }
  ~NodeList() { free_all(); }

  Node& operator[](NodeId id) { return chunks_[id >> kShift][id & kMask]; }
  const Node& operator[](NodeId id) const { return chunks_[id >> kShift][id & kMask]; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  NodeId push(const Node& node) {
    if ((size_ & kMask) == 0 && (size_ >> kShift) == chunks_.size()) add_chunk();
    NodeId id = static_cast<NodeId>(size_++);
    ::new (static_cast<void*>(&(*this)[id])) Node(node);
    return id;
  }
  // The chunks, for handing back the memory of nodes no longer needed: after release_chunk(c) the
  // nodes of chunk c must not be used.
  std::size_t chunk_count() const { return chunks_.size(); }
  static std::size_t chunk_of(NodeId id) { return id >> kShift; }
  void release_chunk(std::size_t chunk);
  // Keeps the first `size` nodes and gives back the chunks after them.
  void truncate(std::size_t size);

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Node;
    using difference_type = std::ptrdiff_t;
    using pointer = const Node*;
    using reference = const Node&;
    const_iterator() = default;
    const_iterator(const NodeList* list, NodeId id) : list_(list), id_(id) {}
    const Node& operator*() const { return (*list_)[id_]; }
    const Node* operator->() const { return &(*list_)[id_]; }
    const_iterator& operator++() {
      ++id_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++id_;
      return before;
    }
    bool operator==(const const_iterator& other) const { return id_ == other.id_; }

   private:
    const NodeList* list_ = nullptr;
    NodeId id_ = 0;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, static_cast<NodeId>(size_)}; }

  static constexpr std::size_t kShift = 8;  // chunks small enough to come from the heap, not fresh pages
  static constexpr std::size_t kMask = (std::size_t{1} << kShift) - 1;
  static constexpr std::size_t kHeapChunks = 16;     // a small document's nodes all come from the heap
  static constexpr std::size_t kChunksPerSlab = 64;  // 64 chunks of 256 nodes: 896 KiB, whole pages

 private:
  struct Slab {
    void* base = nullptr;
    std::uint32_t live = 0;  // chunks of it not yet released
  };
  void add_chunk();
  void free_all();
  std::vector<Node*> chunks_;  // null once released
  std::vector<Slab> slabs_;
  std::size_t size_ = 0;
};

// Owns the strings that node values point into (decoded text, the copy of the source).
class StringStore {
 public:
  StringStore() = default;
  StringStore(const StringStore&) = delete;
  StringStore& operator=(const StringStore&) = delete;
  StringStore(StringStore&&) = default;
  StringStore& operator=(StringStore&&) = default;

  // Copies `text` and returns a view of the copy that stays valid as long as the store.
  std::string_view save(std::string_view text);

 private:
  std::vector<std::unique_ptr<char[]>> chunks_;
  char* free_ = nullptr;
  std::size_t left_ = 0;
};

struct Tree {
  NodeList nodes;           // nodes[kRoot] is the root; pre-order
  DetailsList details;      // the kind-specific fields of some nodes
  std::string_view source;  // the parsed text (the tree's own copy)
  StringStore strings;

  // The kind-specific fields of a node (all empty when it has none): `tree.details_of(id).url`.
  const NodeDetails& details_of(NodeId id) const {
    static const NodeDetails kEmpty;
    std::uint32_t index = nodes[id].details;
    return index == kNoDetails ? kEmpty : details[index];
  }

  class ChildRange {
   public:
    class iterator {
     public:
      iterator(const NodeList* nodes, NodeId id) : nodes_(nodes), id_(id) {}
      NodeId operator*() const { return id_; }
      iterator& operator++() {
        id_ = (*nodes_)[id_].next_sibling;
        return *this;
      }
      bool operator==(const iterator& other) const { return id_ == other.id_; }
      bool operator!=(const iterator& other) const { return id_ != other.id_; }

     private:
      const NodeList* nodes_;
      NodeId id_;
    };
    ChildRange(const NodeList* nodes, NodeId first) : nodes_(nodes), first_(first) {}
    iterator begin() const { return {nodes_, first_}; }
    iterator end() const { return {nodes_, kNoNode}; }

   private:
    const NodeList* nodes_;
    NodeId first_;
  };

  // The children of `id` in order: `for (NodeId child : tree.children(id))`.
  ChildRange children(NodeId id) const { return {&nodes, nodes[id].first_child}; }
  // The source text a node covers.
  std::string_view text(NodeId id) const {
    return source.substr(nodes[id].start, nodes[id].end - nodes[id].start);
  }
};

// Parses a whole Markdown file. Never fails: every input, valid UTF-8 or not, gives a tree.
Tree parse(std::string_view source);

// The normalised form of a link or footnote label, under which references match definitions:
// whitespace runs collapsed to one space, trimmed, Unicode case folded (lower, upper, lower).
std::string normalize_label(std::string_view label);

}  // namespace tovik::markdown

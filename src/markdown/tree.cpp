// The tree's storage, node names, label normalisation, and the final renumbering of nodes in document order.
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "markdown/parser.hpp"
#include "markdown/tables.hpp"
#include "markdown/text.hpp"
#include "markdown/tree_ops.hpp"

namespace tovik::markdown {

namespace {
// One chunk holds kMask + 1 nodes; a slab maps kChunksPerSlab chunks in a single call.
constexpr std::size_t kChunkBytes = (NodeList::kMask + 1) * sizeof(Node);
constexpr std::size_t kSlabBytes = kChunkBytes * NodeList::kChunksPerSlab;
}  // namespace

// The first kHeapChunks chunks come from operator new; later ones are carved from mmap slabs. The
// chunk number minus kHeapChunks gives both the slab and the position inside it. Each slab counts
// its live chunks, so release_chunk can unmap it once all of them are released.
void NodeList::add_chunk() {
  const std::size_t chunk = chunks_.size();
  if (chunk < kHeapChunks) {
    chunks_.push_back(static_cast<Node*>(::operator new(kChunkBytes)));
    return;
  }
  const std::size_t slab = (chunk - kHeapChunks) / kChunksPerSlab;
  if (slab == slabs_.size()) slabs_.push_back({});
  Slab& s = slabs_[slab];
  // A slab unmapped after all its chunks were released is mapped afresh when one of its chunk
  // numbers is needed again.
  if (s.base == nullptr) {  // a new slab, or one whose every chunk so far was released
    s.base = ::mmap(nullptr, kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (s.base == MAP_FAILED) {
      // Reset before throwing, so the slab reads as unmapped and a later call retries the mapping.
      s.base = nullptr;
      throw std::bad_alloc();
    }
  }
  ++s.live;
  const std::size_t within = (chunk - kHeapChunks) % kChunksPerSlab;
  chunks_.push_back(reinterpret_cast<Node*>(static_cast<char*>(s.base) + within * kChunkBytes));
}

// Out-of-range or already released chunks are ignored. Heap chunks are freed one by one. A slab
// chunk only lowers its slab's count, and the whole slab is unmapped when the count reaches zero.
void NodeList::release_chunk(std::size_t chunk) {
  if (chunk >= chunks_.size() || chunks_[chunk] == nullptr) return;
  if (chunk < kHeapChunks) {
    ::operator delete(chunks_[chunk]);
  } else {
    Slab& s = slabs_[(chunk - kHeapChunks) / kChunksPerSlab];
    if (--s.live == 0) {
      ::munmap(s.base, kSlabBytes);
      s.base = nullptr;
    }
  }
  chunks_[chunk] = nullptr;
}

void NodeList::truncate(std::size_t size) {
  if (size >= size_) return;
  // Rounds up to whole chunks, so the chunk holding the last kept node stays. If a chunk held 1024
  // nodes, size 1025 would keep 2 chunks and size 1024 would keep 1.
  const std::size_t keep = (size + kMask) >> kShift;
  for (std::size_t chunk = keep; chunk < chunks_.size(); ++chunk) release_chunk(chunk);
  chunks_.resize(keep);
  while (!slabs_.empty() && slabs_.back().base == nullptr) slabs_.pop_back();
  size_ = size;
}

void NodeList::free_all() {
  for (std::size_t chunk = 0; chunk < chunks_.size(); ++chunk) release_chunk(chunk);
  chunks_.clear();
  slabs_.clear();
  size_ = 0;
}

namespace {
constexpr std::size_t kPage = 4096;
// Room for 1024 records, rounded up to a whole number of 4096-byte pages.
constexpr std::size_t kDetailsChunkBytes =
    ((std::size_t{1} << 10) * sizeof(NodeDetails) + kPage - 1) / kPage * kPage;
}  // namespace

// The first kChunk records live in the vector first_; later ones live in mmap chunks. A new chunk
// is mapped whenever size_ & kMask is zero. Records in the mapped chunks never move, unlike those
// in first_.
NodeDetails& DetailsList::emplace_back() {
  if (size_ < kChunk) {
    ++size_;
    return first_.emplace_back();
  }
  if ((size_ & kMask) == 0) {
    void* chunk =
        ::mmap(nullptr, kDetailsChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (chunk == MAP_FAILED) throw std::bad_alloc();
    chunks_.push_back(static_cast<NodeDetails*>(chunk));
  }
  // Mapped memory holds no objects yet, so the record is built with placement new, and free_all
  // runs its destructor by hand.
  NodeDetails* record = ::new (static_cast<void*>(&chunks_.back()[size_ & kMask])) NodeDetails();
  ++size_;
  return *record;
}

void DetailsList::free_all() {
  for (std::size_t c = 0; c < chunks_.size(); ++c) {
    const std::size_t used = std::min(kChunk, size_ - kChunk * (c + 1));
    for (std::size_t i = 0; i < used; ++i) chunks_[c][i].~NodeDetails();
    ::munmap(chunks_[c], kDetailsChunkBytes);
  }
  chunks_.clear();
  first_.clear();
  size_ = 0;
}

// Copies text into the current chunk and returns a view of the copy; empty text gets a default
// view and takes no room. Text that does not fit starts a new chunk of at least 16 KiB, and the
// rest of the old chunk goes unused. Chunks are never moved or freed here, so earlier views stay
// valid.
std::string_view StringStore::save(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > left_) {
    std::size_t size = std::max<std::size_t>(text.size(), 16 * 1024);
    // The bytes are left uninitialised, since memcpy fills each one before it is read.
    chunks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    free_ = chunks_.back().get();
    left_ = size;
  }
  std::memcpy(free_, text.data(), text.size());
  std::string_view saved(free_, text.size());
  free_ += text.size();
  left_ -= text.size();
  return saved;
}

std::string_view type_name(NodeType type) {
  switch (type) {
    case NodeType::Root:
      return "root";
    case NodeType::Paragraph:
      return "paragraph";
    case NodeType::Heading:
      return "heading";
    case NodeType::ThematicBreak:
      return "thematicBreak";
    case NodeType::Blockquote:
      return "blockquote";
    case NodeType::List:
      return "list";
    case NodeType::ListItem:
      return "listItem";
    case NodeType::Code:
      return "code";
    case NodeType::Html:
      return "html";
    case NodeType::Definition:
      return "definition";
    case NodeType::FootnoteDefinition:
      return "footnoteDefinition";
    case NodeType::Table:
      return "table";
    case NodeType::TableRow:
      return "tableRow";
    case NodeType::TableCell:
      return "tableCell";
    case NodeType::Yaml:
      return "yaml";
    case NodeType::Text:
      return "text";
    case NodeType::Emphasis:
      return "emphasis";
    case NodeType::Strong:
      return "strong";
    case NodeType::Delete:
      return "delete";
    case NodeType::InlineCode:
      return "inlineCode";
    case NodeType::Break:
      return "break";
    case NodeType::Link:
      return "link";
    case NodeType::Image:
      return "image";
    case NodeType::LinkReference:
      return "linkReference";
    case NodeType::ImageReference:
      return "imageReference";
    case NodeType::FootnoteReference:
      return "footnoteReference";
  }
  // Reached only for a value outside the enumerators listed above.
  return "unknown";
}

// Collapses whitespace runs to one space, drops leading and trailing whitespace, lowercases ASCII
// and folds other code points through fold_case. Example: " Foo\t\nBAR " gives "foo bar". The
// leading space finds out empty, the tab and newline set pending_space, which is emitted before
// 'B', and the trailing space is never emitted.
std::string normalize_label(std::string_view label) {
  std::string out;
  out.reserve(label.size());
  bool pending_space = false;
  std::size_t i = 0;
  while (i < label.size()) {
    char c = label[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      // While out is empty this stays false, which drops leading whitespace.
      pending_space = !out.empty();
      ++i;
      continue;
    }
    if (pending_space) {
      out.push_back(' ');
      pending_space = false;
    }
    if (static_cast<unsigned char>(c) < 0x80) {
      out.push_back(detail::ascii_lower(c));
      ++i;
      continue;
    }
    std::size_t length;
    std::uint32_t code = detail::decode_utf8(label, i, length);
    const char* folded = detail::fold_case(code);
    if (folded != nullptr) {
      out.append(folded);
    } else {
      // Code points without a folding keep their original bytes.
      out.append(label.substr(i, length));
    }
    i += length;
  }
  return out;
}

namespace detail {

// Puts the reachable nodes in pre-order, renumbered, and hands them to the tree; nodes unlinked while
// parsing are dropped. The nodes are moved within their own list, cycle by cycle of the renumbering,
// rather than copied into a new one: nodes made out of document order (emphasis is made innermost
// first, after its contents) would otherwise keep most of the old chunks alive until the copy ends,
// holding every node twice.
void finish_tree(Tree& tree, NodeArena& nodes) {
  const std::size_t count = nodes.size();
  std::vector<NodeId> renumber(count, kNoNode);
  NodeId reachable = 0;
  NodeId id = kRoot;
  // Pre-order walk without a stack: descend to the first child; otherwise climb through parents to
  // the nearest node with a next sibling, stopping at the root.
  while (id != kNoNode) {
    renumber[id] = reachable++;
    if (nodes[id].first_child != kNoNode) {
      id = nodes[id].first_child;
      continue;
    }
    while (id != kRoot && nodes[id].next_sibling == kNoNode) id = nodes[id].parent;
    // Climbing back to the root ends the walk, since the root's siblings are not part of the tree.
    id = id == kRoot ? kNoNode : nodes[id].next_sibling;
  }
  // Each reachable node goes to its new number; the node it displaces moves on in turn, until the chain
  // reaches a slot whose node is unreachable or already moved (the chain's start).
  std::vector<bool> moved(count, false);
  for (NodeId start = 0; start < count; ++start) {
    // Skips nodes already placed by an earlier chain, unreachable nodes (their slots are only ever
    // overwritten), and nodes already at their own number.
    if (moved[start] || renumber[start] == kNoNode || renumber[start] == start) {
      if (!moved[start] && renumber[start] == start) moved[start] = true;
      continue;
    }
    Node carried = nodes[start];
    NodeId to = renumber[start];
    moved[start] = true;
    while (true) {
      // Example: renumber maps 1 to 2 and 2 to 1. From start 1, node 1 goes to slot 2 and
      // displaces node 2, which is carried to renumber[2] = 1. Slot 1 is already marked moved, so
      // node 2 is written there and the chain ends.
      if (to < count && !moved[to] && renumber[to] != kNoNode) {
        Node displaced = nodes[to];
        nodes[to] = carried;
        moved[to] = true;
        carried = displaced;
        to = renumber[to];
      } else {
        // The old occupant of this slot is either unreachable or was carried out at the chain's
        // start, so it can be overwritten.
        nodes[to] = carried;
        break;
      }
    }
  }
  auto map = [&](NodeId old) { return old == kNoNode ? kNoNode : renumber[old]; };
  // Links are remapped only after every move, because until then they hold old numbers.
  for (NodeId n = 0; n < reachable; ++n) {
    Node& node = nodes[n];
    node.parent = map(node.parent);
    node.first_child = map(node.first_child);
    node.last_child = map(node.last_child);
    node.next_sibling = map(node.next_sibling);
    node.prev_sibling = map(node.prev_sibling);
  }
  // Every reachable node now sits below `reachable`, so the tail holding unreachable nodes is
  // dropped.
  nodes.truncate(reachable);
  tree.nodes = std::move(nodes);
  // The moved-from arena is reset to a fresh, empty one.
  nodes = NodeArena();
}

}  // namespace detail
}  // namespace tovik::markdown

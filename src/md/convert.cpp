// Conversion of the Markdown syntax tree into the Document: one pass over the tree with an
// explicit stack, after a pass that collects link reference definitions.
#include "md/convert.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "markdown/parser.hpp"
#include "md/destination.hpp"
#include "md/frontmatter.hpp"
#include "md/html_comments.hpp"
#include "md/mapping.hpp"
#include "md/prose.hpp"
#include "support/unicode.hpp"

namespace tovik::md {

namespace {

using markdown::NodeId;
using markdown::NodeType;
using markdown::Tree;

struct Definition {
  std::string destination;
  std::optional<std::string> title;
  Span destination_span;
};

std::optional<BlockKind> block_kind_of(const Tree& tree, NodeId id) {
  const auto& node = tree.nodes[id];
  switch (node.type) {
    case NodeType::Heading:
      return BlockKind::heading;
    case NodeType::Paragraph:
      return BlockKind::paragraph;
    case NodeType::List:
      return BlockKind::list;
    case NodeType::ListItem:
      return BlockKind::list_item;
    case NodeType::Table:
      return BlockKind::table;
    case NodeType::TableRow:
      return BlockKind::table_row;
    case NodeType::TableCell:
      return BlockKind::table_cell;
    case NodeType::Code:
      return BlockKind::code;
    case NodeType::Blockquote:
      return BlockKind::blockquote;
    case NodeType::Html:
      return tree.text(id).starts_with("<!--") ? BlockKind::html_comment : BlockKind::html;
    case NodeType::ThematicBreak:
      return BlockKind::thematic_break;
    case NodeType::Definition:
      return BlockKind::definition;
    case NodeType::FootnoteDefinition:
      return BlockKind::footnote_definition;
    default:
      return std::nullopt;
  }
}

bool is_block_type(NodeType type) {
  switch (type) {
    case NodeType::Heading:
    case NodeType::Paragraph:
    case NodeType::List:
    case NodeType::ListItem:
    case NodeType::Table:
    case NodeType::TableRow:
    case NodeType::TableCell:
    case NodeType::Code:
    case NodeType::Blockquote:
    case NodeType::Html:
    case NodeType::ThematicBreak:
    case NodeType::Definition:
    case NodeType::FootnoteDefinition:
      return true;
    default:
      return false;
  }
}

// Code spans made only of letters, digits and a few punctuation marks, with at least one letter or digit.
bool is_identifier(std::string_view text) {
  bool any = false;
  std::size_t i = 0;
  while (i < text.size()) {
    auto [cp, len] = unicode::decode(text, i);
    i += len;
    if (unicode::is_alphanumeric(cp)) {
      any = true;
    } else if (cp >= 0x80 ||
               std::string_view("_./:-$[]<>").find(static_cast<char>(cp)) == std::string_view::npos) {
      return false;
    }
  }
  return any;
}

// A code span's text with each line ending read as one space. Nearly every span is on one line, so
// its text is `value` itself and `scratch` stays untouched.
std::string_view inline_code_text(std::string_view value, std::string& scratch) {
  if (value.find_first_of("\r\n") == std::string_view::npos) return value;
  scratch.clear();
  scratch.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '\r') {
      if (i + 1 < value.size() && value[i + 1] == '\n') ++i;
      scratch.push_back(' ');
    } else if (c == '\n') {
      scratch.push_back(' ');
    } else {
      scratch.push_back(c);
    }
  }
  return scratch;
}

class Converter {
 public:
  // Hands back the tree's nodes as the walk leaves them behind: the tree must not be used after run().
  Converter(Document& doc, Tree& tree) : doc_(doc), tree_(tree) {}

  void run() {
    collect_definitions();
    read_frontmatter_node();
    doc_.sections.push_back(Section{});
    doc_.sections[0].span = {0, doc_.source.size()};
    walk_blocks();
    resolve_language();
  }

 private:
  struct BlockEntry {
    NodeId node;
    std::optional<std::uint32_t> parent;
  };
  struct InlineEntry {
    NodeId node;
    FragmentKind kind;
  };

  // Also sizes the lists of blocks and links (and sentences, see below): every block comes from a node of a block kind (a few
  // such nodes, inline HTML, make none) and every link from a link or image node (a reference node is
  // only made for a label that is defined), so the lists never grow by doubling, which holds the old
  // copy while making the new, and need not be copied to shrink.
  void collect_definitions() {
    std::size_t blocks = 0;
    std::size_t prose_blocks = 0;
    std::size_t links = 0;
    for (NodeId id = 0; id < tree_.nodes.size(); ++id) {
      const auto& node = tree_.nodes[id];
      if (is_block_type(node.type)) ++blocks;
      switch (node.type) {
        case NodeType::Heading:
        case NodeType::Paragraph:
        case NodeType::TableCell:
          ++prose_blocks;
          break;
        case NodeType::Link:
        case NodeType::LinkReference:
        case NodeType::Image:
        case NodeType::ImageReference:
          ++links;
          break;
        default:
          break;
      }
      if (node.type != NodeType::Definition) continue;
      const auto& details = tree_.details_of(id);
      std::string key = std::string(details.identifier);
      if (definitions_.count(key)) continue;
      auto scan = locate_destination(tree_.text(id), node.start, true);
      Definition def{std::string(details.url), std::nullopt, scan.destination};
      if (details.title) def.title = std::string(*details.title);
      definitions_.emplace(std::move(key), std::move(def));
    }
    doc_.blocks.reserve(blocks);
    doc_.links.reserve(links);
    // Nearly every heading, paragraph and table cell has a sentence: the sentences then grow by
    // doubling only past that many (a table of a million cells has as many sentences).
    doc_.sentences.reserve(prose_blocks);
  }

  void read_frontmatter_node() {
    for (NodeId child : tree_.children(markdown::kRoot)) {
      const auto& node = tree_.nodes[child];
      if (node.type == NodeType::Yaml) {
        doc_.frontmatter = read_frontmatter(doc_.source, {node.start, node.end}, node.value);
        break;
      }
    }
    if (!doc_.frontmatter && opens_with_fence(doc_.source))
      doc_.frontmatter = unterminated_frontmatter(doc_.source);
    if (doc_.frontmatter && doc_.frontmatter->lang) {
      const std::string& lang = *doc_.frontmatter->lang;
      if (lang == "en") declared_ = Language::en;
      if (lang == "zh") declared_ = Language::zh;
      if (lang == "ja") declared_ = Language::ja;
    }
  }

  void open_section(NodeId id) {
    const auto& node = tree_.nodes[id];
    while (open_sections_.size() > 1 && doc_.sections[open_sections_.back()].depth >= node.depth) {
      doc_.sections[open_sections_.back()].span.end = node.start;
      open_sections_.pop_back();
    }
    auto index = static_cast<std::uint32_t>(doc_.sections.size());
    Section section;
    section.parent = open_sections_.back();
    section.depth = static_cast<std::uint8_t>(node.depth);
    section.heading_span = Span{node.start, node.end};
    section.span = {node.start, doc_.source.size()};
    doc_.sections[open_sections_.back()].children.push_back(index);
    doc_.sections.push_back(std::move(section));
    open_sections_.push_back(index);
  }

  void walk_blocks() {
    std::vector<BlockEntry> stack;
    push_children(stack, markdown::kRoot, std::nullopt);
    while (!stack.empty()) {
      BlockEntry entry = stack.back();
      stack.pop_back();
      release_nodes_before(entry.node);
      const auto& node = tree_.nodes[entry.node];
      switch (node.type) {
        case NodeType::Emphasis:
        case NodeType::Strong:
        case NodeType::Delete:
        case NodeType::Link:
        case NodeType::LinkReference:
          push_children(stack, entry.node, entry.parent);
          continue;
        default:
          break;
      }
      auto kind = block_kind_of(tree_, entry.node);
      if (!kind) continue;
      if (*kind == BlockKind::heading) open_section(entry.node);
      std::uint32_t index = add_block(*kind, entry.node, entry.parent);
      if (node.type == NodeType::Html) comments_.scan(tree_.text(entry.node), node.start, doc_.comments);
      if (*kind == BlockKind::heading || *kind == BlockKind::paragraph || *kind == BlockKind::table_cell) {
        walk_inline(entry.node, index);
      } else {
        push_children(stack, entry.node, index);
      }
    }
  }

  // Both walks take nodes in the tree's order (pre-order), and a node's children are listed when it
  // is taken: the nodes before the one taken are not read again, and the memory of whole chunks of them
  // goes back while the document grows.
  void release_nodes_before(NodeId id) {
    const std::size_t below = markdown::NodeList::chunk_of(id);
    while (released_chunks_ < below) tree_.nodes.release_chunk(released_chunks_++);
  }

  void push_children(std::vector<BlockEntry>& stack, NodeId id, std::optional<std::uint32_t> parent) {
    std::size_t first = stack.size();
    for (NodeId child : tree_.children(id)) stack.push_back({child, parent});
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
  }

  std::uint32_t add_block(BlockKind kind, NodeId id, std::optional<std::uint32_t> parent) {
    const auto& node = tree_.nodes[id];
    auto index = static_cast<std::uint32_t>(doc_.blocks.size());
    Block block;
    block.kind = kind;
    block.span = {node.start, node.end};
    block.section = open_sections_.back();
    block.parent = parent;
    if (parent) block.quoted = quoted_under(doc_.blocks[*parent]);
    if (kind == BlockKind::list) block.ordered = node.ordered;
    if (kind == BlockKind::list_item) block.checked = std::optional<bool>(node.checked);
    if (kind == BlockKind::code) {
      if (const auto& lang = tree_.details_of(id).lang) block.set_code_language(std::string(*lang));
    }
    doc_.sections[block.section].blocks.push_back(index);
    if (parent) doc_.blocks[*parent].children_list().push_back(index);
    doc_.blocks.push_back(std::move(block));
    return index;
  }

  void add_fragment(std::vector<Fragment>& out, FragmentKind kind, std::string_view text, Span range) {
    out.push_back(make_fragment(doc_.source, kind, text, range, true));
  }

  // Records a link or image and its destination fragment; returns the label's source range when known.
  std::optional<Span> add_link(NodeId id, std::vector<Fragment>& fragments) {
    const auto& node = tree_.nodes[id];
    const auto& details = tree_.details_of(id);
    bool image = node.type == NodeType::Image || node.type == NodeType::ImageReference;
    bool reference = node.type == NodeType::LinkReference || node.type == NodeType::ImageReference;
    auto scan = locate_destination(tree_.text(id), node.start, false);
    RawLink link;
    link.span = {node.start, node.end};
    link.image = image;
    if (reference) {
      auto it = definitions_.find(std::string(details.identifier));
      if (it == definitions_.end()) return scan.label;
      link.destination = it->second.destination;
      link.destination_span = it->second.destination_span;
      link.title = it->second.title;
      link.reference = std::string(details.label);
    } else {
      link.destination = std::string(details.url);
      link.destination_span = scan.destination;
      if (details.title) link.title = std::string(*details.title);
    }
    add_fragment(fragments, FragmentKind::link_destination, link.destination, link.destination_span);
    doc_.links.push_back(std::move(link));
    return scan.label;
  }

  // At least as many fragments as walk_inline() makes of the block's inlines, so that a paragraph of
  // a million inlines takes its list in one piece instead of growing it by doubling (and holding the
  // old copy while making the new). The descendants of a block follow it in the tree's pre-order,
  // each with a parent at or after the block; only nodes after the block are read.
  std::size_t fragment_bound(NodeId block_node) const {
    std::size_t bound = 0;
    for (NodeId id = block_node + 1; id < tree_.nodes.size(); ++id) {
      const auto& node = tree_.nodes[id];
      if (node.parent < block_node) break;
      switch (node.type) {
        case NodeType::Text:
        case NodeType::InlineCode:
        case NodeType::Break:
          bound += 1;
          break;
        case NodeType::Link:
        case NodeType::LinkReference:
        case NodeType::Image:
        case NodeType::ImageReference:
          bound += 2;
          break;
        default:
          break;
      }
    }
    return bound;
  }

  void walk_inline(NodeId block_node, std::uint32_t block_index) {
    std::vector<Fragment> fragments;
    fragments.reserve(fragment_bound(block_node));
    std::vector<InlineEntry>& stack = inline_stack_;
    stack.clear();
    auto push_children_of = [&](NodeId id, FragmentKind kind) {
      std::size_t first = stack.size();
      for (NodeId child : tree_.children(id)) stack.push_back({child, kind});
      std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
    };
    push_children_of(block_node, FragmentKind::text);
    while (!stack.empty()) {
      InlineEntry entry = stack.back();
      stack.pop_back();
      release_nodes_before(entry.node);  // a paragraph of a million inlines gives them back as it goes
      const auto& node = tree_.nodes[entry.node];
      Span span{node.start, node.end};
      switch (node.type) {
        case NodeType::Text:
          add_fragment(fragments, entry.kind, node.value, span);
          break;
        case NodeType::InlineCode:
          add_fragment(fragments, FragmentKind::inline_code, inline_code_text(node.value, code_text_), span);
          break;
        case NodeType::Break:
          add_fragment(fragments, entry.kind, "\n", span);
          break;
        case NodeType::Html:
          comments_.scan(tree_.text(entry.node), node.start, doc_.comments);
          break;
        case NodeType::Link:
        case NodeType::LinkReference:
          add_link(entry.node, fragments);
          if (node.first_child == markdown::kNoNode) {
            add_fragment(fragments, FragmentKind::link_text, "", span);
          } else {
            push_children_of(entry.node, FragmentKind::link_text);
          }
          break;
        case NodeType::Image:
        case NodeType::ImageReference: {
          auto label = add_link(entry.node, fragments);
          add_fragment(fragments, FragmentKind::link_text, tree_.details_of(entry.node).alt, label.value_or(span));
          break;
        }
        case NodeType::Emphasis:
        case NodeType::Strong:
        case NodeType::Delete:
          push_children_of(entry.node, entry.kind);
          break;
        default:
          break;
      }
    }

    const Block& block = doc_.blocks[block_index];
    if (block.kind == BlockKind::heading) {
      std::string heading;
      for (const auto& f : fragments) {
        if (f.kind != FragmentKind::link_destination) heading += f.text;
      }
      doc_.sections[block.section].heading = std::move(heading);
    }
    for (const auto& f : fragments) {
      if (f.kind == FragmentKind::inline_code && is_identifier(f.text)) {
        doc_.identifiers.push_back({f.text, f.span, block_index, block.section});
      }
    }
    const auto first = static_cast<std::uint32_t>(doc_.sentences.size());
    append_sentences(std::move(fragments), block_index, declared_, doc_.sentences);
    doc_.blocks[block_index].set_sentences(
        IndexRange(first, static_cast<std::uint32_t>(doc_.sentences.size() - first)));
  }

  void resolve_language() {
    if (declared_) {
      doc_.language = *declared_;
      return;
    }
    std::string text;
    for (const auto& sentence : doc_.sentences) {
      for (const auto& f : sentence.fragments) {
        if (f.kind == FragmentKind::text || f.kind == FragmentKind::link_text) text += f.text;
      }
    }
    doc_.language = detect_language(text);
  }

  Document& doc_;
  Tree& tree_;
  std::size_t released_chunks_ = 0;
  std::map<std::string, Definition> definitions_;
  std::optional<Language> declared_;
  std::vector<std::uint32_t> open_sections_{0};
  HtmlCommentScanner comments_;
  // Reused by every block's inline walk.
  std::vector<InlineEntry> inline_stack_;
  std::string code_text_;
};

// Documents of a whole workspace stay alive together, so the room their lists grew into is given back.
// A list is copied to shrink only when it wastes more than a sixteenth of its room: the copy and the
// original are held together for a moment, which for the largest lists of a large document is the
// peak of the whole conversion.
template <typename List>
void shrink_if_wasteful(List& list) {
  if (list.capacity() - list.size() > list.capacity() / 16) list.shrink_to_fit();
}

void shrink_to_fit(Document& doc) {
  doc.sections.shrink_to_fit();
  for (auto& section : doc.sections) {
    section.children.shrink_to_fit();
    shrink_if_wasteful(section.blocks);
  }
  shrink_if_wasteful(doc.blocks);
  for (auto& block : doc.blocks) {
    if (!block.children().empty()) block.children_list().shrink_to_fit();
  }
  shrink_if_wasteful(doc.sentences);
  for (auto& sentence : doc.sentences) {
    sentence.fragments.shrink_to_fit();
    for (auto& fragment : sentence.fragments) {
      fragment.mapping.shrink_to_fit();
    }
  }
  doc.links.shrink_to_fit();
  doc.comments.shrink_to_fit();
  doc.identifiers.shrink_to_fit();
}

}  // namespace

Result<Document> parse_document(std::string source) {
  if (source.size() > kMaxSourceSize) return Error{"the text is 4 GiB or larger"};
  Document doc;
  doc.source = std::move(source);
  {
    Tree tree = markdown::parse(doc.source);
    Converter(doc, tree).run();
  }
  shrink_to_fit(doc);
  return doc;
}

}  // namespace tovik::md

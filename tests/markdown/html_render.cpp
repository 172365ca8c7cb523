// A test-only HTML renderer over the Markdown tree, and the normaliser for comparing HTML.
#include "html_render.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace tovik::markdown::testing {
namespace {

// A definition's destination and optional title, looked up by identifier when a link or image
// reference is rendered.
struct Definition {
  std::string_view url;
  std::optional<std::string_view> title;
};

// Walks the tree in child order, appending HTML to one string. Block nodes go through node, inline
// content through inline_node, and each falls back to the other for types it does not handle.
class Renderer {
 public:
  // Scans every node once up front, so references resolve even when their definition comes later
  // in the document. Entries are keyed by the definition's identifier, the same field reference
  // nodes are looked up by.
  explicit Renderer(const Tree& tree) : tree_(tree) {
    for (std::size_t id = 0; id < tree.nodes.size(); ++id) {
      const NodeDetails& d = tree.details_of(static_cast<NodeId>(id));
      if (tree.nodes[id].type == NodeType::Definition)
        definitions_.emplace(d.identifier, Definition{d.url, d.title});
    }
  }

  std::string run() {
    children(kRoot, false);
    return out_;
  }

 private:
  // Starts a block on a fresh line without adding blank lines. An empty buffer gets no newline, so
  // the output never begins with one.
  void cr() {
    if (!out_.empty() && out_.back() != '\n') out_.push_back('\n');
  }

  // Escapes the three markup characters and the double quote, which is enough for text and
  // double-quoted attribute values. Apostrophes pass through unchanged.
  void escape(std::string_view text) {
    for (char c : text) {
      switch (c) {
        case '&':
          out_ += "&amp;";
          break;
        case '<':
          out_ += "&lt;";
          break;
        case '>':
          out_ += "&gt;";
          break;
        case '"':
          out_ += "&quot;";
          break;
        default:
          out_.push_back(c);
      }
    }
  }

  // Keeps ASCII letters, digits and the listed characters, and keeps a '%' only when two hex
  // digits follow it. Every other byte becomes %XX in upper-case hex: a space becomes %20, a lone
  // '%' becomes %25, and 'é' (0xC3 0xA9) becomes %C3%A9. The result is then HTML-escaped, so '&'
  // ends up as &amp;.
  void escape_url(std::string_view url) {
    static const std::string_view kSafe = ";/?:@&=+$,-_.!~*'()#";
    auto hex = [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    std::string encoded;
    for (std::size_t i = 0; i < url.size(); ++i) {
      // Taking the byte as unsigned keeps bytes of 0x80 and above at two hex digits, instead of a
      // sign-extended value.
      unsigned char c = static_cast<unsigned char>(url[i]);
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
          kSafe.find(static_cast<char>(c)) != std::string_view::npos) {
        encoded.push_back(static_cast<char>(c));
      } else if (c == '%' && i + 2 < url.size() + 0 && hex(url[i + 1]) && hex(url[i + 2])) {
        encoded.push_back('%');
      } else {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%%%02X", c);
        encoded += buf;
      }
    }
    escape(encoded);
  }

  // The tight flag only matters to paragraphs directly under a list item. Nested blocks reached
  // through node get their own flag.
  void children(NodeId id, bool tight) {
    for (NodeId child : tree_.children(id)) node(child, tight);
  }

  void plain_children(NodeId id) {
    for (NodeId child : tree_.children(id)) inline_node(child);
  }

  // Renders one block. Every case but Paragraph-in-tight-list starts with cr, so each block tag
  // begins its own line.
  void node(NodeId id, bool tight) {
    const Node& n = tree_.nodes[id];
    const NodeDetails& d = tree_.details_of(id);
    switch (n.type) {
      case NodeType::Paragraph:
        // Paragraphs in a tight list render their inline content bare, straight after <li>.
        if (tight) {
          plain_children(id);
        } else {
          cr();
          out_ += "<p>";
          plain_children(id);
          out_ += "</p>\n";
        }
        break;
      case NodeType::Heading:
        cr();
        out_ += "<h" + std::to_string(n.depth) + ">";
        plain_children(id);
        out_ += "</h" + std::to_string(n.depth) + ">\n";
        break;
      case NodeType::ThematicBreak:
        cr();
        out_ += "<hr />\n";
        break;
      case NodeType::Blockquote:
        cr();
        out_ += "<blockquote>\n";
        children(id, false);
        cr();
        out_ += "</blockquote>\n";
        break;
      case NodeType::List: {
        cr();
        // The start attribute is written only when the start number is not 1. For example, "3. a"
        // gives <ol start="3">.
        if (n.ordered) {
          const std::uint32_t start = tree_.details_of(id).start_number;
          out_ += start == 1 ? "<ol>\n" : "<ol start=\"" + std::to_string(start) + "\">\n";
        } else {
          out_ += "<ul>\n";
        }
        for (NodeId item : tree_.children(id)) {
          const Node& it = tree_.nodes[item];
          cr();
          out_ += "<li>";
          if (it.checked.has_value()) {
            out_ += *it.checked ? "<input checked=\"\" disabled=\"\" type=\"checkbox\"> "
                                : "<input disabled=\"\" type=\"checkbox\"> ";
          }
          // A list that is not loose renders its items' paragraphs without <p> wrappers.
          children(item, !n.loose);
          out_ += "</li>\n";
        }
        out_ += n.ordered ? "</ol>\n" : "</ul>\n";
        break;
      }
      case NodeType::Code:
        cr();
        out_ += "<pre><code";
        // A fence info string such as "js x" yields class="language-js" from the parsed lang. An
        // empty lang adds no class.
        if (d.lang.has_value() && !d.lang->empty()) {
          out_ += " class=\"language-";
          escape(*d.lang);
          out_ += "\"";
        }
        out_ += ">";
        escape(n.value);
        // A non-empty value gets its final line ending back. An empty value gets one only when the
        // fence enclosed a single empty line.
        if (!n.value.empty() || code_has_one_empty_line(id)) out_ += "\n";
        out_ += "</code></pre>\n";
        break;
      case NodeType::Html:
        cr();
        // Raw HTML is copied unescaped.
        out_ += n.value;
        out_ += "\n";
        break;
      case NodeType::Table:
        table(id);
        break;
      // These produce no output. Definitions are consumed through definitions_ instead.
      case NodeType::Definition:
      case NodeType::FootnoteDefinition:
      case NodeType::Yaml:
        break;
      default:
        // Inline types that appear at block level are rendered through inline_node.
        inline_node(id);
        break;
    }
  }

  // An empty value stands for no line or for one empty line; the source tells which.
  bool code_has_one_empty_line(NodeId id) const {
    // For example, "```\n\n```" holds two line endings and gives true, while "```\n```" holds one
    // and gives false. Indented code, whose span starts with a space, and any fence with a
    // language always give false.
    std::string_view text = tree_.text(id);
    std::size_t lines = std::count(text.begin(), text.end(), '\n');
    if (tree_.details_of(id).lang.has_value() || text.empty()) return false;
    char first = text[0];
    if (first != '`' && first != '~') return false;
    bool closed_at_end = text.back() == '`' || text.back() == '~';
    return closed_at_end ? lines >= 2 : lines >= 2;
  }

  // The first row is the header. Each row is forced to exactly align.size() cells: extra cells are
  // dropped and missing ones are padded. With two alignments, the row "| 1 |" becomes a cell
  // holding 1 followed by an empty cell.
  void table(NodeId id) {
    const Node& t = tree_.nodes[id];
    const std::vector<Align>& align = tree_.details_of(id).align;
    cr();
    out_ += "<table>\n<thead>\n";
    bool head = true;
    for (NodeId row : tree_.children(id)) {
      out_ += "<tr>\n";
      std::size_t column = 0;
      for (NodeId cell : tree_.children(row)) {
        if (column >= align.size()) break;
        cell_open(head, align[column]);
        plain_children(cell);
        out_ += head ? "</th>\n" : "</td>\n";
        ++column;
      }
      for (; column < align.size(); ++column) {
        cell_open(head, align[column]);
        out_ += head ? "</th>\n" : "</td>\n";
      }
      out_ += "</tr>\n";
      if (head) {
        out_ += "</thead>\n";
        // The tbody element is opened only when at least one body row follows the header.
        if (tree_.nodes[row].next_sibling != kNoNode) out_ += "<tbody>\n";
      }
      head = false;
    }
    if (tree_.nodes[t.first_child].next_sibling != kNoNode) out_ += "</tbody>\n";
    out_ += "</table>\n";
  }

  // Align::None, like any other value besides the three tested, gives a cell with no align
  // attribute.
  void cell_open(bool head, Align align) {
    out_ += head ? "<th" : "<td";
    if (align == Align::Left) out_ += " align=\"left\"";
    if (align == Align::Right) out_ += " align=\"right\"";
    if (align == Align::Center) out_ += " align=\"center\"";
    out_ += ">";
  }

  void link_open(std::string_view url, std::optional<std::string_view> title) {
    out_ += "<a href=\"";
    escape_url(url);
    out_ += "\"";
    if (title.has_value()) {
      out_ += " title=\"";
      escape(*title);
      out_ += "\"";
    }
    out_ += ">";
  }

  // The alt text is escaped as plain text, so markup in it never becomes tags.
  void image(std::string_view url, std::string_view alt, std::optional<std::string_view> title) {
    out_ += "<img src=\"";
    escape_url(url);
    out_ += "\" alt=\"";
    escape(alt);
    out_ += "\"";
    if (title.has_value()) {
      out_ += " title=\"";
      escape(*title);
      out_ += "\"";
    }
    out_ += " />";
  }

  void inline_node(NodeId id) {
    const Node& n = tree_.nodes[id];
    const NodeDetails& d = tree_.details_of(id);
    switch (n.type) {
      case NodeType::Text:
        escape(n.value);
        break;
      case NodeType::Emphasis:
        out_ += "<em>";
        plain_children(id);
        out_ += "</em>";
        break;
      case NodeType::Strong:
        out_ += "<strong>";
        plain_children(id);
        out_ += "</strong>";
        break;
      case NodeType::Delete:
        out_ += "<del>";
        plain_children(id);
        out_ += "</del>";
        break;
      case NodeType::InlineCode: {
        out_ += "<code>";
        // The value is copied into a std::string so that line endings can be rewritten in place.
        std::string value(n.value);
        for (std::size_t i = 0; i < value.size(); ++i) {
          // A CRLF pair is first reduced to its LF, and every remaining line ending then becomes
          // one space. For example, "a\r\nb" renders as "a b".
          if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') value.erase(i, 1);
          if (value[i] == '\n' || value[i] == '\r') value[i] = ' ';
        }
        escape(value);
        out_ += "</code>";
        break;
      }
      case NodeType::Break:
        out_ += "<br />\n";
        break;
      case NodeType::Html:
        out_ += n.value;
        break;
      case NodeType::Link:
        link_open(d.url, d.title);
        plain_children(id);
        out_ += "</a>";
        break;
      case NodeType::Image:
        image(d.url, d.alt, d.title);
        break;
      case NodeType::LinkReference:
      case NodeType::ImageReference: {
        // A reference whose identifier has no entry renders with an empty href and no title.
        auto it = definitions_.find(std::string(d.identifier));
        Definition def = it != definitions_.end() ? it->second : Definition{};
        if (n.type == NodeType::LinkReference) {
          link_open(def.url, def.title);
          plain_children(id);
          out_ += "</a>";
        } else {
          // The alt text comes from the reference node itself, while the URL and title come from
          // the definition.
          image(def.url, d.alt, def.title);
        }
        break;
      }
      case NodeType::FootnoteReference:
        // Footnote references are written out as literal bracketed text, with no link.
        out_ += "[^";
        escape(d.label);
        out_ += "]";
        break;
      default:
        // Block types reached from inline content are rendered through node, outside any tight
        // list.
        node(id, false);
        break;
    }
  }

  const Tree& tree_;
  std::map<std::string, Definition> definitions_;  // first definition wins (emplace keeps it)
  std::string out_;
};

// A linear search of a fixed list of tag names. The comparison is exact, so callers must pass the
// name already lower-cased.
bool is_block_tag(std::string_view name) {
  static const std::string_view kBlocks[] = {
      "address",  "article",    "aside",    "blockquote", "body",     "caption", "center",   "col",
      "colgroup", "dd",         "details",  "dialog",     "dir",      "div",     "dl",       "dt",
      "fieldset", "figcaption", "figure",   "footer",     "form",     "frame",   "frameset", "h1",
      "h2",       "h3",         "h4",       "h5",         "h6",       "head",    "header",   "hr",
      "html",     "iframe",     "legend",   "li",         "link",     "main",    "menu",     "menuitem",
      "meta",     "nav",        "noframes", "ol",         "optgroup", "option",  "p",        "param",
      "pre",      "section",    "source",   "title",      "summary",  "table",   "tbody",    "td",
      "tfoot",    "th",         "thead",    "title",      "tr",       "track",   "ul"};
  for (std::string_view b : kBlocks) {
    if (b == name) return true;
  }
  return false;
}

}  // namespace

std::string render_html(const Tree& tree) {
  return Renderer(tree).run();
}

// Two HTML strings that differ only in these ways compare equal after normalising. The first loop
// cuts the input into tag and text pieces. The second loop joins them back, trimming text that
// touches block tags. The last loop unifies quote and apostrophe character references.
std::string normalize_html(std::string_view html) {
  // Split into tags and text; lower-case tag names, sort attributes; collapse whitespace in text outside
  // <pre>; drop whitespace next to block tags.
  struct Piece {
    // True for a tag piece, false for a text piece.
    bool tag;
    // The rebuilt tag, or the whitespace-collapsed text.
    std::string text;
    std::string name;
    // Set only for tags whose name is in the block list, opening and closing alike.
    bool block;
  };
  std::vector<Piece> pieces;
  std::size_t i = 0;
  // A nesting counter rather than a flag, so nested pre tags are tracked correctly.
  int in_pre = 0;
  while (i < html.size()) {
    if (html[i] == '<') {
      std::size_t end = html.find('>', i);
      // A '<' with no closing '>' takes the rest of the input as its tag.
      if (end == std::string_view::npos) end = html.size() - 1;
      std::string tag(html.substr(i, end + 1 - i));
      std::size_t n = 1;
      bool closing = tag.size() > 1 && tag[1] == '/';
      if (closing) ++n;
      std::size_t name_end = n;
      while (name_end < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[name_end])))) ++name_end;
      std::string name = tag.substr(n, name_end - n);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (name == "pre") in_pre += closing ? -1 : 1;
      // Attributes sorted (only for simple tags without quotes containing spaces).
      std::string rest = tag.substr(name_end, tag.size() - 1 - name_end);
      // Tags with a name are rebuilt. Declarations and comments starting with "<!", and a '<' with
      // no name after it, are kept verbatim.
      if (!name.empty() && tag.rfind("<!", 0) != 0) {
        std::vector<std::string> attrs;
        std::size_t k = 0;
        while (k < rest.size()) {
          while (k < rest.size() && std::isspace(static_cast<unsigned char>(rest[k]))) ++k;
          if (k >= rest.size()) break;
          std::size_t s = k;
          while (k < rest.size() && !std::isspace(static_cast<unsigned char>(rest[k])) && rest[k] != '=') ++k;
          if (k < rest.size() && rest[k] == '=') {
            ++k;
            if (k < rest.size() && (rest[k] == '"' || rest[k] == '\'')) {
              char q = rest[k];
              std::size_t close = rest.find(q, k + 1);
              k = close == std::string::npos ? rest.size() : close + 1;
            } else {
              while (k < rest.size() && !std::isspace(static_cast<unsigned char>(rest[k]))) ++k;
            }
          }
          std::string attr = rest.substr(s, k - s);
          // Dropping the lone "/" makes "<br />" and "<br>" normalise alike. For example, <img
          // src="a" alt="b" /> becomes <img alt="b" src="a">.
          if (attr != "/") attrs.push_back(attr);
        }
        std::sort(attrs.begin(), attrs.end());
        tag = std::string("<") + (closing ? "/" : "") + name;
        for (const std::string& a : attrs) tag += " " + a;
        tag += ">";
      }
      pieces.push_back({true, tag, name, is_block_tag(name)});
      i = end + 1;
      continue;
    }
    std::size_t end = html.find('<', i);
    if (end == std::string_view::npos) end = html.size();
    std::string text(html.substr(i, end - i));
    // Outside pre, each run of whitespace becomes one space. Inside pre, text is kept byte for
    // byte.
    if (in_pre == 0) {
      std::string collapsed;
      for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
          if (collapsed.empty() || collapsed.back() != ' ') collapsed.push_back(' ');
        } else {
          collapsed.push_back(c);
        }
      }
      text = collapsed;
    }
    pieces.push_back({false, text, "", false});
    i = end;
  }
  std::string out;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    Piece& p = pieces[k];
    if (!p.tag) {
      std::string text = p.text;
      bool prev_block = k > 0 && pieces[k - 1].tag && pieces[k - 1].block;
      bool next_block = k + 1 < pieces.size() && pieces[k + 1].tag && pieces[k + 1].block;
      // Leading space is dropped after a block tag or at the very start, and trailing space before
      // a block tag or at the very end. This way "<p>a</p>\n<p>" and "<p>a</p><p>" match.
      if (prev_block || k == 0) {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\n')) text.erase(0, 1);
      }
      if (next_block || k + 1 == pieces.size()) {
        while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
      }
      out += text;
    } else {
      out += p.text;
    }
  }
  // Character references of the quote and apostrophe appear in either form.
  std::string result;
  for (std::size_t k = 0; k < out.size(); ++k) {
    // The loop's own increment covers one character, so k advances by the reference length minus
    // one: 5 for "&quot;", 4 for "&#39;" and 5 for "&#x27;".
    if (out.compare(k, 6, "&quot;") == 0) {
      result += '"';
      k += 5;
    } else if (out.compare(k, 6, "&#x27;") == 0 || out.compare(k, 5, "&#39;") == 0) {
      result += '\'';
      k += out.compare(k, 5, "&#39;") == 0 ? 4 : 5;
    } else {
      result += out[k];
    }
  }
  return result;
}

}  // namespace tovik::markdown::testing

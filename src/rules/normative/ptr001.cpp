// PTR001: a pointer sentence ("see", "defined in") whose link leads to a repository's home page or
// to the workspace root instead of the file, symbol or heading that answers the question.
#include <algorithm>
#include <array>

#include "md/destination.hpp"
#include "md/phrase.hpp"
#include "paths/paths.hpp"
#include "rules/normative/rules.hpp"
#include "support/unicode.hpp"
#include "support/utf8.hpp"

namespace tovik::rules::normative {

const RuleText kRepositoryRootPointer{
    "PTR001", "This pointer links to a repository root.",
    "Link to the file, symbol, or heading that answers the reader's question."};

namespace {

// First path segments a hosting service keeps for its own pages: never a repository owner.
constexpr std::string_view kGitHubReserved[] = {
    "about",  "apps",        "collections", "customer-stories", "enterprise", "explore",  "features",
    "login",  "marketplace", "new",         "notifications",    "orgs",       "pricing",  "readme",
    "search", "security",    "settings",    "signup",           "site",       "sponsors", "topics",
    "users"};
constexpr std::string_view kGitLabReserved[] = {"-", "admin", "dashboard", "explore", "help", "users"};
constexpr std::string_view kCodebergReserved[] = {"admin", "explore", "issues", "notifications",
                                                  "org",   "pulls",   "repo",   "user"};
constexpr std::string_view kBitbucketReserved[] = {"account", "dashboard", "plans",
                                                   "product", "site",      "support"};

struct Host {
  std::string_view name;
  std::span<const std::string_view> reserved;
};

constexpr std::array<Host, 4> kHosts{{{"github.com", kGitHubReserved},
                                      {"gitlab.com", kGitLabReserved},
                                      {"codeberg.org", kCodebergReserved},
                                      {"bitbucket.org", kBitbucketReserved}}};

// `https://github.com/owner/project` and the like: exactly an owner and a project on a known host.
bool is_hosted_repository_root(std::string_view destination, std::size_t scheme_end) {
  const std::string scheme = unicode::ascii_lower(destination.substr(0, scheme_end));
  if (scheme != "http" && scheme != "https") return false;
  std::string_view rest = destination.substr(scheme_end + 3);
  const std::size_t slash = rest.find('/');
  const std::string host = unicode::ascii_lower(rest.substr(0, slash));
  auto known = std::find_if(kHosts.begin(), kHosts.end(), [&](const Host& h) { return h.name == host; });
  if (known == kHosts.end() || slash == std::string_view::npos) return false;
  std::string_view path = rest.substr(slash);
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const std::size_t middle = path.find('/');
  if (middle == std::string_view::npos || middle == 0 ||
      path.find('/', middle + 1) != std::string_view::npos) {
    return false;
  }
  const std::string owner = unicode::ascii_lower(path.substr(0, middle));
  return std::find(known->reserved.begin(), known->reserved.end(), owner) == known->reserved.end();
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Every "%" must start a two-digit escape and the result must be UTF-8; otherwise nothing.
std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  if (!utf8::is_valid(out)) return std::nullopt;
  return out;
}

bool has_template_character(std::string_view path) {
  return path.find_first_of(std::string_view("<>${}\0", 6)) != std::string_view::npos;
}

// A local destination that names the workspace root itself once resolved lexically: from the
// document's directory, or from the root for a leading "/". Nothing on disk is consulted.
bool is_local_repository_root(std::string_view destination, const LinkBase& base) {
  std::optional<std::string> decoded = percent_decode(destination);
  if (!decoded || decoded->empty() || has_template_character(*decoded)) return false;
  if (decoded->starts_with("//") || decoded->starts_with("\\\\") || md::is_external_destination(*decoded)) {
    return false;
  }
  std::string path = *decoded;
  std::replace(path.begin(), path.end(), '\\', '/');
  const std::string target = path.front() == '/' ? paths::normalize(base.root + path)
                                                 : paths::normalize(base.document_dir + "/" + path);
  return paths::path_cmp(target, base.root) == 0;
}

bool is_repository_root(std::string_view destination, const LinkBase& base) {
  // Queries, fragments and template placeholders are outside the check.
  if (destination.find_first_of("?#${}") != std::string_view::npos) return false;
  if (std::size_t scheme_end = destination.find("://"); scheme_end != std::string_view::npos) {
    return is_hosted_repository_root(destination, scheme_end);
  }
  if (destination.starts_with("//") || destination.find(':') != std::string_view::npos) return false;
  return is_local_repository_root(destination, base);
}

}  // namespace

std::vector<md::Span> repository_root_pointers(SentenceText& s, const PhraseList& pointer_markers,
                                               const md::Document& doc, const LinkBase& base) {
  std::vector<md::Span> found;
  if (doc.links.empty() || !s.may_contain(pointer_markers)) return found;
  const std::vector<md::TextView>& plain = s.plain();
  const bool marked = std::any_of(plain.begin(), plain.end(), [&](const md::TextView& view) {
    return md::contains_phrase(view.text, pointer_markers.phrases);
  });
  if (!marked) return found;
  const md::Span sentence = s.sentence().span;
  for (const md::RawLink& link : doc.links) {
    if (link.image || link.span.start >= sentence.end || link.span.end <= sentence.start) continue;
    if (!is_repository_root(link.destination, base)) continue;
    // A reference-style link's destination stands in its definition, away from the sentence.
    found.push_back(link.reference ? link.span : link.destination_span);
  }
  return found;
}

}  // namespace tovik::rules::normative

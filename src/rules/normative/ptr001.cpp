// PTR001: a pointer sentence ("see", "defined in") whose link leads to a repository's home page or
// to the workspace root instead of the file, symbol or heading that answers the question.
#include <algorithm>
#include <array>

#include "index/candidates.hpp"
#include "md/phrase.hpp"
#include "rules/normative/rules.hpp"
#include "support/unicode.hpp"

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

// A local destination that names the workspace root itself once resolved lexically, as local
// links are resolved: from the document's directory, or from the root for a leading "/".
bool is_local_repository_root(std::string_view destination, const LinkBase& base) {
  if (!base.document) return false;  // a document outside the workspace has no relative base
  const index::LinkCandidates resolved =
      index::link_candidates(base.root, *base.document, destination, nullptr, true);
  return !resolved.early && !resolved.candidates.empty() && resolved.candidates.front().path.empty();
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

void index_links(LinkBase& base, const md::Document& doc) {
  base.links_by_start.clear();
  base.prefix_end.clear();
  for (std::uint32_t i = 0; i < doc.links.size(); ++i) {
    if (!doc.links[i].image) base.links_by_start.push_back(i);
  }
  std::stable_sort(
      base.links_by_start.begin(), base.links_by_start.end(),
      [&](std::uint32_t a, std::uint32_t b) { return doc.links[a].span.start < doc.links[b].span.start; });
  std::uint32_t furthest = 0;
  for (std::uint32_t i : base.links_by_start) {
    furthest = std::max(furthest, doc.links[i].span.end);
    base.prefix_end.push_back(furthest);
  }
  base.indexed = true;
}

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
  std::vector<std::uint32_t> overlapping;
  if (base.indexed) {
    // Links starting before the sentence ends, walked back until no earlier link reaches into it.
    auto after =
        std::partition_point(base.links_by_start.begin(), base.links_by_start.end(),
                             [&](std::uint32_t i) { return doc.links[i].span.start < sentence.end; });
    for (std::size_t k = static_cast<std::size_t>(after - base.links_by_start.begin()); k-- > 0;) {
      if (base.prefix_end[k] <= sentence.start) break;
      if (doc.links[base.links_by_start[k]].span.end > sentence.start)
        overlapping.push_back(base.links_by_start[k]);
    }
    std::sort(overlapping.begin(), overlapping.end());
  } else {
    for (std::uint32_t i = 0; i < doc.links.size(); ++i) {
      const md::RawLink& link = doc.links[i];
      if (!link.image && link.span.start < sentence.end && link.span.end > sentence.start)
        overlapping.push_back(i);
    }
  }
  for (std::uint32_t i : overlapping) {
    const md::RawLink& link = doc.links[i];
    if (!is_repository_root(link.destination, base)) continue;
    // A reference-style link's destination stands in its definition, away from the sentence.
    found.push_back(link.reference ? link.span : link.destination_span);
  }
  return found;
}

}  // namespace tovik::rules::normative

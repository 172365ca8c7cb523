// PTR001: a pointer sentence ("see", "defined in") whose link leads to a repository's home page or
// to the workspace root instead of the file, symbol or heading that answers the question.
#include <algorithm>
#include <array>
#include <optional>
#include <string>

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

std::string alphanumeric_lower(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (unicode::is_ascii_alphanumeric(static_cast<unsigned char>(c))) out += unicode::ascii_lower(c);
  }
  return out;
}

// The repository's name: the last segment of a hosted destination's path.
std::string_view hosted_name(std::string_view destination) {
  while (!destination.empty() && destination.back() == '/') destination.remove_suffix(1);
  const std::size_t slash = destination.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : destination.substr(slash + 1);
}

bool is_unit_word(std::string_view word) {
  constexpr std::string_view kUnitWords[] = {"repo",  "repos", "repository",   "repositories", "project",
                                             "group", "team",  "organization", "organisation", "org"};
  return std::find(std::begin(kUnitWords), std::end(kUnitWords), word) != std::end(kUnitWords);
}

// "the [kubernetes/release] repository", "[Vite DevTools](https://github.com/vitejs/devtools)",
// "the [project group](...)": the link names the repository, tool or group it leads to.
bool names_its_target(const md::Document& doc, const md::Sentence& sentence, const md::RawLink& link) {
  std::string text;
  for (const md::Fragment& f : sentence.fragments) {
    if (f.kind == md::FragmentKind::link_text && f.span.start >= link.span.start &&
        f.span.end <= link.span.end) {
      text += ' ';
      text += f.text;
    }
  }
  const std::string lowered = unicode::ascii_lower(unicode::trim(text));
  // An autolink or a bare URL shows its destination, which names nothing beyond it.
  if (lowered.empty() || lowered == unicode::ascii_lower(link.destination)) return false;
  std::string_view words = lowered;
  while (!words.empty() && !unicode::is_ascii_alphanumeric(static_cast<unsigned char>(words.back()))) {
    words.remove_suffix(1);
  }
  const std::size_t last_space = words.find_last_of(' ');
  if (is_unit_word(last_space == std::string_view::npos ? words : words.substr(last_space + 1))) return true;
  // The word right after the link.
  std::string_view rest = std::string_view(doc.source).substr(link.span.end);
  std::size_t i = 0;
  while (i < rest.size() && (rest[i] == ' ' || rest[i] == '*' || rest[i] == '_')) ++i;
  std::size_t j = i;
  while (j < rest.size() && unicode::is_ascii_letter(static_cast<unsigned char>(rest[j]))) ++j;
  if (i > 0 && is_unit_word(unicode::ascii_lower(rest.substr(i, j - i)))) return true;
  if (link.destination.find("://") == std::string::npos) return false;
  const std::string name = alphanumeric_lower(hosted_name(link.destination));
  return name.size() >= 3 && alphanumeric_lower(lowered).find(name) != std::string::npos;
}

// The links that the sentence's pointer markers point at: for each marker, the first link that
// ends after the marker starts (the link that holds the marker in its label, or the next one).
// `overlapping` holds the sentence's links (no images) in document order.
std::vector<std::size_t> pointed_links(const md::Document& doc, const std::vector<std::uint32_t>& overlapping,
                                       const std::vector<md::TextView>& plain, const PhraseList& markers) {
  std::vector<std::size_t> pointed;
  for (const md::TextView& view : plain) {
    for (std::string_view phrase : markers.phrases) {
      for (const md::Span& found : md::find_phrase(view.text, phrase)) {
        const md::Span at = md::view_span(view, found.start, found.end);
        for (std::uint32_t l : overlapping) {
          const md::RawLink& link = doc.links[l];
          if (link.span.end > at.start) {
            pointed.push_back(l);
            break;
          }
        }
      }
    }
  }
  return pointed;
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
  std::optional<std::vector<std::size_t>> pointed;
  for (std::uint32_t i : overlapping) {
    const std::size_t l = i;
    const md::RawLink& link = doc.links[l];
    if (!is_repository_root(link.destination, base)) continue;
    // "The [project group](...) would like to specify this later (see [unresolved questions](#u))":
    // a link that names its repository or group, in a sentence whose pointer leads to another
    // link, is a mention, not the pointer's target.
    if (names_its_target(doc, s.sentence(), link)) {
      if (!pointed) pointed = pointed_links(doc, overlapping, plain, pointer_markers);
      if (std::find(pointed->begin(), pointed->end(), l) == pointed->end()) continue;
    }
    // A reference-style link's destination stands in its definition, away from the sentence.
    found.push_back(link.reference ? link.span : link.destination_span);
  }
  return found;
}

}  // namespace tovik::rules::normative

// Kind suggestions. Each signal adds a weight to one kind; the suggestion is the kind with the
// largest total, and its confidence grows with the total, its lead over the next kind and the
// number of independent signals (place and content) that agree.
#include "config/kind_suggest.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace tovik::config {

namespace {

using K = DocumentKind;

constexpr std::size_t kKindCount = 8;  // every kind but generated

std::string lower(std::string_view text) {
  std::string out(text);
  // ASCII only, without the locale lookups of std::tolower: this runs over whole documents.
  for (char& c : out) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
  return out;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// ASCII only, without the locale lookups of std::isalnum.
bool is_alnum(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

std::string quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// ---- Names ------------------------------------------------------------------------------------

struct NameKind {
  std::string_view name;
  K kind;
};

constexpr NameKind kFolderNames[] = {
    {"guide", K::howto},
    {"guides", K::howto},
    {"tutorial", K::howto},
    {"tutorials", K::howto},
    {"how-to", K::howto},
    {"howto", K::howto},
    {"how-tos", K::howto},
    {"howtos", K::howto},
    {"getting-started", K::howto},
    {"get-started", K::howto},
    {"quickstart", K::howto},
    {"recipes", K::howto},
    {"cookbook", K::howto},
    {"usage", K::howto},
    {"faq", K::reference},
    {"concepts", K::reference},
    {"explanation", K::reference},
    {"explanations", K::reference},
    {"understanding", K::reference},
    {"reference", K::reference},
    {"references", K::reference},
    {"api", K::reference},
    {"cli", K::reference},
    {"config", K::reference},
    {"configuration", K::reference},
    {"options", K::reference},
    {"settings", K::reference},
    {"commands", K::reference},
    {"glossary", K::reference},
    {"governance", K::reference},
    {"policies", K::reference},
    {"slos", K::reference},
    {"specs", K::reference},
    {"specifications", K::reference},
    {"processes", K::howto},
    {"adr", K::adr},
    {"adrs", K::adr},
    {"decisions", K::adr},
    {"decision-records", K::adr},
    {"runbook", K::runbook},
    {"runbooks", K::runbook},
    {"playbook", K::runbook},
    {"playbooks", K::runbook},
    {"plan", K::plan},
    {"plans", K::plan},
    {"roadmap", K::plan},
    {"proposals", K::plan},
    {"rfcs", K::plan},
    {"rfc", K::plan},
    {"events", K::plan},
    {"planning", K::plan},
    {"style-guide", K::reference},
    {"changelog", K::changelog},
    {"changelogs", K::changelog},
    {"release-notes", K::changelog},
    {"release_notes", K::changelog},
    {"releasenotes", K::changelog},
    {"blog", K::changelog},
    {"changes", K::changelog},
    {"releases", K::changelog},
    // Dated records: meeting notes, elections, reports. None of the kinds is made for them; a
    // change log, the dated record of what happened, is the nearest.
    {"minutes", K::changelog},
    {"meeting-notes", K::changelog},
    {"meeting-notes-archive", K::changelog},
    {"meeting_notes", K::changelog},
    {"meetings", K::changelog},
    {"session-notes", K::changelog},
    {"unconference-notes", K::changelog},
    {"elections", K::changelog},
    {"retrospectives", K::changelog},
    {"retros", K::changelog},
    {"transparency-reports", K::changelog},
    {"annual-reports", K::changelog},
    {"handbooks", K::howto},
    {"role-handbooks", K::howto},
    {"agents", K::agents},
    {"prompts", K::agents},
    {"skills", K::agents},
    {".claude", K::agents},
    {".cursor", K::agents},
};

// File names without extension, lowercase.
constexpr NameKind kFileNames[] = {
    {"readme", K::readme},
    {"changelog", K::changelog},
    {"changes", K::changelog},
    {"history", K::changelog},
    {"news", K::changelog},
    {"release-notes", K::changelog},
    {"release_notes", K::changelog},
    {"agents", K::agents},
    {"claude", K::agents},
    {"gemini", K::agents},
    {"skill", K::agents},
    {"copilot-instructions", K::agents},
    {"contributing", K::howto},
    {"security", K::howto},
    {"support", K::howto},
    {"charter", K::reference},
    {"style", K::reference},
    {"styleguide", K::reference},
    {"style-guide", K::reference},
    {"style_guide", K::reference},
    {"glossary", K::reference},
    {"roadmap", K::plan},
    {"todo", K::plan},
    {"benchmarks", K::reference},
    {"governance", K::reference},
    {"code-of-conduct", K::reference},
    {"code_of_conduct", K::reference},
    {"values", K::reference},
};

// Weaker names: a word of the file name that usually tells the kind.
constexpr NameKind kFileWords[] = {
    {"install", K::howto},
    {"installation", K::howto},
    {"installing", K::howto},
    {"setup", K::howto},
    {"getting-started", K::howto},
    {"quickstart", K::howto},
    {"tutorial", K::howto},
    {"guide", K::howto},
    {"migration", K::howto},
    {"migrating", K::howto},
    {"upgrading", K::howto},
    {"howto", K::howto},
    {"how-to", K::howto},
    {"reference", K::reference},
    {"api", K::reference},
    {"cli", K::reference},
    {"configuration", K::reference},
    {"options", K::reference},
    {"settings", K::reference},
    {"glossary", K::reference},
    {"faq", K::reference},
    {"runbook", K::runbook},
    {"playbook", K::runbook},
    {"troubleshooting", K::runbook},
    {"incident", K::runbook},
    {"plan", K::plan},
    {"proposal", K::plan},
    {"milestones", K::plan},
    {"adr", K::adr},
    {"decision", K::adr},
    {"release-notes", K::changelog},
    {"guidelines", K::reference},  // rules of conduct and use more often than procedures
    {"handbook", K::howto},
    {"checklist", K::howto},
    {"onboarding", K::howto},
    {"process", K::howto},
    {"procedure", K::howto},
    {"workflow", K::howto},
    {"policy", K::reference},
    {"conventions", K::reference},
    {"terminology", K::reference},
    {"minutes", K::changelog},
    {"retro", K::changelog},
    {"retrospective", K::changelog},
    {"appendix", K::reference},
    {"roadmap", K::plan},
    {"vision", K::plan},
    {"backlog", K::plan},
    {"strategy", K::plan},
    {"agenda", K::changelog},
    {"governance", K::reference},
    {"membership", K::reference},
    {"permissions", K::reference},
    {"requirements", K::reference},
    {"responsibilities", K::reference},
    {"specification", K::reference},
    {"spec", K::reference},
    {"charter", K::reference},
    {"ladder", K::reference},  // the roles of a group and what each asks
    {"role", K::reference},
    {"roles", K::reference},
    {"criteria", K::reference},
    {"limits", K::reference},
    {"thresholds", K::reference},
    {"offboarding", K::howto},
    {"goals", K::plan},
};

// Parts of a name that tell a dated record, compared inside the lowercase name.
constexpr std::string_view kRecordNames[] = {
    "annual-report",   "annual_report", "meeting-notes", "meeting_notes",       "meeting-minutes",
    "meeting_minutes", "_minutes",      "-minutes",      "transparency-report", "election-results",
};

// A year from 1970 to 2099 at `text`'s start.
bool year_at(std::string_view text) {
  return text.size() >= 4 && is_digit(text[0]) && is_digit(text[1]) && is_digit(text[2]) &&
         is_digit(text[3]) &&
         ((text[0] == '1' && text[1] == '9' && text[2] >= '7') || (text[0] == '2' && text[1] == '0')) &&
         (text.size() == 4 || !is_digit(text[4]));
}

// "ch03-01-...", "chapter_2", "chapter-10": a chapter of a book, numbered.
bool chapter_name(std::string_view stem) {
  if (stem.starts_with("chapter"))
    stem.remove_prefix(7);
  else if (stem.starts_with("ch"))
    stem.remove_prefix(2);
  else
    return false;
  if (!stem.empty() && (stem.front() == '-' || stem.front() == '_')) stem.remove_prefix(1);
  return !stem.empty() && is_digit(stem.front());
}

std::optional<K> find_name(std::span<const NameKind> table, std::string_view name) {
  for (const NameKind& entry : table) {
    if (entry.name == name) return entry.kind;
  }
  return std::nullopt;
}

// ---- Headings -----------------------------------------------------------------------------------

// A heading lowercased, without its numbering ("1.", "2)", "Step 3:") and final punctuation.
std::string heading_key(std::string_view heading) {
  std::string text = lower(trim(heading));
  std::string_view view = text;
  std::size_t i = 0;
  while (i < view.size() && (is_digit(view[i]) || view[i] == '.')) ++i;
  if (i > 0 && i < view.size() && (view[i] == ' ' || view[i] == ')')) view.remove_prefix(i + 1);
  view = trim(view);
  while (!view.empty() && (view.back() == ':' || view.back() == '?' || view.back() == '.'))
    view.remove_suffix(1);
  return std::string(trim(view));
}

struct HeadingKind {
  std::string_view heading;
  K kind;
};

constexpr HeadingKind kSectionHeadings[] = {
    // Decision records.
    {"context", K::adr},
    {"context and problem statement", K::adr},
    {"decision", K::adr},
    {"decision outcome", K::adr},
    {"decision drivers", K::adr},
    {"considered options", K::adr},
    {"consequences", K::adr},
    {"status", K::adr},
    {"alternatives considered", K::adr},
    {"pros and cons of the options", K::adr},
    // Operational procedures.
    {"symptoms", K::runbook},
    {"symptom", K::runbook},
    {"cause", K::runbook},
    {"causes", K::runbook},
    {"diagnosis", K::runbook},
    {"recovery", K::runbook},
    {"mitigation", K::runbook},
    {"rollback", K::runbook},
    {"escalation", K::runbook},
    {"alerts", K::runbook},
    {"impact", K::runbook},
    {"remediation", K::runbook},
    {"resolution", K::runbook},
    {"triage", K::runbook},
    // Plans.
    {"goals", K::plan},
    {"non-goals", K::plan},
    {"goals and non-goals", K::plan},
    {"milestones", K::plan},
    {"timeline", K::plan},
    {"open questions", K::plan},
    {"proposal", K::plan},
    {"motivation", K::plan},
    {"risks", K::plan},
    {"risks and mitigations", K::plan},
    {"success criteria", K::plan},
    {"roadmap", K::plan},
    {"phases", K::plan},
    {"deliverables", K::plan},
    {"future work", K::plan},
    {"action items", K::plan},
    // Catalogues and contracts.
    {"options", K::reference},
    {"flags", K::reference},
    {"fields", K::reference},
    {"parameters", K::reference},
    {"arguments", K::reference},
    {"properties", K::reference},
    {"methods", K::reference},
    {"returns", K::reference},
    {"return value", K::reference},
    {"syntax", K::reference},
    {"type", K::reference},
    {"default", K::reference},
    {"environment variables", K::reference},
    {"commands", K::reference},
    {"api", K::reference},
    {"api reference", K::reference},
    {"reference", K::reference},
    {"glossary", K::reference},
    {"definition", K::reference},
    {"definitions", K::reference},
    {"terminology", K::reference},
    {"faq", K::reference},
    {"faqs", K::reference},
    {"frequently asked questions", K::reference},
    // Rules a group keeps: who may do what, and what is asked of them.
    {"requirements", K::reference},
    {"eligibility", K::reference},
    {"roles", K::reference},
    {"roles and responsibilities", K::reference},
    {"responsibilities", K::reference},
    {"responsibilities and privileges", K::reference},
    {"expectations", K::reference},
    {"permissions", K::reference},
    {"scope", K::reference},
    {"principles", K::reference},
    {"values", K::reference},
    {"policy", K::reference},
    {"rules", K::reference},
    {"limitations", K::reference},
    {"role description", K::reference},
    {"time commitment", K::reference},
    {"skills and qualifications", K::reference},
    {"what's expected", K::reference},
    {"what’s expected", K::reference},
    // How a group chooses its members and decides.
    {"eligibility for voting", K::reference},
    {"eligibility for candidacy", K::reference},
    {"length of terms", K::reference},
    {"term limits", K::reference},
    {"vacancies", K::reference},
    {"decision making", K::reference},
    {"decision-making", K::reference},
    {"quorum", K::reference},
    {"voting", K::reference},
    {"checklist", K::howto},
    // Procedures.
    {"prerequisites", K::howto},
    {"before you begin", K::howto},
    {"steps", K::howto},
    {"installation", K::howto},
    {"next steps", K::howto},
    {"verify", K::howto},
    {"troubleshooting", K::howto},
    // Change records.
    {"unreleased", K::changelog},
    {"added", K::changelog},
    {"changed", K::changelog},
    {"fixed", K::changelog},
    {"removed", K::changelog},
    {"deprecated", K::changelog},
    {"bug fixes", K::changelog},
    {"features", K::changelog},
    {"breaking changes", K::changelog},
};

// Verbs that open the title of a procedure.
constexpr std::string_view kImperativeVerbs[] = {
    "install",
    "configure",
    "set up",
    "setting up",
    "create",
    "add",
    "run",
    "build",
    "deploy",
    "use",
    "using",
    "enable",
    "update",
    "write",
    "writing",
    "migrate",
    "migrating",
    "upgrade",
    "upgrading",
    "start",
    "connect",
    "publish",
    "test",
    "debug",
    "define",
    "how to",
    "getting started",
    "get started",
    // The same verbs as the titles of procedures often name them: "Adding a new member".
    "adding",
    "creating",
    "running",
    "building",
    "deploying",
    "enabling",
    "updating",
    "requesting",
    "opening",
    "getting",
    "submitting",
    "measuring",
    "profiling",
    "monitoring",
    "instrumenting",
    "offboarding",
    "onboarding",
    "publishing",
    "releasing",
    "preparing",
    "configuring",
    "installing",
};

// What a title calls its document: the head noun of its phrase ("Calendar and Meeting
// Guidelines", "Mentee Guide for Group Mentoring", "Role: SIG Chair").
constexpr NameKind kTitleHeads[] = {
    {"guide", K::howto},
    {"guides", K::howto},
    {"user guide", K::howto},
    {"handbook", K::howto},
    {"tutorial", K::howto},
    {"process", K::howto},
    {"procedure", K::howto},
    {"procedures", K::howto},
    {"workflow", K::howto},
    {"instructions", K::howto},
    {"checklist", K::howto},
    {"howto", K::howto},
    {"quickstart", K::howto},
    {"quick start", K::howto},
    {"style guide", K::reference},  // rules of writing, not a procedure
    {"guidelines", K::reference},
    {"policy", K::reference},
    {"policies", K::reference},
    {"conventions", K::reference},
    {"rules", K::reference},
    {"charter", K::reference},
    {"charters", K::reference},
    {"reference", K::reference},
    {"glossary", K::reference},
    {"faq", K::reference},
    {"faqs", K::reference},
    {"specification", K::reference},
    {"specifications", K::reference},
    {"requirements", K::reference},
    {"responsibilities", K::reference},
    {"values", K::reference},
    {"standards", K::reference},
    {"criteria", K::reference},
    {"terminology", K::reference},
    {"definition", K::reference},
    {"definitions", K::reference},
    {"permissions", K::reference},
    {"role", K::reference},  // what a role asks and allows
    {"roles", K::reference},
    {"lead", K::reference},
    {"chair", K::reference},
    {"ladder", K::reference},
    {"list", K::reference},  // "Moderator list", "List of contributors with access"
    {"limits", K::reference},
    {"thresholds", K::reference},
    {"runbook", K::runbook},
    {"playbook", K::runbook},
    {"roadmap", K::plan},
    {"plan", K::plan},
    {"proposal", K::plan},
    {"vision", K::plan},
    {"goals", K::plan},
    {"backlog", K::plan},
    {"curriculum", K::plan},
    {"position statement", K::adr},
    {"decision record", K::adr},
    {"adr", K::adr},
    {"changelog", K::changelog},
    {"release notes", K::changelog},
    {"meeting notes", K::changelog},
    {"session notes", K::changelog},
    {"minutes", K::changelog},
    {"retrospective", K::changelog},
    {"annual report", K::changelog},
    {"transparency report", K::changelog},
};

// Words after which a title's phrase goes on to its subject: "Guide *for* mentees".
constexpr std::string_view kPrepositions[] = {"for",  "of", "in",    "on", "to", "with",
                                              "from", "by", "about", "at", "vs"};

bool is_preposition(std::string_view word) {
  return std::find(std::begin(kPrepositions), std::end(kPrepositions), word) != std::end(kPrepositions);
}

// The kind of a one-word title head, looked up among the heads that open with its letter: this
// runs for every document.
std::optional<K> title_head_word(std::string_view word) {
  static const auto kByFirst = [] {
    std::array<std::vector<NameKind>, 26> by_first;
    for (const NameKind& entry : kTitleHeads) {
      if (entry.name.find(' ') == std::string_view::npos)
        by_first[static_cast<std::size_t>(entry.name[0] - 'a')].push_back(entry);
    }
    return by_first;
  }();
  if (word.empty() || word[0] < 'a' || word[0] > 'z') return std::nullopt;
  return find_name(kByFirst[static_cast<std::size_t>(word[0] - 'a')], word);
}

// The kind a title names with its head noun, or nothing. The title is cut into parts at colons,
// parentheses and dashes ("Role: SIG Chair", "Extensions (position statement)"); in each part the
// phrase before its first preposition ends with the head; the first part whose head names a kind
// decides.
std::optional<K> title_head_kind(std::string_view title) {
  if (title.empty()) return std::nullopt;
  // Lowercased into a buffer on the stack: this runs for every document, and most titles are longer
  // than a string keeps in place. A head lies in a title's first 160 bytes.
  std::array<char, 160> buffer;
  const std::size_t size = std::min(title.size(), buffer.size());
  for (std::size_t i = 0; i < size; ++i) {
    char c = title[i];
    buffer[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
  }
  std::string_view text(buffer.data(), size);
  if (text.ends_with("code of conduct")) return K::reference;
  // Dashes between words part a title as colons do.
  if (text.find_first_of("-\xe2") != std::string_view::npos) {
    for (std::string_view dash : {" - ", "\u2013", "\u2014"}) {
      for (std::size_t at = text.find(dash); at != std::string_view::npos; at = text.find(dash, at + 1))
        std::fill_n(buffer.begin() + static_cast<std::ptrdiff_t>(at), dash.size(), ':');
    }
  }
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of(":()[]|", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(start, end - start);
    start = end + 1;
    std::array<std::string_view, 2> last{};  // the two words before the first preposition
    std::size_t i = 0;
    while (i < part.size()) {
      while (i < part.size() && !is_alnum(part[i])) ++i;
      std::size_t word_start = i;
      while (i < part.size() && (is_alnum(part[i]) || part[i] == '\'')) ++i;
      if (i == word_start) break;
      std::string_view word = part.substr(word_start, i - word_start);
      if (is_preposition(word)) break;
      if (last[1].empty() || !std::all_of(word.begin(), word.end(), [](char c) { return is_digit(c); })) {
        last[0] = last[1];
        last[1] = word;
      }
    }
    if (last[1].empty()) continue;
    if (!last[0].empty()) {
      // "style guide", "position statement": the two words as one entry, without building it.
      for (const NameKind& entry : kTitleHeads) {
        if (entry.name.size() == last[0].size() + 1 + last[1].size() && entry.name.starts_with(last[0]) &&
            entry.name[last[0].size()] == ' ' && entry.name.ends_with(last[1]))
          return entry.kind;
      }
    }
    if (auto kind = title_head_word(last[1])) return kind;
  }
  return std::nullopt;
}

// The value of `title:` in YAML frontmatter, unquoted, when it is a plain one-line string.
std::string_view frontmatter_title(std::string_view raw) {
  std::size_t at = raw.starts_with("title:") ? 0 : raw.find("\ntitle:");
  if (at == std::string_view::npos) return {};
  at += raw[at] == '\n' ? 7 : 6;
  std::string_view value = raw.substr(
      at, raw.find('\n', at) == std::string_view::npos ? std::string_view::npos : raw.find('\n', at) - at);
  value = trim(value);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

// How the sections of a procedure are named: the task each one does ("Running the tests",
// "Adding a declared feature", "How to log").
constexpr std::string_view kTaskHeadingVerbs[] = {
    "how to",     "installing", "configuring",  "setting up", "creating",   "adding",        "running",
    "building",   "deploying",  "enabling",     "disabling",  "updating",   "writing",       "migrating",
    "upgrading",  "connecting", "publishing",   "debugging",  "defining",   "requesting",    "submitting",
    "preparing",  "releasing",  "cleaning up",  "removing",   "generating", "registering",   "validating",
    "processing", "reviewing",  "filing",       "choosing",   "joining",    "becoming",      "signing up",
    "testing",    "profiling",  "benchmarking", "measuring",  "monitoring", "instrumenting", "install",
    "configure",  "set up",     "create",       "add",        "run",        "deploy",        "enable",
    "update",     "migrate",    "upgrade",      "request",    "submit",     "clone",
};

// The task verbs that open with `first`: each heading is compared with a few of them only.
std::span<const std::string_view> task_heading_verbs(char first) {
  static const auto kByFirst = [] {
    std::array<std::vector<std::string_view>, 26> by_first;
    for (std::string_view verb : kTaskHeadingVerbs)
      by_first[static_cast<std::size_t>(verb[0] - 'a')].push_back(verb);
    return by_first;
  }();
  if (first < 'a' || first > 'z') return {};
  return kByFirst[static_cast<std::size_t>(first - 'a')];
}

bool starts_with_word(std::string_view text, std::string_view word) {
  return text.starts_with(word) &&
         (text.size() == word.size() || !std::isalnum(static_cast<unsigned char>(text[word.size()])));
}

// "1.2", "v1.2.3", "[1.0.0] - 2024-01-02", "2024-01-02": a heading that opens with a version or
// a date.
bool version_heading(std::string_view key) {
  std::string_view text = key;
  if (text.starts_with('[')) text.remove_prefix(1);
  if (text.starts_with("version ")) text.remove_prefix(8);
  if (text.starts_with('v')) text.remove_prefix(1);
  std::size_t digits = 0;
  while (digits < text.size() && is_digit(text[digits])) ++digits;
  if (digits == 0 || digits >= text.size()) return false;
  if (text[digits] == '.' && digits + 1 < text.size() && is_digit(text[digits + 1])) {
    if (text.size() != key.size()) return true;  // "v1.2", "[1.2]", "version 1.2"
    // "3.1 Trigger" numbers a section; "1.2.0", "1.2 (2020-01-01)" and "1.2 - beta" name a release.
    std::size_t end = digits + 1;
    while (end < text.size() && is_digit(text[end])) ++end;
    if (end + 1 < text.size() && text[end] == ' ' &&
        std::isalpha(static_cast<unsigned char>(text[end + 1]))) {
      return false;
    }
    return true;
  }
  return digits == 4 && (text[4] == '-' || text[4] == '/') && text.size() >= 10 && is_digit(text[5]) &&
         is_digit(text[6]);
}

// "August 17, 2016", "17 Aug 2016", "March 2024": a heading that opens with a date written with
// the month's name, and has its year.
bool month_date_heading(std::string_view key) {
  static constexpr std::string_view kMonths[] = {"january",   "february", "march",    "april",
                                                 "may",       "june",     "july",     "august",
                                                 "september", "october",  "november", "december"};
  std::string_view text = key;
  std::size_t day = 0;
  while (day < text.size() && day < 2 && is_digit(text[day])) ++day;
  if (day > 0) {
    if (day >= text.size() || text[day] != ' ') return false;
    text.remove_prefix(day + 1);
  }
  bool month = false;
  for (std::string_view name : kMonths) {
    // The full name or its first three letters ("aug", "sept" is not used alone).
    for (std::string_view form : {name, name.substr(0, 3)}) {
      if (text.starts_with(form) && (text.size() == form.size() || text[form.size()] == ' ' ||
                                     text[form.size()] == '.' || text[form.size()] == ',')) {
        text.remove_prefix(form.size());
        month = true;
        break;
      }
    }
    if (month) break;
  }
  if (!month) return false;
  // Within the next few characters: an optional day, then the year.
  std::string_view rest = text.substr(0, std::min<std::size_t>(text.size(), 12));
  for (std::size_t i = 0; i + 4 <= rest.size(); ++i) {
    if ((i == 0 || !is_digit(rest[i - 1])) && year_at(rest.substr(i))) return true;
  }
  return false;
}

// ---- Content ------------------------------------------------------------------------------------

bool shell_language(std::string_view language) {
  static constexpr std::string_view kShells[] = {"sh",   "bash",          "shell",     "console",    "zsh",
                                                 "fish", "cmd",           "bat",       "powershell", "ps1",
                                                 "pwsh", "shell-session", "sh-session"};
  std::string key = lower(language);
  return std::find(std::begin(kShells), std::end(kShells), key) != std::end(kShells);
}

// The text of a list item after its marker and an optional task box.
std::string_view item_text(std::string_view item) {
  std::size_t i = 0;
  while (i < item.size() && (item[i] == ' ' || item[i] == '\t')) ++i;
  while (i < item.size() && (is_digit(item[i]) || item[i] == '-' || item[i] == '*' || item[i] == '+' ||
                             item[i] == '.' || item[i] == ')'))
    ++i;
  while (i < item.size() && item[i] == ' ') ++i;
  item.remove_prefix(i);
  if (item.starts_with("[ ] ") || item.starts_with("[x] ") || item.starts_with("[X] ")) item.remove_prefix(4);
  return item;
}

// "[Installation](ch01-01-installation.md)": an item that is one link to a local page and nothing
// else.
bool link_only(std::string_view item) {
  item = trim(item.substr(0, item.find('\n')));  // the entry's own line, without its nested entries
  if (!item.starts_with('[') || !item.ends_with(')')) return false;
  std::size_t middle = item.find("](");
  if (middle == std::string_view::npos) return false;
  std::string_view target = item.substr(middle + 2, item.size() - middle - 3);
  return target.find("://") == std::string_view::npos && target.find(')') == std::string_view::npos &&
         item.find(']', 1) == middle;
}

// Verbs that open the steps of a procedure.
constexpr std::string_view kStepVerbs[] = {
    "add",        "apply",    "ask",      "assign",    "build",   "call",      "cd",      "change",
    "check",      "choose",   "clean",    "click",     "clone",   "commit",    "compile", "configure",
    "confirm",    "connect",  "copy",     "create",    "define",  "delete",    "deploy",  "disable",
    "download",   "edit",     "enable",   "enter",     "ensure",  "execute",   "export",  "fill",
    "find",       "follow",   "fork",     "generate",  "get",     "go",        "import",  "include",
    "initialize", "insert",   "install",  "invoke",    "join",    "launch",    "list",    "log",
    "login",      "make",     "merge",    "mkdir",     "modify",  "mount",     "move",    "navigate",
    "note",       "open",     "paste",    "pick",      "place",   "post",      "press",   "provide",
    "publish",    "pull",     "push",     "put",       "read",    "rebase",    "reach",   "register",
    "reload",     "remove",   "rename",   "replace",   "request", "restart",   "restore", "return",
    "review",     "run",      "save",     "schedule",  "search",  "select",    "send",    "set",
    "share",      "sign",     "specify",  "start",     "stop",    "submit",    "switch",  "tag",
    "test",       "try",      "type",     "uninstall", "unpack",  "update",    "upgrade", "upload",
    "use",        "verify",   "visit",    "wait",      "write",   "then",      "next",    "finally",
    "first",      "now",      "if",       "once",      "when",    "implement", "declare", "identify",
    "determine",  "document", "decide",   "announce",  "prepare", "draft",     "contact", "coordinate",
    "notify",     "approve",  "label",    "close",     "comment", "file",      "collect", "gather",
    "keep",       "avoid",    "consider", "do",        "don",     "see",       "look",    "watch",
    "remember",   "append",   "wire",     "plug",      "attach",  "bump",      "rerun",   "retry",
    "discuss",    "propose",
};

// Whether a list item opens with a verb of a procedure ("Run `make`", "**Open** the file",
// "Then restart it").
bool imperative_item(std::string_view item) {
  while (!item.empty() && (item.front() == '*' || item.front() == '_' || item.front() == '[' ||
                           item.front() == '`' || item.front() == ' '))
    item.remove_prefix(1);
  std::size_t end = 0;
  while (end < item.size() && std::isalpha(static_cast<unsigned char>(item[end]))) ++end;
  if (end == 0) return false;
  std::string word = lower(item.substr(0, end));
  return std::find(std::begin(kStepVerbs), std::end(kStepVerbs), word) != std::end(kStepVerbs);
}

// "Week 3: Enhancements", "Phase 2", "Sprint 4 - Review": a heading that dates a part of a
// schedule.
bool schedule_heading(std::string_view lowered) {
  for (std::string_view unit : {"week ", "phase ", "sprint ", "milestone "}) {
    if (lowered.starts_with(unit) && lowered.size() > unit.size() && is_digit(lowered[unit.size()]))
      return true;
  }
  return false;
}

// "Step 3: Deploy", "Step 1 — Get the change", "2. Request a review": a heading that numbers a
// step of a procedure.
bool step_heading(std::string_view lowered) {
  if (lowered.starts_with("step ") && lowered.size() > 5 && is_digit(lowered[5])) return true;
  std::size_t digits = 0;
  while (digits < lowered.size() && is_digit(lowered[digits])) ++digits;
  if (digits == 0 || digits > 2 || digits + 1 >= lowered.size()) return false;
  if (lowered[digits] != '.' && lowered[digits] != ')') return false;
  std::string_view rest = lowered.substr(digits + 1);
  if (rest.empty() || rest.front() != ' ') return false;
  return imperative_item(trim(rest));
}

// Column names of an option, flag or field table.
bool catalogue_table(std::string_view header) {
  static constexpr std::string_view kColumns[] = {"option",   "flag",     "field",  "parameter", "argument",
                                                  "default",  "property", "type",   "key",       "setting",
                                                  "variable", "command",  "method", "attribute", "name"};
  std::string text = lower(header);
  int hits = 0;
  for (std::string_view column : kColumns) {
    if (text.find(column) != std::string::npos) ++hits;
  }
  return hits >= 1;
}

// Phrases that address an assistant rather than a human reader.
constexpr std::string_view kAssistantPhrases[] = {
    "you are a ",    "you are an ",    "your task is",  "as an ai",  "ai agent",   "coding agent",
    "ai assistant",  "language model", "llm",           "claude",    "copilot",    "the agent ",
    "agents should", "agents must",    "the assistant", "you must ", "the model ", "subagent",
};

// Which of the phrases occur in the lowercase text, found in one pass: at each position only the
// phrases that open with its two characters are compared, so a long page costs one scan rather
// than one search per phrase.
std::array<bool, std::size(kAssistantPhrases)> assistant_phrases_in(std::string_view text) {
  std::array<bool, std::size(kAssistantPhrases)> found{};
  std::array<std::uint32_t, 256> by_first{};  // bit i: phrase i opens with this character
  for (std::size_t i = 0; i < std::size(kAssistantPhrases); ++i)
    by_first[static_cast<unsigned char>(kAssistantPhrases[i][0])] |= std::uint32_t{1} << i;
  for (std::size_t at = 0; at < text.size(); ++at) {
    std::uint32_t candidates = by_first[static_cast<unsigned char>(text[at])];
    while (candidates != 0) {
      const std::size_t i = static_cast<std::size_t>(std::countr_zero(candidates));
      candidates &= candidates - 1;
      std::string_view phrase = kAssistantPhrases[i];
      if (!found[i] && text.size() - at >= phrase.size() && text[at + 1] == phrase[1] &&
          text.compare(at, phrase.size(), phrase) == 0) {
        found[i] = true;
      }
    }
  }
  return found;
}

// What an opening paragraph says its page is for: "This guide is for ...", "This document covers
// the steps needed to ...", "This document serves as a catalog of ...". The kind, and the words of
// the paragraph that say it.
struct Purpose {
  K kind;
  std::string_view words;
  double weight;  // a page that names itself ("this guide") says less than one that says what it holds
  std::string_view phrase = {};  // when `words` is only the subject: the phrase that tells the kind
};

// "Status: Accepted", "**Status:** Superseded": the status line a decision record opens with.
bool decision_status_line(std::string_view paragraph) {
  paragraph = paragraph.substr(0, std::min<std::size_t>(paragraph.size(), 400));
  if (paragraph.find("tatus") == std::string_view::npos) return false;  // most paragraphs: no copy
  std::string text = lower(paragraph.substr(0, std::min<std::size_t>(paragraph.size(), 400)));
  for (std::size_t at = text.find("status"); at != std::string::npos; at = text.find("status", at + 1)) {
    if (at > 0 && text[at - 1] != '\n' && text[at - 1] != '*' && text[at - 1] != '_') continue;
    std::size_t i = at + 6;
    while (i < text.size() && (text[i] == '*' || text[i] == '_' || text[i] == ':' || text[i] == ' ')) ++i;
    if (text.find(':', at) >= i) continue;  // "Status" must be followed by a colon
    std::string_view value = std::string_view(text).substr(i);
    for (std::string_view status : {"accepted", "proposed", "superseded", "rejected", "deprecated"}) {
      if (starts_with_word(value, status)) return true;
    }
  }
  return false;
}

std::optional<Purpose> stated_purpose(std::string_view paragraph) {
  struct Phrase {
    std::string_view text;
    K kind;
  };
  // What the page calls itself.
  static constexpr Phrase kSelf[] = {
      {"guide", K::howto},     {"tutorial", K::howto},   {"checklist", K::howto},
      {"procedure", K::howto}, {"policy", K::reference}, {"proposal", K::plan},
  };
  // What a document, doc, page or area says it holds.
  static constexpr Phrase kHolds[] = {
      {"steps", K::howto},           {"how to", K::howto},        {"instructions", K::howto},
      {"procedure", K::howto},       {"workflow", K::howto},      {"the process for", K::howto},
      {"the process of", K::howto},  {"this process", K::howto},  {"tasks", K::howto},
      {"list of", K::reference},     {"catalog", K::reference},   {"overview of", K::reference},
      {"conventions", K::reference}, {"lists all", K::reference}, {"will list", K::reference},
  };
  paragraph = paragraph.substr(0, std::min<std::size_t>(paragraph.size(), 400));
  if (paragraph.find("his ") == std::string_view::npos) return std::nullopt;  // most paragraphs: no copy
  std::string text = lower(paragraph);
  for (std::size_t at = text.find("this "); at != std::string::npos; at = text.find("this ", at + 1)) {
    if (at > 0 && std::isalnum(static_cast<unsigned char>(text[at - 1]))) continue;
    std::string_view rest = std::string_view(text).substr(at + 5);
    std::size_t noun_end = 0;
    while (noun_end < rest.size() && std::isalpha(static_cast<unsigned char>(rest[noun_end]))) ++noun_end;
    std::string_view noun = rest.substr(0, noun_end);
    for (const Phrase& self : kSelf) {
      if (noun == self.text) return Purpose{self.kind, paragraph.substr(at, 5 + noun_end), 1.0, {}};
    }
    if (noun != "document" && noun != "doc" && noun != "page" && noun != "area") continue;
    std::string_view sentence = rest.substr(0, std::min(rest.find('.'), std::size_t{200}));
    std::size_t best = std::string_view::npos;
    const Phrase* found = nullptr;
    for (const Phrase& holds : kHolds) {
      std::size_t where = sentence.find(holds.text);
      if (where < best) {
        best = where;
        found = &holds;
      }
    }
    if (found) {
      std::size_t end = 5 + best + found->text.size();
      if (end > 48) {
        // "This document (created by ...) outlines ... how to": the subject, then the phrase.
        std::size_t subject = 5 + noun_end;
        return Purpose{found->kind, paragraph.substr(at, subject), 1.5,
                       paragraph.substr(at + 5 + best, found->text.size())};
      }
      return Purpose{found->kind, paragraph.substr(at, end), 1.5, {}};
    }
    return std::nullopt;  // the page speaks of itself, but not of a kind
  }
  return std::nullopt;
}

class Scores {
 public:
  void add(K kind, double weight, std::string description, bool place) {
    signals_.push_back({kind, weight, std::move(description), place});
    auto& slot = totals_[static_cast<std::size_t>(kind)];
    slot.score += weight;
    if (place) {
      slot.place = true;
    } else {
      ++slot.content;
    }
  }

  std::optional<SuggestedKind> decide() const {
    std::size_t best = kKindCount;
    double second = 0;
    for (std::size_t i = 0; i < kKindCount; ++i) {
      if (totals_[i].score <= 0) continue;
      if (best == kKindCount || totals_[i].score > totals_[best].score) {
        if (best != kKindCount) second = std::max(second, totals_[best].score);
        best = i;
      } else {
        second = std::max(second, totals_[i].score);
      }
    }
    if (best == kKindCount) return std::nullopt;
    const Total& total = totals_[best];
    // Independent kinds of evidence: the place counts once, each content signal once.
    std::size_t evidence = (total.place ? 1 : 0) + total.content;
    Confidence confidence = Confidence::low;
    if (total.score >= 4 && total.score >= 2 * second && evidence >= 2) {
      confidence = Confidence::high;
    } else if (total.score >= 5 && total.score >= 4 * second) {
      confidence = Confidence::high;  // one decisive signal and little against it
    } else if (total.score >= 3 && second == 0 && evidence >= 2) {
      confidence = Confidence::high;  // the place and the content agree, and nothing speaks against
    } else if (total.score >= 2.5 && total.score >= 1.5 * second) {
      confidence = Confidence::medium;
    }
    SuggestedKind suggestion{static_cast<K>(best), confidence, total.score, {}, {}};
    for (const KindSignal& signal : signals_) {
      (signal.kind == suggestion.kind ? suggestion.signals : suggestion.against).push_back(signal);
    }
    auto stronger = [](const KindSignal& a, const KindSignal& b) { return a.weight > b.weight; };
    std::stable_sort(suggestion.signals.begin(), suggestion.signals.end(), stronger);
    std::stable_sort(suggestion.against.begin(), suggestion.against.end(), stronger);
    return suggestion;
  }

 private:
  struct Total {
    double score = 0;
    bool place = false;
    std::size_t content = 0;
  };
  std::array<Total, kKindCount> totals_{};
  std::vector<KindSignal> signals_;
};

std::string plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

void place_signals(std::string_view path, Scores& scores) {
  std::string_view name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  std::string stem = lower(name.substr(0, name.rfind('.')));
  if (path == ".github/copilot-instructions.md") {
    scores.add(K::agents, 6, "name " + quoted(name), true);
  } else if (auto kind = find_name(kFileNames, stem)) {
    scores.add(*kind, *kind == K::readme || *kind == K::agents || *kind == K::changelog ? 6 : 4,
               "name " + quoted(name), true);
  } else if (stem == "index" || stem == "_index") {
    // A site's index page is what a README is to a folder.
    scores.add(K::readme, 3, "name " + quoted(name), true);
  } else if (stem == "summary" || stem == "foreword" || stem == "preface" || stem == "title-page") {
    // A book's table of contents and its opening pages say what the book holds, as a README does
    // for a folder; a report's summary would be named the same, so the content may outweigh it.
    scores.add(K::readme, 3, "name " + quoted(name), true);
  } else {
    // Words of the name: "getting-started", "cli-reference", "0003-use-postgres".
    // "0003-use-postgres", "002-allowlist": three or four digits, then a dash or an underscore.
    std::size_t digits = 0;
    while (digits < stem.size() && is_digit(stem[digits])) ++digits;
    bool numbered = (digits == 3 || digits == 4) && stem.size() > digits + 1 &&
                    (stem[digits] == '-' || stem[digits] == '_');
    std::optional<K> word_kind, head_kind;
    if (auto kind = find_name(kFileWords, stem)) word_kind = kind;
    // The head of the name's phrase decides, as in a title: the last word with a kind before the
    // first preposition ("api-review-process", "migration-to-structured-logging"); failing that,
    // the first word with a kind after it.
    std::size_t start = 0;
    bool head = true;
    std::optional<K> after_head;
    while (!word_kind && start < stem.size()) {
      std::size_t end = stem.find_first_of("-_. ", start);
      if (end == std::string::npos) end = stem.size();
      std::string_view word = std::string_view(stem).substr(start, end - start);
      if (head && is_preposition(word)) {
        head = false;
      } else if (auto kind = find_name(kFileWords, word)) {
        if (head) {
          head_kind = kind;
        } else {
          after_head = kind;
          break;
        }
      }
      start = end + 1;
    }
    if (!word_kind) word_kind = head_kind ? head_kind : after_head;
    bool style_guide = stem.find("style-guide") != std::string::npos ||
                       stem.find("style_guide") != std::string::npos ||
                       stem.find("styleguide") != std::string::npos;
    if (style_guide) word_kind = K::reference;  // rules of writing, not a procedure
    if (stem.find("position-statement") != std::string::npos ||
        stem.find("position_statement") != std::string::npos)
      word_kind = K::adr;  // the position a group decided to take
    bool record = std::any_of(std::begin(kRecordNames), std::end(kRecordNames),
                              [&](std::string_view part) { return stem.find(part) != std::string::npos; });
    if (record) {
      scores.add(K::changelog, 3, "name of a dated record " + quoted(name), true);
    } else if (chapter_name(stem)) {
      // A numbered chapter teaches, as a book does; the content may still say otherwise.
      scores.add(K::howto, 2, "chapter name " + quoted(name), true);
    } else if (word_kind) {
      scores.add(*word_kind, 2, "name " + quoted(name), true);
    }
    bool dated =
        year_at(stem) || (stem.size() > 4 && year_at(std::string_view(stem).substr(stem.size() - 4)) &&
                          !is_digit(stem[stem.size() - 5]));
    if (numbered && !dated) {
      // "0003-use-postgres.md" is numbered the way decision records are; years and dates are not.
      scores.add(K::adr, 1, "numbered name " + quoted(name), true);
    } else if (dated && !record) {
      scores.add(K::changelog, 1, "dated name " + quoted(name), true);
    }
  }

  // Folders, the nearest first; only the nearest folder with a conventional name counts fully.
  std::string_view dirs = path.substr(0, path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/'));
  double weight = 3;
  while (!dirs.empty() && weight > 0) {
    std::size_t slash = dirs.rfind('/');
    std::string_view dir = slash == std::string_view::npos ? dirs : dirs.substr(slash + 1);
    if (auto kind = folder_name_kind(dir)) {
      scores.add(*kind, weight, "folder " + quoted(dir), true);
      weight = 0;
    }
    dirs = slash == std::string_view::npos ? std::string_view() : dirs.substr(0, slash);
  }
}

void content_signals(std::string_view doc_name, const md::Document& doc, Scores& scores) {
  std::string_view source = doc.source;
  std::size_t steps = 0, step_lists = 0, shell_blocks = 0, catalogue_tables = 0, tables = 0, code_items = 0,
              items = 0, tasks = 0, imperative_tasks = 0, outer_tasks = 0, outer_imperative_tasks = 0,
              link_items = 0;
  std::optional<Purpose> purpose;
  bool status_line = false;
  std::size_t opening_paragraphs = 0;
  for (const md::Block& block : doc.blocks) {
    std::string_view text = source.substr(block.span.start, block.span.end - block.span.start);
    switch (block.kind) {
      case md::BlockKind::paragraph:
        if (!block.parent && opening_paragraphs < 4) {
          ++opening_paragraphs;
          if (!purpose) purpose = stated_purpose(text);
          if (!status_line) status_line = decision_status_line(text);
        }
        break;
      case md::BlockKind::list:
        // A numbered list is a procedure when its items tell the reader what to do; numbered
        // goals, questions or definitions are not steps.
        if (block.ordered == true && block.children().size() >= 2) {
          std::size_t imperative = 0;
          for (std::size_t child : block.children()) {
            const md::Span& span = doc.blocks[child].span;
            if (imperative_item(item_text(source.substr(span.start, span.end - span.start)))) ++imperative;
          }
          if (imperative * 2 >= block.children().size()) {
            steps += block.children().size();
            ++step_lists;
          }
        }
        break;
      case md::BlockKind::list_item: {
        ++items;
        std::string_view item = item_text(text);
        if (block.checked.has_value()) {
          // Items nested under a task are its details ("- [ ] Send an email" and, under it, what
          // the email says): whether the tasks tell what to do is read from the outer ones.
          bool nested = block.parent && doc.blocks[*block.parent].parent &&
                        doc.blocks[*doc.blocks[*block.parent].parent].kind == md::BlockKind::list_item;
          bool imperative = imperative_item(item);
          ++tasks;
          if (imperative) ++imperative_tasks;
          if (!nested) {
            ++outer_tasks;
            if (imperative) ++outer_imperative_tasks;
          }
        }
        if (item.starts_with('`') || item.starts_with("**`") || item.starts_with("[`")) ++code_items;
        if (link_only(item)) ++link_items;
        break;
      }
      case md::BlockKind::code: {
        if (block.code_language() && shell_language(*block.code_language())) {
          ++shell_blocks;
        } else if (!block.code_language() || block.code_language()->empty()) {
          std::size_t newline = text.find('\n');
          std::string_view body = newline == std::string_view::npos ? text : text.substr(newline + 1);
          if (trim(body).starts_with("$ ")) ++shell_blocks;
        }
        break;
      }
      case md::BlockKind::table: {
        ++tables;
        if (catalogue_table(text.substr(0, text.find('\n')))) ++catalogue_tables;
        break;
      }
      default:
        break;
    }
  }

  if (purpose) {
    std::string words(purpose->words);
    if (!purpose->phrase.empty()) words += " ... " + std::string(purpose->phrase);
    std::replace(words.begin(), words.end(), '\n', ' ');
    scores.add(purpose->kind, purpose->weight, "opening " + quoted(words), false);
  }
  if (status_line) scores.add(K::adr, 1.5, "status line of a decision", false);
  if (step_lists > 0 && steps >= 3) {
    scores.add(K::howto, std::min(3.0, 1.0 + 0.25 * static_cast<double>(steps)),
               plural(steps, "numbered step", "numbered steps"), false);
  }
  if (shell_blocks > 0) {
    scores.add(K::howto, std::min(2.5, 0.75 * static_cast<double>(shell_blocks)),
               plural(shell_blocks, "shell command block", "shell command blocks"), false);
  }
  if (catalogue_tables > 0) {
    scores.add(K::reference, std::min(4.0, 1.5 + 1.0 * static_cast<double>(catalogue_tables)),
               plural(catalogue_tables, "table of options or fields", "tables of options or fields"), false);
  } else if (tables >= 2) {
    scores.add(K::reference, std::min(2.0, 0.5 * static_cast<double>(tables)),
               plural(tables, "table", "tables"), false);
  }
  // A list of nothing but links to pages is a table of contents, which is what an index or a
  // README holds.
  if (link_items >= 5 && link_items * 5 >= items * 4) {
    scores.add(K::readme, 2,
               plural(link_items, "list entry that only links a page", "list entries that only link pages"),
               false);
  }
  if (code_items >= 3 && code_items * 2 >= items) {
    scores.add(K::reference, std::min(3.0, 1.0 + 0.25 * static_cast<double>(code_items)),
               plural(code_items, "list entry named in code", "list entries named in code"), false);
  }
  // Task items that tell the reader what to do are a checklist to work through, as numbered steps
  // are; task items that name outcomes are the work a plan tracks.
  if ((tasks >= 3 && imperative_tasks * 2 >= tasks) ||
      (outer_tasks >= 3 && outer_imperative_tasks * 2 >= outer_tasks)) {
    scores.add(K::howto, std::min(3.0, 1.0 + 0.25 * static_cast<double>(imperative_tasks)),
               plural(imperative_tasks, "checklist step", "checklist steps"), false);
  } else if (tasks >= 2) {
    scores.add(K::plan, std::min(2.5, 0.5 * static_cast<double>(tasks)),
               plural(tasks, "task item", "task items"), false);
  }

  // Headings: sections that belong to one kind, version headings, code-named headings, the title.
  std::array<std::vector<std::string>, kKindCount> sections, section_keys;
  std::size_t versions = 0, code_headings = 0, headings = 0, questions = 0, step_headings = 0,
              task_headings = 0, schedule_headings = 0;
  bool title_seen = false;
  std::string_view first_heading;
  for (const md::Section& section : doc.sections) {
    if (!section.heading) continue;
    ++headings;
    if (trim(*section.heading).ends_with('?')) ++questions;
    std::string key = heading_key(*section.heading);
    if (!title_seen) {
      title_seen = true;
      for (std::string_view verb : kImperativeVerbs) {
        if (starts_with_word(key, verb)) {
          scores.add(K::howto, 1.5, "title " + quoted(trim(*section.heading)), false);
          break;
        }
      }
      first_heading = trim(*section.heading);
    }
    std::string lowered = lower(trim(*section.heading));
    if (version_heading(lowered) || month_date_heading(lowered)) {
      ++versions;
      continue;
    }
    if (schedule_heading(lowered)) {
      ++schedule_headings;
    } else if (step_heading(lowered)) {
      ++step_headings;
    } else if (headings > 1 && key.find(' ') != std::string::npos) {
      // A task heading needs an object: "Run" alone may name a command of a reference.
      for (std::string_view verb : task_heading_verbs(key.front())) {
        if (starts_with_word(key, verb) && key.size() > verb.size()) {
          ++task_headings;
          break;
        }
      }
    }
    if (section.heading_span) {
      std::string_view raw =
          source.substr(section.heading_span->start, section.heading_span->end - section.heading_span->start);
      std::size_t hashes = raw.find_first_not_of("# ");
      if (hashes != std::string_view::npos && raw[hashes] == '`') ++code_headings;
    }
    for (const HeadingKind& entry : kSectionHeadings) {
      if (entry.heading == key) {
        // A heading repeated under each part ("Goals" for every repository type) counts once.
        auto& list = sections[static_cast<std::size_t>(entry.kind)];
        auto& keys = section_keys[static_cast<std::size_t>(entry.kind)];
        if (list.size() < 4 && std::find(keys.begin(), keys.end(), key) == keys.end()) {
          keys.push_back(key);
          list.push_back(std::string(trim(*section.heading)));
        }
        break;
      }
    }
  }
  // The frontmatter's title, then the first heading: what the author calls the page.
  std::string_view frontmatter_title_text;
  if (doc.frontmatter && doc.frontmatter->errors.empty())
    frontmatter_title_text = frontmatter_title(doc.frontmatter->raw);
  for (std::string_view title : {frontmatter_title_text, first_heading}) {
    if (auto kind = title_head_kind(title)) {
      scores.add(*kind, 2, "title " + quoted(title), false);
      break;
    }
  }
  for (std::size_t i = 0; i < kKindCount; ++i) {
    const auto& list = sections[i];
    if (list.empty()) continue;
    std::string names;
    for (const std::string& name : list) names += (names.empty() ? "" : ", ") + quoted(name);
    double per =
        i == static_cast<std::size_t>(K::reference) || i == static_cast<std::size_t>(K::howto) ? 1.0 : 1.5;
    // One section of a kind is a hint; two or more of the same kind are a pattern.
    double weight = std::min(5.0, per * static_cast<double>(list.size()) + (list.size() >= 2 ? 1.0 : 0.0));
    scores.add(static_cast<K>(i), weight, (list.size() == 1 ? "section " : "sections ") + names, false);
  }
  if (versions >= 2) {
    scores.add(K::changelog, std::min(6.0, 2.0 + static_cast<double>(versions)),
               plural(versions, "version or date heading", "version or date headings"), false);
  }
  if (step_headings >= 2) {
    scores.add(K::howto, std::min(3.0, 1.0 + 0.5 * static_cast<double>(step_headings)),
               plural(step_headings, "numbered step heading", "numbered step headings"), false);
  }
  if (schedule_headings >= 2) {
    scores.add(K::plan, std::min(3.0, 1.0 + 0.5 * static_cast<double>(schedule_headings)),
               plural(schedule_headings, "week or phase heading", "week or phase headings"), false);
  }
  if (task_headings >= 2) {
    scores.add(K::howto, std::min(3.0, 0.5 + 0.5 * static_cast<double>(task_headings)),
               plural(task_headings, "task heading", "task headings"), false);
  }
  if (questions >= 3 && questions * 2 >= headings) {
    scores.add(K::reference, std::min(3.0, 1.0 + 0.25 * static_cast<double>(questions)),
               plural(questions, "question heading", "question headings"), false);
  }
  if (code_headings >= 2 && code_headings * 3 >= headings) {
    scores.add(K::reference, std::min(4.0, 1.0 + 0.5 * static_cast<double>(code_headings)),
               plural(code_headings, "heading named in code", "headings named in code"), false);
  }

  // A documentation site's home page is the README of its pages.
  if (doc.frontmatter && doc.frontmatter->errors.empty()) {
    std::string_view raw = doc.frontmatter->raw;
    if (raw.starts_with("layout: home") || raw.find("\nlayout: home") != std::string_view::npos) {
      // The layout of a site's front page; a page elsewhere that borrows it is no README.
      std::string_view name = doc_name;
      if (name == "index.md" || name == "README.md") scores.add(K::readme, 3, "site home page layout", false);
    }
  }

  // Instructions to an assistant.
  std::string text = lower(source.substr(0, std::min<std::size_t>(source.size(), 64 * 1024)));
  std::size_t phrases = 0;
  std::string seen;
  std::array<bool, std::size(kAssistantPhrases)> found = assistant_phrases_in(text);
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (!found[i]) continue;
    if (phrases < 2) seen += (seen.empty() ? "" : ", ") + quoted(trim(kAssistantPhrases[i]));
    ++phrases;
  }
  if (phrases >= 2) {
    scores.add(K::agents, std::min(5.0, 1.0 * static_cast<double>(phrases)),
               "instructions to an assistant (" + seen + (phrases > 2 ? ", ..." : "") + ")", false);
  }
}

}  // namespace

std::string_view confidence_name(Confidence confidence) {
  switch (confidence) {
    case Confidence::low:
      return "low";
    case Confidence::medium:
      return "medium";
    case Confidence::high:
      return "high";
  }
  return "low";
}

std::optional<Confidence> parse_confidence(std::string_view text) {
  for (Confidence c : {Confidence::low, Confidence::medium, Confidence::high}) {
    if (confidence_name(c) == text) return c;
  }
  return std::nullopt;
}

std::optional<DocumentKind> folder_name_kind(std::string_view name) {
  return find_name(kFolderNames, lower(name));
}

bool marked_generated(std::string_view source) {
  // The first lines only, and only a notice: an HTML comment there, or a first line that says
  // both that it was generated and not to edit it. A page that mentions generated files, or asks
  // a reader not to edit something, is not one.
  // Frontmatter comes first in many generated pages; the notice follows it.
  if (source.starts_with("---\n") || source.starts_with("---\r\n")) {
    std::size_t close = source.find("\n---", 3);
    while (close != std::string_view::npos) {
      std::size_t after = close + 4;
      if (after == source.size() || source[after] == '\n' || source[after] == '\r') break;
      close = source.find("\n---", after);
    }
    if (close != std::string_view::npos) {
      source.remove_prefix(std::min(source.size(), close + 4));
      source.remove_prefix(std::min(source.size(), source.find_first_not_of("\r\n")));
    }
  }
  std::size_t end = 0;
  for (int line = 0; line < 8 && end != std::string_view::npos; ++line) end = source.find('\n', end + 1);
  std::string head = lower(source.substr(0, end == std::string_view::npos ? source.size() : end));
  static constexpr std::string_view kMarks[] = {
      "do not edit",
      "this file is generated",
      "this file was generated",
      "this file is autogenerated",
      "autogenerated file",
      "auto-generated file",
      "this is an autogenerated",
      "this is an auto-generated",
      "code generated",
  };
  auto has_mark = [](std::string_view text) {
    return std::any_of(std::begin(kMarks), std::end(kMarks),
                       [&](std::string_view mark) { return text.find(mark) != std::string_view::npos; });
  };
  std::size_t open = head.find("<!--");
  if (open != std::string::npos) {
    std::size_t close = head.find("-->", open);
    if (has_mark(std::string_view(head).substr(
            open, close == std::string::npos ? std::string::npos : close - open)))
      return true;
  }
  std::string_view first = std::string_view(head).substr(0, head.find('\n'));
  return first.find("generated") != std::string_view::npos &&
         first.find("do not edit") != std::string_view::npos;
}

std::optional<DocumentKind> declared_kind_meaning(std::string_view declared) {
  std::string key = lower(trim(declared));
  std::replace(key.begin(), key.end(), ' ', '-');
  if (auto kind = parse_kind(key); kind && *kind != K::generated) return kind;  // "Howto", " adr "
  static constexpr NameKind kSynonyms[] = {
      {"how-to", K::howto},
      {"guide", K::howto},
      {"tutorial", K::howto},
      {"procedure", K::howto},
      {"instructions", K::howto},
      {"doc", K::reference},
      {"docs", K::reference},
      {"spec", K::reference},
      {"specification", K::reference},
      {"api", K::reference},
      {"contract", K::reference},
      {"catalog", K::reference},
      {"catalogue", K::reference},
      {"explanation", K::reference},
      {"concept", K::reference},
      {"overview", K::readme},
      {"index", K::readme},
      {"landing", K::readme},
      {"playbook", K::runbook},
      {"ops", K::runbook},
      {"agent", K::agents},
      {"prompt", K::agents},
      {"decision", K::adr},
      {"decision-record", K::adr},
      {"rfc", K::plan},
      {"proposal", K::plan},
      {"roadmap", K::plan},
      {"design", K::plan},
      {"changes", K::changelog},
      {"release-notes", K::changelog},
      {"news", K::changelog},
      {"history", K::changelog},
  };
  if (auto kind = find_name(kSynonyms, key)) return kind;
  if (auto kind = find_name(kFolderNames, key)) return kind;
  if (auto kind = find_name(kFileNames, key)) return kind;
  if (auto kind = find_name(kFileWords, key)) return kind;
  // A plural or a noun phrase of a known word: "guides", "api-reference".
  if (key.size() > 1 && key.back() == 's') return declared_kind_meaning(key.substr(0, key.size() - 1));
  return std::nullopt;
}

std::optional<SuggestedKind> suggest_kind(std::string_view path, const md::Document& document) {
  Scores scores;
  // A declared kind that is not one of the names still says what the author meant.
  if (document.frontmatter && document.frontmatter->errors.empty() && document.frontmatter->kind &&
      !parse_kind(*document.frontmatter->kind)) {
    if (auto meant = declared_kind_meaning(*document.frontmatter->kind))
      scores.add(*meant, 5, "declared kind " + quoted(*document.frontmatter->kind), false);
  }
  place_signals(path, scores);
  std::string_view name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  content_signals(name, document, scores);
  return scores.decide();
}

}  // namespace tovik::config

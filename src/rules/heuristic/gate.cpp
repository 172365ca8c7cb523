// The anchor words of the sentence rules and the one-pass scan that finds them.
#include "rules/heuristic/gate.hpp"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

namespace tovik::rules::heuristic {

namespace {

enum Group : std::uint32_t {
  kDeployment = 1u << 0,
  kVersion = 1u << 1,
  kExcludedScope = 1u << 2,
  kProcessHeading = 1u << 3,
  kFirstPerson = 1u << 4,
  kEvaluation = 1u << 5,
  kDecision = 1u << 6,
};

struct Anchor {
  std::string_view word;
  std::uint32_t groups;
};

// One word of every English phrase of each list, lower case.
constexpr Anchor kAnchors[] = {
    // is deployed, has not been deployed, ... / is live / is running in production / not yet shipped
    {"deployed", kDeployment},
    {"live", kDeployment},
    {"production", kDeployment},
    {"shipped", kDeployment},
    // version labels and version-state relations
    {"version", kVersion},
    {"release", kVersion},
    // what this does not, what we did not, what is not included / out of scope / non-goals / without the
    {"what", kExcludedScope},
    {"scope", kExcludedScope},
    {"goals", kExcludedScope},
    {"without", kExcludedScope},
    // implementation notes, implementation approach / what i changed, what we changed / changes made /
    // how i built, how we built / my approach
    {"implementation", kProcessHeading},
    {"changed", kProcessHeading},
    {"changes", kProcessHeading},
    {"built", kProcessHeading},
    {"approach", kProcessHeading | kEvaluation},
    // i have implemented, i implemented, i have added, i updated, i created this / this page demonstrates
    {"i", kFirstPerson},
    {"demonstrates", kFirstPerson},
    // is faster, is the fastest, is better, is the best, is superior, is more efficient, is recommended,
    // we recommend, recommended approach, best performance
    {"faster", kEvaluation},
    {"fastest", kEvaluation},
    {"better", kEvaluation},
    {"best", kEvaluation},
    {"superior", kEvaluation},
    {"efficient", kEvaluation},
    {"recommended", kEvaluation},
    {"recommend", kEvaluation},
    // we chose, we choose, we decided, we opted, our decision, the trade-off is, the tradeoff is
    {"chose", kDecision},
    {"choose", kDecision},
    {"decided", kDecision},
    {"opted", kDecision},
    {"decision", kDecision},
    {"trade", kDecision},
    {"tradeoff", kDecision},
};

constexpr std::size_t kLongestAnchor = 14;

// The anchors by length and first two letters (up to two share a key), so that a word is
// compared with at most two anchors and most words with none.
struct AnchorIndex {
  std::uint8_t slot[kLongestAnchor + 1][26][27][2] = {};  // anchor position + 1, 0 when empty
  constexpr AnchorIndex() {
    for (std::size_t i = 0; i < std::size(kAnchors); ++i) {
      const std::string_view word = kAnchors[i].word;
      const std::size_t second = word.size() > 1 ? static_cast<std::size_t>(word[1] - 'a') : 26;
      std::uint8_t* entry = slot[word.size()][word[0] - 'a'][second];
      entry[entry[0] == 0 ? 0 : 1] = static_cast<std::uint8_t>(i + 1);
    }
  }
};
constexpr AnchorIndex kIndex;

// `word` holds 1 to kLongestAnchor ASCII letters in any case.
inline std::uint32_t groups_of(const unsigned char* word, std::size_t length) {
  const std::size_t second = length > 1 ? static_cast<std::size_t>((word[1] | 0x20) - 'a') : 26;
  const std::uint8_t* entry = kIndex.slot[length][(word[0] | 0x20) - 'a'][second];
  for (int i = 0; i < 2 && entry[i] != 0; ++i) {
    const Anchor& anchor = kAnchors[entry[i] - 1];
    bool same = true;
    for (std::size_t j = 2; j < length && same; ++j) same = (word[j] | 0x20) == anchor.word[j];
    if (same) return anchor.groups;
  }
  return 0;
}

// The groups a whole word (ASCII letters in any case, `length` of them, of which the first
// min(length, kLongestAnchor) are at `word`) contributes.
inline std::uint32_t word_groups(const unsigned char* word, std::size_t length) {
  std::uint32_t groups = length <= kLongestAnchor ? groups_of(word, length) : 0;
  // A version label may run straight into its number's `v` ("Versionv2.4").
  if (length >= 7 && ((word[0] | 0x20) == 'v' || (word[0] | 0x20) == 'r')) {
    char head[7];
    for (int i = 0; i < 7; ++i) head[i] = static_cast<char>(word[i] | 0x20);
    const std::string_view prefix(head, 7);
    if (prefix == "version" || prefix == "release") groups |= kVersion;
  }
  return groups;
}

enum Class : unsigned char { kOther, kLetter, kDigit, kDot, kWide, kFoldLead, kMarkup, kRewritten };

// The class of each byte: ASCII letters and digits, the dot, the lead bytes of kana and Han
// (U+3040-U+9FFF: E3-E9; U+20000 and above: F0), and C5, which leads U+017F, a letter that folds
// into ASCII `s` in a case-insensitive pattern.
struct ByteClasses {
  unsigned char of[256] = {};
  constexpr ByteClasses() {
    for (int c = 'a'; c <= 'z'; ++c) of[c] = kLetter;
    for (int c = 'A'; c <= 'Z'; ++c) of[c] = kLetter;
    for (int c = '0'; c <= '9'; ++c) of[c] = kDigit;
    of[static_cast<unsigned char>('.')] = kDot;
    for (int c = 0xE3; c <= 0xE9; ++c) of[c] = kWide;
    of[0xF0] = kWide;
    of[0xC5] = kFoldLead;
    for (char c : {'*', '_', '~'}) of[static_cast<unsigned char>(c)] = kMarkup;
    // Links, character references, escapes and inline HTML: the text differs from the source.
    for (char c : {'[', '&', '\\', '<'}) of[static_cast<unsigned char>(c)] = kRewritten;
  }
};
constexpr ByteClasses kClasses;

class Scanner {
 public:
  explicit Scanner(SentenceGate& gate) : gate_(gate) {}

  // `markup`: the text is Markdown source, whose emphasis markers may stand inside a word. Returns
  // false, having stopped, when source holds a byte after which its text may differ from it.
  // The state lives in locals while the loop runs: the word buffer is written through a `char`
  // pointer, which could otherwise alias every member.
  bool feed(std::string_view text, bool markup = false) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    std::size_t length = length_;
    int number = number_;
    std::uint32_t anchors = 0;
    bool cjk = false, dotted = false;
    bool complete = true;
    while (p < end) {
      unsigned char k = kClasses.of[*p];
      if (k == kLetter) {
        const unsigned char* start = p;
        do {
          ++p;
        } while (p < end && kClasses.of[*p] == kLetter);
        const auto run = static_cast<std::size_t>(p - start);
        number = 0;
        // Most words stand whole in the text: compared where they are. A word that may go on
        // past markup or into the next piece of text is gathered in the buffer.
        if (length == 0 && p < end && !(markup && kClasses.of[*p] >= kMarkup)) {
          anchors |= word_groups(start, run);
          continue;
        }
        for (std::size_t i = 0; i < run && length + i < kLongestAnchor; ++i) word_[length + i] = start[i];
        length += run;
        continue;
      }
      if (markup && k >= kMarkup) {
        if (k == kRewritten) {
          complete = false;
          break;
        }
        ++p;
        continue;
      }
      if (length > 0) {
        anchors |= word_groups(word_, length);
        length = 0;
      }
      switch (k) {
        case kDigit:
          dotted = dotted || number == 2;
          number = 1;
          break;
        case kDot:
          number = number == 1 ? 2 : 0;
          break;
        case kWide:
          cjk = true;
          number = 0;
          break;
        case kFoldLead:
          cjk = cjk || (p + 1 < end && p[1] == 0xBF);
          number = 0;
          break;
        default:
          number = 0;
      }
      ++p;
    }
    length_ = length;
    number_ = number;
    gate_.anchors |= anchors;
    gate_.cjk = gate_.cjk || cjk;
    gate_.dotted_number = gate_.dotted_number || dotted;
    return complete;
  }

  void reset() {
    length_ = 0;
    number_ = 0;
  }

  // Inline code stands apart from the text around it.
  void separate() {
    finish();
    number_ = 0;
  }

  void finish() {
    if (length_ > 0) gate_.anchors |= word_groups(word_, length_);
    length_ = 0;
  }

 private:
  SentenceGate& gate_;
  unsigned char word_[kLongestAnchor] = {};
  std::size_t length_ = 0;
  int number_ = 0;  // 1 after a digit, 2 after a digit and a dot
};

// Whether source holds a byte after which its text may differ from it (found faster than the
// scanner's byte loop would meet it).
bool may_rewrite(std::string_view source) {
  for (char c : {'[', '&', '\\', '<'}) {
    if (source.find(c) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

bool SentenceGate::deployment_state() const {
  return cjk || (anchors & kDeployment);
}
bool SentenceGate::version_statement() const {
  return dotted_number && (cjk || (anchors & kVersion));
}
bool SentenceGate::excluded_scope() const {
  return cjk || (anchors & kExcludedScope);
}
bool SentenceGate::process_heading() const {
  return cjk || (anchors & kProcessHeading);
}
bool SentenceGate::first_person() const {
  return cjk || (anchors & kFirstPerson);
}
bool SentenceGate::evaluation() const {
  return cjk || (anchors & kEvaluation);
}
bool SentenceGate::decision() const {
  return cjk || (anchors & kDecision);
}

SentenceGate scan_sentence(const md::Document& doc, const md::Sentence& sentence) {
  SentenceGate gate;
  Scanner scanner(gate);
  // The sentence's source holds its text, apart from what links, character references, escapes and
  // inline HTML change; without those the contiguous source is read instead of the fragments.
  const md::Span span = sentence.span;
  const std::string_view source = std::string_view(doc.source).substr(span.start, span.end - span.start);
  if (!may_rewrite(source) && scanner.feed(source, true)) {
    scanner.finish();
    return gate;
  }
  gate = SentenceGate{};
  scanner.reset();
  for (const md::Fragment& f : sentence.fragments) {
    if (f.kind == md::FragmentKind::link_destination) continue;
    if (f.kind == md::FragmentKind::inline_code) {
      scanner.separate();
      scanner.feed(f.text);
      scanner.separate();
    } else {
      scanner.feed(f.text);
    }
  }
  scanner.finish();
  return gate;
}

}  // namespace tovik::rules::heuristic

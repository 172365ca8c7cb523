// Runs the normative runner on one Markdown text whose expected findings are marked in place:
// "⟦" and "⟧" enclose each range a rule must report and are removed before parsing.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "config/config.hpp"
#include "md/convert.hpp"
#include "rules/runners.hpp"

namespace tovik::rules::normative_test {

inline constexpr std::string_view kOpen = "⟦";
inline constexpr std::string_view kClose = "⟧";

// The exact texts of each rule, written out here so that a changed text fails the tests.
struct Texts {
  std::string_view code, message, suggestion;
};
inline constexpr Texts kTexts[] = {
    {"STL001", "This sentence pairs a current-state marker with a value that can change.",
     "Link to the source that owns the value, or state a lasting requirement with its constraint."},
    {"STL003", "A commit or build identifier is embedded in a long-lived document.",
     "Point to the command or release record that provides the identifier."},
    {"PTR001", "This pointer links to a repository root.",
     "Link to the file, symbol, or heading that answers the reader's question."},
    {"PTR003", "This source pointer names no file or symbol.",
     "Name the source file and a searchable symbol, or link directly to the relevant definition."},
    {"RAT002", "This heading introduces a design-choice rationale in a how-to or reference page.",
     "Move the decision rationale to an ADR and keep the procedure or contract here."},
    {"VOX001", "This phrase refers to the requester of an earlier conversation.",
     "State the document's instructions or facts directly for its readers."},
};

// One finding as the tests compare it: the code and the covered source bytes.
struct Found {
  std::string code;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::string covered;
  bool operator==(const Found&) const = default;
};

inline void PrintTo(const Found& f, std::ostream* os) {
  *os << f.code << " [" << f.start << ", " << f.end << ") \"" << f.covered << "\"";
}

struct Marked {
  std::string source;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;  // in source order
};

// Strips the markers; ranges may nest.
inline Marked strip_markers(std::string_view marked) {
  Marked out;
  std::vector<std::uint64_t> open;
  for (std::size_t i = 0; i < marked.size();) {
    if (marked.substr(i).starts_with(kOpen)) {
      open.push_back(out.source.size());
      i += kOpen.size();
    } else if (marked.substr(i).starts_with(kClose)) {
      out.ranges.emplace_back(open.back(), out.source.size());
      open.pop_back();
      i += kClose.size();
    } else {
      out.source.push_back(marked[i++]);
    }
  }
  std::sort(out.ranges.begin(), out.ranges.end());
  return out;
}

struct RunSetup {
  std::vector<std::string_view> enabled{"PTR001", "PTR003", "RAT002", "STL001", "STL003", "VOX001"};
  config::LintSettings lint;
  std::string root = "/ws";
  std::string path = "/ws/docs/guide.md";
};

inline std::vector<diagnostics::Diagnostic> run_on(const std::string& source, const RunSetup& setup) {
  auto doc = md::parse_document(source);
  EXPECT_TRUE(doc.ok());
  config::Config config;
  config.settings.lint = setup.lint;
  RunFile file;
  file.path = setup.path;
  file.display_path = std::string_view(setup.path).substr(setup.root.size() + 1);
  file.selected = true;
  file.document = &*doc;
  file.config = &config;
  file.enabled = setup.enabled;
  RunInput input;
  input.root = setup.root;
  CodeSet enabled(setup.enabled.begin(), setup.enabled.end());
  FileContext context{file, enabled, input};
  RunnerOutput out = run_normative(context);
  EXPECT_TRUE(out.incomplete.empty());
  EXPECT_TRUE(out.incomplete_reasons.empty());
  return out.diagnostics;
}

// The findings of the runner, each checked for its rule's exact message, suggestion, file name and
// positions, in source order.
inline std::vector<Found> findings(const std::string& source, const RunSetup& setup = {}) {
  std::vector<Found> found;
  for (const auto& d : run_on(source, setup)) {
    auto texts =
        std::find_if(std::begin(kTexts), std::end(kTexts), [&](const Texts& t) { return t.code == d.code; });
    EXPECT_NE(texts, std::end(kTexts)) << d.code;
    if (texts != std::end(kTexts)) {
      EXPECT_EQ(d.message, texts->message);
      EXPECT_EQ(d.suggestion, texts->suggestion);
    }
    EXPECT_EQ(d.filename, setup.path.substr(setup.root.size() + 1));
    EXPECT_EQ(d.location, diagnostics::position_of(source, d.byte_range.start));
    EXPECT_EQ(d.end_location, diagnostics::position_of(source, d.byte_range.end));
    EXPECT_TRUE(d.related.empty());
    EXPECT_FALSE(d.fix.has_value());
    found.push_back({d.code, d.byte_range.start, d.byte_range.end,
                     source.substr(d.byte_range.start, d.byte_range.end - d.byte_range.start)});
  }
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return std::tie(a.start, a.end, a.code) < std::tie(b.start, b.end, b.code);
  });
  return found;
}

// The findings the markers of `marked` call for, one code per marked range in source order.
inline std::vector<Found> expected(const Marked& marked, const std::vector<std::string>& codes) {
  EXPECT_EQ(marked.ranges.size(), codes.size()) << "one code per marked range";
  std::vector<Found> out;
  for (std::size_t i = 0; i < marked.ranges.size() && i < codes.size(); ++i) {
    auto [start, end] = marked.ranges[i];
    out.push_back({codes[i], start, end, marked.source.substr(start, end - start)});
  }
  return out;
}

// One row of a rule's table: a Markdown text with marked ranges and the code of each range.
struct Case {
  std::string_view name;
  std::string_view markdown;
  std::vector<std::string> codes;
};

inline void check_cases(const std::vector<Case>& cases, const RunSetup& setup = {}) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    Marked marked = strip_markers(c.markdown);
    EXPECT_EQ(findings(marked.source, setup), expected(marked, c.codes));
  }
}

// RunSetup with one rule enabled.
inline RunSetup only(std::string_view code) {
  RunSetup setup;
  setup.enabled = {code};
  return setup;
}

}  // namespace tovik::rules::normative_test

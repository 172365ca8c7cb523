// The json and sarif outputs are written as they go, without a value tree; they must print the
// very bytes the value trees print, whatever the texts hold.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "diagnostics/outputs/json.hpp"
#include "diagnostics/outputs/sarif.hpp"
#include "output_fixture.hpp"

namespace tovik::diagnostics {
namespace {

// Findings whose texts need escaping or repair, with and without fixes, URLs and related
// locations, and the widest numbers.
std::vector<Diagnostic> awkward_report() {
  // Each text is used as the message, filename, suggestion, fix message, edit content and related
  // message, so every escaping path sees it. The later entries hold valid multi-byte UTF-8, a lone
  // 0xFF, a sequence cut short, an overlong form and a surrogate.
  const std::vector<std::string> texts = {
      "",
      "plain",
      "quote \"",
      "backslash \\",
      "controls \x01\x07\b\f\n\r\t",
      "unit separator \x1f",
      "delete \x7f",
      "Caf\xC3\xA9 \xE6\x96\x87 \xF0\x9F\x98\x80",
      "bad \xff byte",
      "cut \xE6\x96",
      "overlong \xC0\xAF and surrogate \xED\xA0\x80",
  };
  std::vector<Diagnostic> report;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string& text = texts[i];
    Diagnostic d = make_diagnostic(i % 2 ? "OWN002" : "LNK001", text, "dir/" + text + ".md", "a\nb\n", {0, 1}, text);
    // Every third finding, starting with the first, has no URL, giving results both with and
    // without a Help line and helpUri.
    if (i % 3 == 0) d.url.reset();
    // Even indexes get a fix, safe when the index is a multiple of 4 and unsafe otherwise. Index 4
    // keeps a safe fix with no edits, which the SARIF output leaves out.
    if (i % 2 == 0) {
      Fix fix;
      fix.message = text;
      fix.applicability = i % 4 == 0 ? Applicability::safe : Applicability::unsafe;
      // One edit's range 5..9 lies past the four-byte source, and two edits share the range 1..2,
      // so sorting meets equal offsets.
      if (i != 4) fix.edits = {{{5, 9}, text}, {{1, 2}, "x"}, {{1, 2}, ""}};
      d.fix = fix;
    }
    // i % 4 related locations, from zero to three, each with a two-byte range starting at r.
    for (std::size_t r = 0; r < i % 4; ++r)
      d.related.push_back(make_related(text + std::to_string(r), "one\ntwo", {r, r + 2}, text));
    report.push_back(std::move(d));
  }
  // The largest uint64_t values go into the location, end location and byte range, so numbers
  // print at full width; the byte length works out to 1.
  Diagnostic wide = make_diagnostic("STL001", "wide", "w.md", "w", {0, 0}, "");
  const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  wide.location = {most, most};
  wide.end_location = {most, 0};
  wide.byte_range = {most - 1, most};
  report.push_back(wide);
  return report;
}

TEST(StreamedOutput, PrintsTheBytesOfTheValueTrees) {
  // For an empty report, the sample and the awkward one, the streamed writers must equal the
  // printed value trees in both formats.
  for (const auto& report : {std::vector<Diagnostic>{}, testing::sample_report(), awkward_report()}) {
    auto json = render_json(report);
    auto json_tree = print_json_document(diagnostics_record_json(report));
    ASSERT_TRUE(json.ok() && json_tree.ok());
    EXPECT_EQ(*json, *json_tree);
    auto sarif = render_sarif(report);
    auto sarif_tree = print_json_document(sarif_log(report));
    ASSERT_TRUE(sarif.ok() && sarif_tree.ok());
    EXPECT_EQ(*sarif, *sarif_tree);
  }
}

// Runs a writer against a sink that appends and accepts every piece, expects the writer to report
// success, and returns the joined text.
std::string joined(const std::function<bool(const TextSink&)>& write) {
  std::string text;
  EXPECT_TRUE(write([&](std::string_view piece) {
    text += piece;
    return true;
  }));
  return text;
}

// With statistics the findings keep their tree shape, and any value stands for the statistics.
TEST(StreamedOutput, WithStatisticsPrintsTheBytesOfTheValueTrees) {
  const nlohmann::json statistics = nlohmann::json::parse(R"({
    "rules": {"LNK001": 3, "OWN002": 0},
    "suppressions": [{"file": "a\u0001.md", "line": 2, "used": true, "codes": []}, null, -4, 2.5, {}]
  })");
  // The statistics value mixes null, a negative, a fraction, an empty object and an escaped
  // control character. The json document is an object of tree-shaped diagnostics plus statistics,
  // with keys sorted. In the sarif log the run's properties are replaced by {"statistics": ...},
  // which write_sarif receives by pointer.
  for (const auto& report : {std::vector<Diagnostic>{}, testing::sample_report(), awkward_report()}) {
    nlohmann::json value = nlohmann::json::object();
    value["diagnostics"] = diagnostics_tree_json(report);
    value["statistics"] = statistics;
    EXPECT_EQ(joined([&](const TextSink& sink) { return write_json_with_statistics(report, statistics, sink); }),
              *print_json_document(value));

    const nlohmann::json properties = {{"statistics", statistics}};
    nlohmann::json log = sarif_log(report);
    log["runs"][0]["properties"] = properties;
    EXPECT_EQ(joined([&](const TextSink& sink) { return write_sarif(report, sink, &properties); }),
              *print_json_document(log));
  }
}

TEST(StreamedOutput, ComesInPiecesAndStopsWhenAPieceIsRefused) {
  std::vector<Diagnostic> report;
  for (int i = 0; i < 2000; ++i) {
    report.push_back(make_diagnostic("LNK001", "Finding " + std::to_string(i), "docs/page.md", "text\n", {0, 4},
                                     "Fix it."));
  }
  using Writer = std::function<bool(const std::vector<Diagnostic>&, const TextSink&)>;
  using Renderer = std::function<Result<std::string>(const std::vector<Diagnostic>&)>;
  const std::vector<std::pair<Writer, Renderer>> formats = {
      {[](const auto& report, const TextSink& sink) { return write_json(report, sink); }, render_json},
      {[](const auto& report, const TextSink& sink) { return write_sarif(report, sink); }, render_sarif}};
  for (const auto& [write, render] : formats) {
    std::string joined;
    std::size_t pieces = 0;
    EXPECT_TRUE(write(report, [&](std::string_view piece) {
      EXPECT_LE(piece.size(), 80u * 1024);
      joined += piece;
      ++pieces;
      return true;
    }));
    EXPECT_EQ(joined, *render(report));
    // 2000 findings, with each piece capped at 80 KiB, must come out in more than three pieces.
    EXPECT_GT(pieces, 3u);

    std::size_t offered = 0;
    // The sink accepts the first piece (offered 1) and refuses the second (offered 2), so the
    // writer returns false.
    EXPECT_FALSE(write(report, [&](std::string_view) { return ++offered < 2; }));
    EXPECT_EQ(offered, 2u);  // nothing more after the refusal
  }
}

}  // namespace
}  // namespace tovik::diagnostics

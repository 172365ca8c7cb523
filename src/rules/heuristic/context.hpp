// What the heuristic rules share while they look at one document: the document, the settings,
// the findings so far, and the derived data several rules read (line table, section annotations,
// sentence and block texts), each built once on first use.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.hpp"
#include "diagnostics/diagnostic.hpp"
#include "md/document.hpp"
#include "rules/heuristic/gate.hpp"
#include "rules/runners.hpp"
#include "sections/annotate.hpp"
#include "sections/section_text.hpp"

namespace tovik::rules::heuristic {

// The text of the related location that marks where a page's procedure begins.
inline constexpr std::string_view kMainFlowHere = "The main flow starts here.";

class Context {
 public:
  Context(const md::Document& doc, std::string_view filename, const CodeSet& enabled,
          const config::LintSettings& lint, RunnerOutput& out);
  Context(const md::Document&&, std::string_view, const CodeSet&, const config::LintSettings&,
          RunnerOutput&) = delete;

  const md::Document& doc() const { return doc_; }
  const config::LintSettings& lint() const { return lint_; }
  bool enabled(std::string_view code) const { return enabled_.count(code) != 0; }
  // Whether `lint.languages` selects the language.
  bool selected(md::Language language) const { return languages_[static_cast<std::size_t>(language)]; }

  sections::TextCache& texts() { return texts_; }
  // The gate of a sentence (by index), scanned once per document.
  const SentenceGate& gate(std::uint32_t sentence);
  // The annotation of a section, built on first use: most pages need none or a few.
  const sections::SectionAnnotation& annotation(std::uint32_t section);
  // Whether the section is annotated `troubleshooting`. Only its heading can give a section that
  // type, so the annotations are built only once some heading classifies as troubleshooting.
  bool troubleshooting(std::uint32_t section);
  const diagnostics::LineTable& lines();
  // The constraint markers of a language, configured ones included.
  const std::vector<std::string_view>& constraint_markers(md::Language language);

  // Appends a finding on `span`; with `related`, it also points at that span of the same file.
  void report(std::string_view code, std::string_view message, std::string_view suggestion, md::Span span,
              std::optional<md::Span> related = std::nullopt);
  void incomplete(std::string_view code) { out_.incomplete.insert(code); }

 private:
  const md::Document& doc_;
  std::string filename_;
  const CodeSet& enabled_;
  const config::LintSettings& lint_;
  RunnerOutput& out_;
  std::array<bool, 3> languages_{};
  sections::TextCache texts_;
  std::vector<std::optional<sections::SectionAnnotation>> annotations_;
  std::optional<std::vector<bool>> troubleshooting_headings_;
  std::optional<diagnostics::LineTable> lines_;
  std::vector<SentenceGate> gates_;
  std::array<std::optional<std::vector<std::string_view>>, 3> constraint_markers_;
};

}  // namespace tovik::rules::heuristic

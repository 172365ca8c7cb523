// Running each document's own rules while the workspace is parsed, and trimming the document
// afterwards, must give the rule run exactly what holding every document whole gives.
#include "commands/analysis.hpp"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "diagnostics/diagnostic.hpp"
#include "duplicate_texts.hpp"

namespace tovik::commands {
namespace {

namespace fs = std::filesystem;

class AnalysisTest : public ::testing::Test {
 public:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tovik-analysis-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  void write(const std::string& relative, const std::string& text) {
    fs::path path = fs::path(root_) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

 protected:
  struct Pass {
    rules::RunOutput output;
    std::size_t text_fragments = 0;  // prose fragments the documents still hold after the run
  };

  Pass run(bool rules_while_parsing, bool no_cache) {
    AnalysisRequest request;
    request.current_dir = root_;
    request.selection.preview = true;
    request.no_cache = no_cache;
    request.rules_while_parsing = rules_while_parsing;
    auto analysis = analyze(request);
    EXPECT_TRUE(analysis.ok());
    Pass pass;
    if (!analysis) return pass;
    rules::RunInput input = run_input(*analysis, root_, {});
    pass.output = rules::run_rules(input);
    diagnostics::sort_diagnostics(pass.output.diagnostics);
    for (const AnalyzedFile& file : analysis->files) {
      for (const md::Sentence& sentence : file.document->sentences) {
        for (const md::Fragment& fragment : sentence.fragments)
          pass.text_fragments += fragment.kind == md::FragmentKind::text;
      }
    }
    return pass;
  }

  std::string root_;
};

// The workspace exercises what the trimmed documents are still read for: suppressions, local
// links, anchors (an HTML id in a code span is no anchor), section restatements and paragraph and
// definition duplicates against a canonical document, with enough files to parse on threads.
void write_workspace(AnalysisTest& test) {
  auto write = [&](const std::string& path, const std::string& text) { test.write(path, text); };
  write("tovik.toml", "[[kinds]]\npath = \"**\"\nkind = \"howto\"\n");
  write("canonical.md", "---\ncanonical: true\n---\n# Release keys\n\n" + std::string(kParagraph) + "\n" +
                            std::string(kTable) + "\n## Keys {#keys}\n\n" + std::string(kTable));
  write("guide.md",
        "# Guide\n\n<a id=\"real\"></a>Use `<a id=\"fake\"></a>` in examples. It should probably work.\n\n" +
            std::string(kParagraph) + "\n" + std::string(kTable) +
            "\n<!-- tovik: allow LNK001 -- the target is created by the build -->\nSee [gone](gone.md).\n");
  write("links.md",
        "# Links\n\nSee [real](guide.md#real), [fake](guide.md#fake), [missing](missing.md) and "
        "[folder](sub/).\n\n## Restated\n\n`alpha_key`, `beta_key`, `gamma_key`, `delta_key` and "
        "`epsilon_key` are explained [there](canonical.md#keys).\n");
  write(
      "sub/page.md",
      "# Page\n\nThe worker pool currently has 8 replicas.\n\n<!-- tovik: allow STL003 -- no commit ids -->\n"
      "At present the API is 2.0.0-rc.1 everywhere.\n\n<!-- tovik: allow -->\n");
  for (int i = 0; i < 40; ++i) {
    write("many/page" + std::to_string(i) + ".md",
          "# Page " + std::to_string(i) + "\n\nRun `tool --item " + std::to_string(i) +
              "` to see it. It currently runs 4 workers [here](../guide.md#real).\n");
  }
}

TEST_F(AnalysisTest, RulesWhileParsingGiveTheSameRun) {
  write_workspace(*this);
  const Pass whole = run(false, true);
  std::set<std::string> codes;
  for (const auto& d : whole.output.diagnostics) codes.insert(d.code);
  // The fixture reaches the rules that read documents after parsing.
  for (const char* code :
       {"STL001", "LNK001", "LNK002", "PTR002", "DUP001", "DUP002", "DUP003", "SUP001", "SUP002"})
    EXPECT_TRUE(codes.count(code)) << code << " not found";

  // Without the cache, then filling it, then reading every document from it.
  for (bool no_cache : {true, false, false}) {
    const Pass early = run(true, no_cache);
    EXPECT_EQ(early.output.diagnostics, whole.output.diagnostics) << "no_cache " << no_cache;
    EXPECT_EQ(early.output.declarations, whole.output.declarations);
    EXPECT_EQ(early.output.incomplete_reasons, whole.output.incomplete_reasons);
    EXPECT_EQ(early.text_fragments, 0u);
    EXPECT_GT(whole.text_fragments, 0u);
  }
}

}  // namespace
}  // namespace tovik::commands

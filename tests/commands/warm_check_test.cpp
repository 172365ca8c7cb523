// A check that reads documents, findings and set comparisons from the parse cache must report
// exactly what a check without the cache reports, also after the configuration, a kind, the rule
// selection or a document changed, and whatever state the cache files are in.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/check.hpp"
#include "duplicate_texts.hpp"

namespace tovik::commands {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHowto = "[[kinds]]\npath = \"**\"\nkind = \"howto\"\n";

// Enough text for the guide's findings to be kept in the cache (small texts are checked anew).
std::string steps() {
  std::string text = "\n## Steps\n\n";
  for (int i = 1; i <= 150; ++i) text += "Step " + std::to_string(i) + " copies the files into their place.\n\n";
  return text;
}

class WarmCheckTest : public ::testing::Test {
 public:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tovik-warm-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    write("tovik.toml", std::string(kHowto));
    write("canonical.md", "---\ncanonical: true\n---\n# Release keys\n\n" + std::string(kParagraph) + "\n" +
                              std::string(kTable));
    write("guide.md", "# Guide\n\nThe worker pool currently has 8 replicas. It should probably work. The queue zorbly "
                          "holds 40 jobs.\n\n" +
                          std::string(kParagraph) + "\n" + std::string(kTable) +
                          "\n<!-- tovik: allow STL003 -- none here -->\nSee [gone](gone.md).\n" + steps());
    ASSERT_GE(fs::file_size(fs::path(root_) / "guide.md"), 4096u);
    for (int i = 0; i < 40; ++i) {
      write("many/page" + std::to_string(i) + ".md",
            "# Page " + std::to_string(i) + "\n\nAt present the API is 2.0." + std::to_string(i) +
                " everywhere.\n\n" + std::string(kParagraph));
    }
  }
  void TearDown() override { fs::remove_all(root_); }

  void write(const std::string& relative, const std::string& text) {
    fs::path path = fs::path(root_) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }

  CheckReport check(bool no_cache, bool preview = true) {
    CheckRequest request;
    request.current_dir = root_;
    request.preview = preview;
    request.no_cache = no_cache;
    auto report = run_check(request);
    EXPECT_TRUE(report.ok());
    return report ? std::move(*report) : CheckReport{};
  }

  // The cache's files other than its markers.
  std::vector<fs::path> entries() const {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(fs::path(root_) / ".tovik_cache")) {
      if (e.path().extension() == ".cache") found.push_back(e.path());
    }
    return found;
  }

  void expect_same(const CheckReport& warm, const CheckReport& cold, const std::string& what) {
    EXPECT_EQ(warm.diagnostics, cold.diagnostics) << what;
    EXPECT_EQ(warm.inputs, cold.inputs) << what;
    EXPECT_EQ(warm.incomplete_reasons, cold.incomplete_reasons) << what;
    for (auto format : {cli::OutputFormat::text, cli::OutputFormat::json, cli::OutputFormat::sarif}) {
      EXPECT_EQ(*render(warm, format), *render(cold, format)) << what;
    }
  }

  std::string root_;
};

TEST_F(WarmCheckTest, WarmRunsReportWhatColdRunsReport) {
  const CheckReport cold = check(true);
  std::set<std::string> codes;
  for (const auto& d : cold.diagnostics) codes.insert(d.code);
  // The fixture reaches per-file rules, duplication rules and suppressions.
  for (const char* code : {"STL001", "LNK001", "DUP001", "DUP003", "SUP002"})
    EXPECT_TRUE(codes.count(code)) << code << " not found";
  expect_same(check(false), cold, "filling the cache");
  const std::size_t filled = entries().size();
  // Documents of 1 KB or more have entries of their own, smaller ones are parsed each time.
  std::size_t documents = 0;
  for (const fs::path& entry : entries()) {
    std::ifstream in(entry, std::ios::binary);
    std::string tag(17, '\0');
    in.read(tag.data(), static_cast<std::streamsize>(tag.size()));
    if (tag == "tovik-parse-cache") ++documents;
  }
  std::size_t large = 0;
  for (const auto& e : fs::directory_iterator(root_)) {
    if (e.path().extension() == ".md" && fs::file_size(e.path()) >= 1024) ++large;
  }
  EXPECT_GT(large, 0u) << "the fixture needs a document of 1 KB or more";
  EXPECT_EQ(documents, large);
  expect_same(check(false), cold, "reading the cache");
  EXPECT_EQ(entries().size(), filled) << "a warm run stores nothing new";
}

// Each change is made after a run under the first configuration filled the cache; the next run
// must see the change exactly as a run without the cache does.
TEST_F(WarmCheckTest, ChangedPolicyOrTextIsCheckedAnew) {
  struct Change {
    const char* what;
    std::function<void(WarmCheckTest&)> apply;
    bool preview = true;
  };
  const std::vector<Change> changes = {
      {"kind", [](WarmCheckTest& t) { t.write("tovik.toml", "[[kinds]]\npath = \"**\"\nkind = \"changelog\"\n"); }},
      {"ignored rule",
       [](WarmCheckTest& t) { t.write("tovik.toml", std::string(kHowto) + "[lint]\nignore = [\"STL001\"]\n"); }},
      {"lexicon",
       [](WarmCheckTest& t) {
         t.write("tovik.toml", std::string(kHowto) + "[lint.lexicon.en]\nextend-stale-markers = [\"zorbly\"]\n");
       }},
      {"duplication option",
       [](WarmCheckTest& t) {
         t.write("tovik.toml", std::string(kHowto) + "[lint.dup]\nmin-identifiers = 9\n");
       }},
      {"frontmatter kind", [](WarmCheckTest& t) { t.write("guide.md", "---\nkind: plan\n---\n# Guide\n\n" + std::string(kTable)); }},
      {"preview off", [](WarmCheckTest&) {}, false},
  };
  for (const Change& change : changes) {
    TearDown();
    SetUp();
    const CheckReport before = check(false);  // fills the cache under the first configuration
    change.apply(*this);
    const CheckReport cold = check(true, change.preview);
    EXPECT_NE(cold.diagnostics, before.diagnostics) << change.what << " changes nothing";
    expect_same(check(false, change.preview), cold, change.what);
  }
}

// Every entry damaged in the same way: the run falls back to parsing, checking and comparing, and
// reports what a run without the cache reports.
TEST_F(WarmCheckTest, DamagedEntriesFallBackToTheColdPath) {
  const CheckReport cold = check(true);
  const std::vector<std::pair<const char*, std::function<std::string(std::string)>>> damages = {
      {"byte flipped", [](std::string b) { b[b.size() / 2] ^= 0x04; return b; }},
      {"truncated", [](std::string b) { return b.substr(0, b.size() / 2); }},
      {"foreign version", [](std::string b) { b[6] = '#'; return b; }},
      {"empty", [](std::string) { return std::string(); }},
  };
  for (const auto& [what, damage] : damages) {
    check(false);
    for (const fs::path& entry : entries()) {
      std::ifstream in(entry, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      in.close();
      std::ofstream(entry, std::ios::binary | std::ios::trunc) << damage(bytes);
    }
    expect_same(check(false), cold, what);
    expect_same(check(false), cold, std::string(what) + ", then rewritten");
  }
  // Unreadable entries (a directory under an entry's name) are absent too.
  check(false);
  for (const fs::path& entry : entries()) {
    fs::remove(entry);
    fs::create_directory(entry);
  }
  expect_same(check(false), cold, "unreadable");
}

}  // namespace
}  // namespace tovik::commands

// The Markdown texts the cache tests round-trip: every CommonMark and GFM example and every
// Markdown fixture of the test tree.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/utf8.hpp"

namespace tovik::cache {

// The name only identifies the text in failure messages: the data file with the example's id, or
// the fixture's path.
struct NamedText {
  std::string name;
  std::string text;
};

inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

// The examples of both data files come first, then every `.md` or `.markdown` regular file
// anywhere under tests; fixtures that are not valid UTF-8 are left out.
inline std::vector<NamedText> example_and_fixture_texts() {
  namespace fs = std::filesystem;
  const fs::path tests = fs::path(TOVIK_SOURCE_DIR) / "tests";
  std::vector<NamedText> texts;
  for (const char* file : {"commonmark.json", "gfm.json"}) {
    auto examples = nlohmann::json::parse(read_bytes(tests / "markdown/data" / file));
    for (const auto& example : examples) {
      // Each example is identified by its `example` field when present and by `id` otherwise.
      const auto& id = example.contains("example") ? example["example"] : example["id"];
      texts.push_back({std::string(file) + " " + id.dump(), example["markdown"].get<std::string>()});
    }
  }
  for (const auto& entry : fs::recursive_directory_iterator(tests)) {
    auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".md" && ext != ".markdown")) continue;
    std::string text = read_bytes(entry.path());
    if (utf8::is_valid(text)) texts.push_back({entry.path().string(), std::move(text)});
  }
  return texts;
}

}  // namespace tovik::cache

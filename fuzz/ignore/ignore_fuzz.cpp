// libFuzzer target for .gitignore files: the input is the text of one ignore file, parsed as it
// would be found in a subdirectory, then asked about paths made from its own patterns and a few
// fixed ones, as files and as directories. Crashes, hangs and large allocations are findings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/gitignore.hpp"

using namespace tovik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  workspace::IgnoreFile file = workspace::IgnoreFile::parse(text, "sub");

  std::vector<std::string> paths = {"sub/a.md", "sub/docs/guide.md", "sub/.git", "sub/a b/c\\d.md"};
  // The patterns themselves, as paths, reach the parts of the matcher that literal text does.
  for (std::size_t i = 0; i < file.patterns().size() && i < 8; ++i) {
    paths.push_back("sub/" + file.patterns()[i].pattern);
  }
  workspace::IgnoreStack stack;
  stack.push(workspace::IgnoreFile::parse("*.tmp\n!keep.tmp\n/build/\n", ""));
  stack.push(std::move(file));
  for (const std::string& path : paths) {
    (void)stack.ignored(path, false);
    (void)stack.ignored(path, true);
  }
  return 0;
}

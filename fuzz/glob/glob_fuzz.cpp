// libFuzzer target for glob matching: the input is a pattern and a path separated by the first
// line feed. The pattern goes through the configuration's glob compiler and through Git's
// wildcard matcher (with and without pathname mode); each matcher is tried on the path.
// Crashes, hangs and large allocations are findings.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/glob.hpp"
#include "workspace/gitignore.hpp"

using namespace tovik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\n');
  const std::string_view pattern = input.substr(0, cut);
  const std::string_view path = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

  if (auto glob = config::Glob::compile(pattern); glob.ok()) {
    (void)glob->matches(path);
    (void)glob->matches(pattern);
  }
  (void)config::compile_glob(pattern, "include");
  (void)workspace::wildmatch(pattern, path, true);
  (void)workspace::wildmatch(pattern, path, false);
  return 0;
}

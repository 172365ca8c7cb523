// libFuzzer target for configuration files: the input is the text of a `tovik.toml`,
// `.tovik.toml` or `pyproject.toml` (chosen by the first byte), written into a scratch directory
// and read the way a check reads it: lookup, loading with its extend chain, validation, glob
// compilation, the sites check, then the compiled globs matched against a few paths. Any outcome
// is fine as long as it is a value; crashes, hangs and large allocations are findings.
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "config/config.hpp"
#include "config/loader.hpp"

using namespace tovik;

namespace {

constexpr std::array<const char*, 3> kNames = {"tovik.toml", ".tovik.toml", "pyproject.toml"};

const std::string& scratch_dir() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/tovik-config-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    return std::string(pattern);
  }();
  return dir;
}

void write_file(const std::string& path, std::string_view text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), f) != text.size()) std::abort();
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string& dir = scratch_dir();
  const std::string name = kNames[data[0] % kNames.size()];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  for (const char* other : kNames) ::unlink((dir + "/" + other).c_str());
  write_file(dir + "/" + name, text);

  auto found = config::find_config_file(dir);
  if (!found.ok() || !*found) return 0;
  auto loaded = config::load_config(**found);
  if (!loaded.ok()) return 0;
  (void)config::check_sites(*loaded, dir);
  for (std::string_view file : {"README.md", "docs/guide.md", "docs/a/b/c.markdown", "x/../y.md", "é/ü.md"}) {
    const std::string path = dir + "/" + std::string(file);
    (void)config::is_included(*loaded, path);
    (void)config::is_excluded(*loaded, path);
    for (const auto& mapping : loaded->kinds) (void)mapping.glob.matches(file);
    for (const auto& mapping : loaded->domains) (void)mapping.glob.matches(file);
    for (const auto& mapping : loaded->sites) (void)mapping.glob.matches(file);
    for (const auto& ignore : loaded->per_file_ignores) (void)ignore.glob.matches(file);
  }
  return 0;
}

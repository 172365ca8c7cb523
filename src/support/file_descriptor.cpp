// Random temporary-file names.
#include "support/file_descriptor.hpp"

#include <random>
#include <string_view>

namespace tovik::files {

std::string replacement_name() {
  static constexpr std::string_view alphabet =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // One generator per thread, seeded once from random_device.
  thread_local std::mt19937_64 generator{std::random_device{}()};
  // The string_view's size excludes the NUL, so all 62 characters can be picked.
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string name = ".";
  for (int i = 0; i < 16; ++i) name += alphabet[pick(generator)];
  name += ".tmp";
  return name;
}

}  // namespace tovik::files

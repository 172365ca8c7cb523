// Site generator names.
#include "config/site_generator.hpp"

#include <array>

namespace tovik::config {

namespace {

// This order is the order `all_site_generator_names` lists the names in. `none` has no entry, so
// parsing never yields it and its name comes back empty.
constexpr std::array<std::pair<SiteGenerator, std::string_view>, 4> kNames = {{
    {SiteGenerator::vitepress, "vitepress"},
    {SiteGenerator::docusaurus, "docusaurus"},
    {SiteGenerator::mkdocs, "mkdocs"},
    {SiteGenerator::mdbook, "mdbook"},
}};

}  // namespace

// Linear search for an exact, case-sensitive match, so "VitePress" yields nothing.
std::optional<SiteGenerator> parse_site_generator(std::string_view text) {
  for (const auto& [generator, name] : kNames) {
    if (name == text) return generator;
  }
  return std::nullopt;
}

std::string_view site_generator_name(SiteGenerator generator) {
  for (const auto& [g, name] : kNames) {
    if (g == generator) return name;
  }
  return {};
}

std::string all_site_generator_names() {
  std::string out;
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    // With four names, i = 1 and 2 get ", " and i = 3 gets ", or ", which gives "a, b, c, or d".
    if (i > 0) out += i + 1 == kNames.size() ? ", or " : ", ";
    out += kNames[i].second;
  }
  return out;
}

}  // namespace tovik::config

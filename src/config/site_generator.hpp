// The documentation-site generators whose link and heading-id rules tovik knows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovik::config {

enum class SiteGenerator : std::uint8_t { none, vitepress, docusaurus, mkdocs, mdbook };

// "vitepress", "docusaurus", "mkdocs" or "mdbook"; nothing for any other text.
std::optional<SiteGenerator> parse_site_generator(std::string_view text);
// The configuration name; "" for none.
std::string_view site_generator_name(SiteGenerator generator);
// "vitepress, docusaurus, mkdocs, or mdbook", for error messages.
std::string all_site_generator_names();

}  // namespace tovik::config

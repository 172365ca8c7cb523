// The generator keys of [[sites]] entries: reading, validation and the settings report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/loader.hpp"
#include "config/settings_json.hpp"

namespace tovik::config {
namespace {

// generator, docs and docs-base are stored on the SiteMapping and written back to the settings
// JSON under the same hyphenated keys. A site without a generator keeps an empty string, and the
// JSON then leaves the generator key out.
TEST(SiteSettings, GeneratorAndDocsKeysAreRead) {
  auto config = load_text(
      "[[sites]]\npath = \"website/**\"\nroot = \"website\"\ngenerator = \"docusaurus\"\n"
      "docs = \"docs\"\ndocs-base = \"/docs/\"\n",
      "/w");
  ASSERT_TRUE(config.ok()) << config.error();
  const SiteMapping& site = config->settings.sites.at(0);
  EXPECT_EQ(site.generator, "docusaurus");
  EXPECT_EQ(site.docs, "docs");
  EXPECT_EQ(site.docs_base, "/docs/");
  nlohmann::json json = settings_json(config->settings)["sites"][0];
  EXPECT_EQ(json["generator"], "docusaurus");
  EXPECT_EQ(json["docs"], "docs");
  EXPECT_EQ(json["docs-base"], "/docs/");

  auto plain = load_text("[[sites]]\npath = \"d/**\"\nroot = \"d\"\n", "/w");
  ASSERT_TRUE(plain.ok());
  EXPECT_TRUE(plain->settings.sites.at(0).generator.empty());
  EXPECT_FALSE(settings_json(plain->settings)["sites"][0].contains("generator"));
}

// Each case appends one bad key to an otherwise valid site entry. Every error starts with the
// prefix naming the configuration file under /w. Generator names are matched case-sensitively, so
// "VitePress" is refused; a wrong type names the key path, such as sites[0].generator. docs must
// be relative and docs-base must start with a slash.
TEST(SiteSettings, InvalidValuesAreConfigurationErrors) {
  struct Case {
    std::string toml;
    std::string message;
  };
  const std::string prefix = "invalid configuration /w/tovik.toml: ";
  const std::vector<Case> cases = {
      {"generator = \"hugo\"",
       "unknown site generator \"hugo\"; expected vitepress, docusaurus, mkdocs, or mdbook"},
      {"generator = \"VitePress\"",
       "unknown site generator \"VitePress\"; expected vitepress, docusaurus, mkdocs, or mdbook"},
      {"generator = 1", "invalid type: integer `1`, expected a string for key `sites[0].generator`"},
      {"docs = \"/abs\"",
       "sites.docs \"/abs\" must be a directory relative to this configuration, such as \"docs\""},
      {"docs-base = \"docs/\"",
       "sites.docs-base \"docs/\" must be a URL path that starts with /, such as \"/docs/\""},
  };
  for (const auto& c : cases) {
    // The valid path and root lines come first, so the only error can come from the appended key.
    auto config = load_text("[[sites]]\npath = \"d/**\"\nroot = \"d\"\n" + c.toml + "\n", "/w");
    ASSERT_FALSE(config.ok()) << c.toml;
    EXPECT_EQ(config.error(), prefix + c.message) << c.toml;
  }
}

}  // namespace
}  // namespace tovik::config

/*
 * Checks the SARIF 2.1.0 log built from diagnostics in four ways: render_sarif's full text for the
 * sample report, the sarif_log value tree for edge cases, the combined message from result_text,
 * and the artifact URIs from artifact_uri. As in the json tests, {REPO} in expected text stands
 * for the repository address, and with_repository fills it in. The log holds one run whose rules
 * array lists each reported code once, sorted, and whose results point into that array by
 * ruleIndex.
 */
#include "diagnostics/outputs/sarif.hpp"

#include <gtest/gtest.h>

#include "output_fixture.hpp"

namespace tovik::diagnostics {
namespace {

using testing::sample_report;
using testing::with_repository;

// Keys sorted everywhere; one rule per code (LNK001 twice, same ruleIndex); the unsafe KND002
// fix is left out; the safe fix's edits are sorted; CFG900 has no helpUri and no Help line.
TEST(RenderSarif, FullLog) {
  // Results keep report order while rules are sorted by code, so ruleIndex gives CFG900 0, KND002
  // 1 and LNK001 2, shared by both LNK001 results. A region's byteOffset is the range start and
  // byteLength is end minus start, e.g. 12 - 8 = 4. A uri percent-encodes path bytes: "é" becomes
  // %C3%A9 and the space %20. Replacements are sorted by byteOffset, 20 before 24, unlike the
  // stored edit order. relatedLocations are numbered from 1 in sorted order.
  auto out = render_sarif(sample_report());
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(*out, with_repository(R"({
  "$schema": "https://json.schemastore.org/sarif-2.1.0.json",
  "runs": [
    {
      "columnKind": "unicodeCodePoints",
      "defaultEncoding": "utf-8",
      "properties": {
        "conventionVersion": "0.2.0"
      },
      "results": [
        {
          "level": "error",
          "locations": [
            {
              "physicalLocation": {
                "artifactLocation": {
                  "uri": "README.md"
                },
                "region": {
                  "byteLength": 4,
                  "byteOffset": 8,
                  "endColumn": 13,
                  "endLine": 1,
                  "startColumn": 9,
                  "startLine": 1
                }
              }
            }
          ],
          "message": {
            "text": "Local link target y.md does not exist in the workspace.\nSuggestion: Update the path or restore the target.\nHelp: {REPO}/blob/v0.4.0/docs/rules/LNK001.md"
          },
          "ruleId": "LNK001",
          "ruleIndex": 2
        },
        {
          "level": "error",
          "locations": [
            {
              "physicalLocation": {
                "artifactLocation": {
                  "uri": "docs/caf%C3%A9%20guide.md"
                },
                "region": {
                  "byteLength": 16,
                  "byteOffset": 0,
                  "endColumn": 8,
                  "endLine": 2,
                  "startColumn": 1,
                  "startLine": 1
                }
              }
            }
          ],
          "message": {
            "text": "Heading \"Café\" \\ has no kind.\nSuggestion: Add a kind:\nhowto, reference.\nHelp: {REPO}/blob/v0.4.0/docs/rules/KND002.md"
          },
          "ruleId": "KND002",
          "ruleIndex": 1
        },
        {
          "fixes": [
            {
              "artifactChanges": [
                {
                  "artifactLocation": {
                    "uri": "docs/caf%C3%A9%20guide.md"
                  },
                  "replacements": [
                    {
                      "deletedRegion": {
                        "byteLength": 1,
                        "byteOffset": 20
                      },
                      "insertedContent": {
                        "text": "c"
                      }
                    },
                    {
                      "deletedRegion": {
                        "byteLength": 4,
                        "byteOffset": 24
                      },
                      "insertedContent": {
                        "text": "c.md"
                      }
                    }
                  ]
                }
              ],
              "description": {
                "text": "Point the link at c.md."
              }
            }
          ],
          "level": "error",
          "locations": [
            {
              "physicalLocation": {
                "artifactLocation": {
                  "uri": "docs/caf%C3%A9%20guide.md"
                },
                "region": {
                  "byteLength": 4,
                  "byteOffset": 24,
                  "endColumn": 20,
                  "endLine": 2,
                  "startColumn": 16,
                  "startLine": 2
                }
              }
            }
          ],
          "message": {
            "text": "Local link target b.md does not exist in the workspace.\nSuggestion: Update the path or restore the target.\nHelp: {REPO}/blob/v0.4.0/docs/rules/LNK001.md"
          },
          "relatedLocations": [
            {
              "id": 1,
              "message": {
                "text": "Linked from here."
              },
              "physicalLocation": {
                "artifactLocation": {
                  "uri": "README.md"
                },
                "region": {
                  "byteLength": 3,
                  "byteOffset": 0,
                  "endColumn": 4,
                  "endLine": 1,
                  "startColumn": 1,
                  "startLine": 1
                }
              }
            },
            {
              "id": 2,
              "message": {
                "text": "Similar page here."
              },
              "physicalLocation": {
                "artifactLocation": {
                  "uri": "docs/b/index.md"
                },
                "region": {
                  "byteLength": 5,
                  "byteOffset": 5,
                  "endColumn": 6,
                  "endLine": 3,
                  "startColumn": 1,
                  "startLine": 3
                }
              }
            }
          ],
          "ruleId": "LNK001",
          "ruleIndex": 2
        },
        {
          "level": "error",
          "locations": [
            {
              "physicalLocation": {
                "artifactLocation": {
                  "uri": "notes/a%2Cb%3Ac%25.md"
                },
                "region": {
                  "byteLength": 0,
                  "byteOffset": 0,
                  "endColumn": 1,
                  "endLine": 1,
                  "startColumn": 1,
                  "startLine": 1
                }
              }
            }
          ],
          "message": {
            "text": "Value 100% is odd."
          },
          "ruleId": "CFG900",
          "ruleIndex": 0
        }
      ],
      "tool": {
        "driver": {
          "informationUri": "{REPO}",
          "name": "tovik",
          "rules": [
            {
              "id": "CFG900"
            },
            {
              "helpUri": "{REPO}/blob/v0.4.0/docs/rules/KND002.md",
              "id": "KND002"
            },
            {
              "helpUri": "{REPO}/blob/v0.4.0/docs/rules/LNK001.md",
              "id": "LNK001"
            }
          ],
          "version": "0.4.0"
        }
      }
    }
  ],
  "version": "2.1.0"
}
)"));
}

TEST(RenderSarif, EmptyReportHasEmptyResultsAndRules) {
  // Inspected as a value: even with no findings the log has exactly one run, and its results and
  // rules are empty arrays rather than missing keys.
  auto log = sarif_log({});
  EXPECT_EQ(log["runs"].size(), 1u);
  EXPECT_EQ(log["runs"][0]["results"], nlohmann::json::array());
  EXPECT_EQ(log["runs"][0]["tool"]["driver"]["rules"], nlohmann::json::array());
  // The printed form keeps those empty arrays inline as [] followed by a comma, and ends with the
  // closing brace and a line feed.
  auto out = render_sarif({});
  ASSERT_TRUE(out.ok());
  EXPECT_NE(out->find("\"results\": [],\n"), std::string::npos) << *out;
  EXPECT_NE(out->find("\"rules\": [],\n"), std::string::npos) << *out;
  EXPECT_TRUE(out->ends_with("}\n"));
}

// A safe fix without edits offers nothing to apply, so it is left out like an unsafe one.
TEST(RenderSarif, SafeFixWithoutEditsIsLeftOut) {
  Diagnostic d = make_diagnostic("SUP002", "m", "a.md", "x", {0, 1}, "s");
  d.fix = Fix{"Nothing to do.", Applicability::safe, {}};
  // contains tests for the key itself, so even an empty fixes array would fail this check.
  EXPECT_FALSE(sarif_log({d})["runs"][0]["results"][0].contains("fixes"));
}

// result_text starts from the message and appends each part only when present. A non-empty
// suggestion adds "\nSuggestion: " and its text, then a set url adds "\nHelp: " and the address,
// always in that order.
TEST(RenderSarif, ResultText) {
  Diagnostic d = make_diagnostic("CFG900", "Found.", "a.md", "x", {0, 1}, "");
  EXPECT_EQ(result_text(d), "Found.");
  d.suggestion = "Do it.";
  EXPECT_EQ(result_text(d), "Found.\nSuggestion: Do it.");
  d.url = "https://example.org/r";
  EXPECT_EQ(result_text(d), "Found.\nSuggestion: Do it.\nHelp: https://example.org/r");
  // Clearing the suggestion drops its line but keeps the Help line, so the two parts are
  // independent of each other.
  d.suggestion.clear();
  EXPECT_EQ(result_text(d), "Found.\nHelp: https://example.org/r");
}

TEST(ArtifactUri, EncodesBytesAndChoosesScheme) {
  struct Case {
    const char* path;
    const char* uri;
  };
  // Here a letter, a colon and a separator mark a drive path, whether the separator is '/' or a
  // backslash. "a:b.md" has no separator after its colon, so it stays relative with the colon
  // encoded.
  const Case cases[] = {
      {"docs/guide.md", "docs/guide.md"},
      {"docs/my guide.md", "docs/my%20guide.md"},
      {"A-z_0.9~/x.md", "A-z_0.9~/x.md"},
      {"a#b?c&d=e+f@g!.md", "a%23b%3Fc%26d%3De%2Bf%40g%21.md"},
      {"\xc3\xa9t\xc3\xa9.md", "%C3%A9t%C3%A9.md"},
      {"100%.md", "100%25.md"},
      {"a:b.md", "a%3Ab.md"},  // not a drive path: ':' encoded so it cannot read as a scheme
      {"dir\\file.md", "dir/file.md"},
      {"/home/me/a b.md", "file:///home/me/a%20b.md"},
      {"C:/Users/a b.md", "file:///C:/Users/a%20b.md"},
      {"C:\\Users\\x.md", "file:///C:/Users/x.md"},
      {"//server/share/x.md", "file://server/share/x.md"},
      {"\\\\server\\share\\x.md", "file://server/share/x.md"},
      {"", ""},
  };
  // The path is streamed with a failure so the failing case can be identified.
  for (const Case& c : cases) EXPECT_EQ(artifact_uri(c.path), c.uri) << c.path;
}

}  // namespace
}  // namespace tovik::diagnostics

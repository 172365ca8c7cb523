/*
 * Pins the exact bytes the json output prints for the shared sample report. It covers two forms:
 * the record shape from render_json, with its fixed field order, and the tree shape from
 * diagnostics_tree_json printed by print_json_document, whose object keys come out sorted.
 * Expected texts hold a {REPO} placeholder, and with_repository swaps it for the configured
 * repository address before comparing. Further cases cover the empty report and the escaping of
 * control characters and invalid UTF-8.
 */
#include "diagnostics/outputs/json.hpp"

#include <gtest/gtest.h>

#include "output_fixture.hpp"

namespace tovik::diagnostics {
namespace {

using testing::sample_report;
using testing::with_repository;

TEST(RenderJson, RecordShapeKeepsFieldOrderAndEveryKey) {
  auto out = render_json(sample_report());
  // Stops before *out is read when rendering failed, printing the error text.
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(*out, with_repository(R"([
  {
    "code": "LNK001",
    "message": "Local link target y.md does not exist in the workspace.",
    "filename": "README.md",
    "location": {
      "row": 1,
      "column": 9
    },
    "end_location": {
      "row": 1,
      "column": 13
    },
    "byte_range": {
      "start": 8,
      "end": 12
    },
    "fix": null,
    "url": "{REPO}/blob/v0.4.0/docs/rules/LNK001.md",
    "related": [],
    "suggestion": "Update the path or restore the target."
  },
  {
    "code": "KND002",
    "message": "Heading \"Café\" \\ has no kind.",
    "filename": "docs/café guide.md",
    "location": {
      "row": 1,
      "column": 1
    },
    "end_location": {
      "row": 2,
      "column": 8
    },
    "byte_range": {
      "start": 0,
      "end": 16
    },
    "fix": {
      "message": "Add frontmatter.",
      "applicability": "unsafe",
      "edits": [
        {
          "byte_range": {
            "start": 0,
            "end": 0
          },
          "content": "---\nkind: howto\n---\n"
        }
      ]
    },
    "url": "{REPO}/blob/v0.4.0/docs/rules/KND002.md",
    "related": [],
    "suggestion": "Add a kind:\nhowto, reference."
  },
  {
    "code": "LNK001",
    "message": "Local link target b.md does not exist in the workspace.",
    "filename": "docs/café guide.md",
    "location": {
      "row": 2,
      "column": 16
    },
    "end_location": {
      "row": 2,
      "column": 20
    },
    "byte_range": {
      "start": 24,
      "end": 28
    },
    "fix": {
      "message": "Point the link at c.md.",
      "applicability": "safe",
      "edits": [
        {
          "byte_range": {
            "start": 24,
            "end": 28
          },
          "content": "c.md"
        },
        {
          "byte_range": {
            "start": 20,
            "end": 21
          },
          "content": "c"
        }
      ]
    },
    "url": "{REPO}/blob/v0.4.0/docs/rules/LNK001.md",
    "related": [
      {
        "filename": "README.md",
        "location": {
          "row": 1,
          "column": 1
        },
        "end_location": {
          "row": 1,
          "column": 4
        },
        "byte_range": {
          "start": 0,
          "end": 3
        },
        "message": "Linked from here."
      },
      {
        "filename": "docs/b/index.md",
        "location": {
          "row": 3,
          "column": 1
        },
        "end_location": {
          "row": 3,
          "column": 6
        },
        "byte_range": {
          "start": 5,
          "end": 10
        },
        "message": "Similar page here."
      }
    ],
    "suggestion": "Update the path or restore the target."
  },
  {
    "code": "CFG900",
    "message": "Value 100% is odd.",
    "filename": "notes/a,b:c%.md",
    "location": {
      "row": 1,
      "column": 1
    },
    "end_location": {
      "row": 1,
      "column": 1
    },
    "byte_range": {
      "start": 0,
      "end": 0
    },
    "fix": null,
    "url": null,
    "related": [],
    "suggestion": ""
  }
]
)"));
}

// report[2] is the sorted report's third finding, the LNK001 in docs/café guide.md with a safe fix
// and two related locations, so one element reaches every nested object. Object keys are
// alphabetical at every depth, while arrays keep their order: the edits still run 24..28 then
// 20..21.
TEST(RenderJson, TreeShapeSortsEveryObjectsKeys) {
  auto report = sample_report();
  auto out = print_json_document(diagnostics_tree_json({report[2]}));
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(*out, with_repository(R"([
  {
    "byte_range": {
      "end": 28,
      "start": 24
    },
    "code": "LNK001",
    "end_location": {
      "column": 20,
      "row": 2
    },
    "filename": "docs/café guide.md",
    "fix": {
      "applicability": "safe",
      "edits": [
        {
          "byte_range": {
            "end": 28,
            "start": 24
          },
          "content": "c.md"
        },
        {
          "byte_range": {
            "end": 21,
            "start": 20
          },
          "content": "c"
        }
      ],
      "message": "Point the link at c.md."
    },
    "location": {
      "column": 16,
      "row": 2
    },
    "message": "Local link target b.md does not exist in the workspace.",
    "related": [
      {
        "byte_range": {
          "end": 3,
          "start": 0
        },
        "end_location": {
          "column": 4,
          "row": 1
        },
        "filename": "README.md",
        "location": {
          "column": 1,
          "row": 1
        },
        "message": "Linked from here."
      },
      {
        "byte_range": {
          "end": 10,
          "start": 5
        },
        "end_location": {
          "column": 6,
          "row": 3
        },
        "filename": "docs/b/index.md",
        "location": {
          "column": 1,
          "row": 3
        },
        "message": "Similar page here."
      }
    ],
    "suggestion": "Update the path or restore the target.",
    "url": "{REPO}/blob/v0.4.0/docs/rules/LNK001.md"
  }
]
)"));
}

// An empty report prints compactly as [] with the same trailing line feed as the other outputs.
TEST(RenderJson, EmptyReportIsAnEmptyArray) {
  auto out = render_json({});
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(*out, "[]\n");
}

// Control characters are escaped; bytes that are not UTF-8 (a file name read from disk, say)
// become U+FFFD instead of failing the whole output.
TEST(RenderJson, EscapesControlCharactersAndRepairsInvalidUtf8) {
  // The arguments run code, message, filename, source text, byte range, suggestion. The message
  // holds a tab and the bytes 0x01 and 0x07, the filename a lone 0xFF and the suggestion a
  // carriage return.
  Diagnostic d = make_diagnostic("CFG900", "tab\there\x01 bell\x07", "bad\xff name.md", "x", {0, 1}, "cr\r");
  auto out = render_json({d});
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_NE(out->find(R"("message": "tab\there\u0001 bell\u0007",)"), std::string::npos) << *out;
  // The lone 0xFF is replaced by the three UTF-8 bytes of U+FFFD, so this expectation uses a plain
  // string literal rather than a raw one to spell them.
  EXPECT_NE(out->find("\"filename\": \"bad\xEF\xBF\xBD name.md\","), std::string::npos) << *out;
  // The carriage return keeps its short escape as well.
  EXPECT_NE(out->find(R"("suggestion": "cr\r")"), std::string::npos) << *out;
}

}  // namespace
}  // namespace tovik::diagnostics

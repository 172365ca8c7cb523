// STL003: hexadecimal identifiers written right after a commit, SHA or build context.
#include "normative_fixture.hpp"

namespace tovik::rules::normative_test {
namespace {

// The context may be followed by a space, colon, equals sign or hash sign, or in Chinese and
// Japanese by nothing. Each context with its identifier is one finding, so a sentence can hold
// several, even at its very end.
TEST(NormativeStl003, FiresOnIdentifiersAfterAContext) {
  // Hex letters may be upper case, and a code span may hold the identifier alone or together with
  // its context.
  check_cases(
      {
          {"full hash", "The fix landed in commit ⟦9fceb02d0ae598e95dc970b74767f19372d61af8⟧.\n", {"STL003"}},
          {"colon", "Roll back to build: ⟦4e1a2b7⟧ if the error rate rises.\n", {"STL003"}},
          {"equals", "Pinned at commit=⟦a1b2c3d4e5⟧.\n", {"STL003"}},
          {"hash sign", "Use build #⟦1234567⟧ for the demo.\n", {"STL003"}},
          {"upper case", "SHA ⟦DEADBEEF12⟧ is pinned.\n", {"STL003"}},
          {"identifier in a code span", "The commit `⟦a1b2c3d⟧` broke it.\n", {"STL003"}},
          {"context and identifier in one code span", "Check out `commit ⟦a1b2c3d⟧` first.\n", {"STL003"}},
          {"several per sentence", "Commit ⟦a1b2c3d⟧ and build #⟦b2c3d4e⟧ differ.\n", {"STL003", "STL003"}},
          {"end of the sentence", "It shipped in commit ⟦a1b2c3d⟧\n", {"STL003"}},
          {"Chinese context without separator", "修复已合入提交⟦a1b2c3d⟧，请更新本地分支。\n", {"STL003"}},
          {"Chinese sentence with an English context",
           "修复已合入 commit ⟦a1b2c3d⟧，请更新本地分支。\n",
           {"STL003"}},
          {"Japanese", "修正はコミット ⟦a1b2c3d⟧ に含まれています。\n", {"STL003"}},
          {"Japanese build", "ビルド⟦0badc0de⟧ を使ってください。\n", {"STL003"}},
      },
      only("STL003"));
}

// The context must be a whole word directly before the identifier. The identifier must be 7 to 40
// hex digits, with no letter or underscore after them. So "builder", "commits", "build-", an
// intervening "is", six digits and 41 digits all stay quiet.
TEST(NormativeStl003, NearMisses) {
  // A sha256: digest, identifiers inside URLs or fenced code, and a Chinese context in an English
  // sentence are not read.
  check_cases(
      {
          {"longer word", "The builder a1b2c3d runs.\n", {}},
          {"plural", "Two commits a1b2c3d landed.\n", {}},
          {"hyphen is no separator", "Tag build-a1b2c3d is old.\n", {}},
          {"digest", "The image sha256:e3b0c44298fc1c149afbf4c8996fb924 is old.\n", {}},
          {"word between", "The commit is a1b2c3d.\n", {}},
          {"six digits", "See commit a1b2c3 for it.\n", {}},
          {"followed by a letter", "See commit a1b2c3dz for it.\n", {}},
          {"followed by an underscore", "See commit a1b2c3d_x for it.\n", {}},
          {"41 digits", "See commit 9fceb02d0ae598e95dc970b74767f19372d61af8a for it.\n", {}},
          {"context at the end", "Make a new commit.\n", {}},
          {"link destination", "The [fix](https://github.com/a/b/commit/a1b2c3d4) landed.\n", {}},
          {"bare URL", "The fix is at https://github.com/a/b/commit/a1b2c3d4 now.\n", {}},
          {"fenced code", "```\ncommit a1b2c3d\n```\n", {}},
          {"Chinese context in an English sentence", "The 提交 a1b2c3d is old.\n", {}},
      },
      only("STL003"));
}

// Contexts are per language. The en list may hold a two-word phrase, and the identifier after "git
// sha" is still reported once.
TEST(NormativeStl003, ConfiguredContexts) {
  RunSetup setup = only("STL003");
  setup.lint.lexicon["zh"].extend_commit_contexts = {"revision"};
  check_cases({{"other language's context", "Pinned to revision a1b2c3d4.\n", {}}}, setup);
  setup.lint.lexicon["en"].extend_commit_contexts = {"revision", "git sha"};
  check_cases({{"own language's context", "Pinned to revision ⟦a1b2c3d4⟧.\n", {"STL003"}},
               {"one identifier after two contexts", "Pinned to git sha ⟦a1b2c3d4⟧.\n", {"STL003"}}},
              setup);
}

// A commit on the line after "vendored from" records provenance and stays quiet. A hash that also
// appears in a git range, whether inline or in a code block of the page, is a sample. Only the
// hash used outside any command fires.
TEST(NormativeStl003, ProvenanceAndSampleHashes) {
  check_cases(
      {
          {"vendored code records its origin",
           "This is vendored from keyring-rs\ncommit 9635a2f53a19eb7f188cdc4e38982dcb19caee00.\n",
           {}},
          {"the commit a build runs",
           "This build runs keyring-rs commit ⟦9635a2f53a19eb7f188cdc4e38982dcb19caee00⟧.\n",
           {"STL003"}},
          {"sample hash of a range in a command",
           "Run `git log 0b97430..1.0.0` to see the changes between the commit `0b97430` and the tag.\n",
           {}},
          {"sample hash in a code block",
           "```sh\ngit log 0b97430..1.0.0\n```\n\nIt lists the changes since commit `0b97430`.\n",
           {}},
          {"hash outside any command", "Failed for Kubernetes commit `⟦d8f9e4587⟧`.\n", {"STL003"}},
      },
      only("STL003"));
}

}  // namespace
}  // namespace tovik::rules::normative_test

// PTR003: "see the source" without a file, symbol or anchor anywhere in the same sentence.
#include "normative_fixture.hpp"

namespace tovik::rules::normative_test {
namespace {

// Each case expects exactly one PTR003, even the sentence with two pointers. So a sentence yields
// at most one finding, on its earliest pointer. A link after the pointer, a URL in a code span and
// a file named in the next sentence do not count as targets.
TEST(NormativePtr003, FiresWithoutATarget) {
  check_cases(
      {
          {"plain",
           "The delays grow with each attempt; ⟦see the source⟧ for the exact formula.\n",
           {"PTR003"}},
          {"capitalised", "⟦See the code⟧.\n", {"PTR003"}},
          {"first of two pointers", "⟦See source⟧ or see the code.\n", {"PTR003"}},
          {"link after the pointer is no target",
           "⟦See the source⟧ of [the board](https://example.com/board).\n",
           {"PTR003"}},
          {"URL in a code span is no target",
           "⟦See the source⟧ at `https://example.com/retry.rs`.\n",
           {"PTR003"}},
          {"a target in the next sentence does not count",
           "For the formula, ⟦see the source⟧. It is in retry.rs.\n",
           {"PTR003"}},
          {"plain words are no symbols", "⟦Refer to the source⟧ of the retry module.\n", {"PTR003"}},
          {"lock file named in prose", "⟦See the source⟧ of Cargo.lock files.\n", {"PTR003"}},
          {"Chinese: earliest pointer wins", "具体算法⟦参见源码⟧。\n", {"PTR003"}},
          {"Chinese", "公式⟦见源代码⟧。\n", {"PTR003"}},
          {"Japanese", "詳しくは⟦ソースコードを参照⟧してください。\n", {"PTR003"}},
      },
      only("PTR003"));
}

// A target may stand before or after the pointer anywhere in the same sentence. It can be a code
// span, a link whose destination names a file or carries a fragment, or a bare word shaped like a
// path or symbol, such as snake case, a call, CamelCase or an all-caps constant.
TEST(NormativePtr003, TargetsAnywhereInTheSentence) {
  check_cases(
      {
          {"path in a code span", "See the source in `src/config.rs`.\n", {}},
          {"qualified name", "See the source of `Config::load`.\n", {}},
          {"Makefile", "See the source of `Makefile`.\n", {}},
          {"plain identifier in code", "See the source of `backoff`.\n", {}},
          {"in-page anchor", "See the source at [the retry section](#retries).\n", {}},
          {"anchor on another page", "See the source in [the guide](guide#retries).\n", {}},
          {"file before the pointer", "The formula lives in retry.rs; see the source.\n", {}},
          {"Windows path", "See the source of scripts\\\\build.ps1 here.\n", {}},
          {"snake case", "See the source of load_config for it.\n", {}},
          {"call", "See the source of load() for it.\n", {}},
          {"CamelCase", "See the source of RetryPolicy for it.\n", {}},
          {"constant", "See the source of MAX_RETRIES for it.\n", {}},
          {"link to a file with a query", "See the source [here](src/retry.rs?plain=1).\n", {}},
          {"lock file link", "See the source of [the lock](../Cargo.lock).\n", {}},
          {"Dockerfile link", "See the source of [the image](docker/Dockerfile).\n", {}},
          {"Chinese with a file", "具体算法参见源码 `retry.rs`。\n", {}},
          {"Japanese with a symbol", "詳しくは `backoff_delay()` のソースを参照してください。\n", {}},
      },
      only("PTR003"));
}

// The pointer counts only as a whole phrase in plain text of the sentence's own language. Code
// spans, fenced code, link destinations and link labels hide it, even when a label only begins
// inside the phrase. An English phrase inside a Japanese sentence is not read.
TEST(NormativePtr003, NearMisses) {
  check_cases(
      {
          {"pointer in a code span", "Run `see the source` now.\n", {}},
          {"pointer inside a longer word", "Oversee the code review.\n", {}},
          {"plural", "We see sources everywhere.\n", {}},
          {"pointer in a link destination", "Read [it](see-the-source.md).\n", {}},
          {"pointer is a link label", "[See the source](https://github.com/acme/widgets) for details.\n", {}},
          {"pointer reaching into a link label",
           "Please see the [Code Organization](https://github.com/orgs/acme/projects/27) board.\n",
           {}},
          {"fenced code", "```\nsee the source\n```\n", {}},
          {"English pointer in a Japanese sentence", "詳しくは see the source を読んでください。\n", {}},
      },
      only("PTR003"));
}

// Configured pointers are kept per language. Extending zh leaves the English sentence quiet, while
// adding the same phrase to en makes it fire. The setup is reused, so the zh entry is still
// present in the second run.
TEST(NormativePtr003, ConfiguredPointers) {
  RunSetup setup = only("PTR003");
  setup.lint.lexicon["zh"].extend_source_pointers = {"read the source"};
  check_cases({{"other language's pointer", "Read the source for details.\n", {}}}, setup);
  setup.lint.lexicon["en"].extend_source_pointers = {"read the source"};
  check_cases({{"own language's pointer", "⟦Read the source⟧ for details.\n", {"PTR003"}}}, setup);
}

// The word before "see" decides whether it is a pointer: a subject or an auxiliary makes it an
// ordinary verb. At a sentence start or after a comma it reads as an imperative pointer.
TEST(NormativePtr003, SeeingTheCodeIsNoPointer) {
  check_cases(
      {
          {"subject before see", "When you see the code desugared this way, the danger is obvious.\n", {}},
          {"auxiliary before see", "Reviewers can see the code in the diff.\n", {}},
          {"imperative pointer", "For the desugaring, ⟦see the code⟧.\n", {"PTR003"}},
          {"pointer after a comma", "If in doubt, ⟦see the code⟧.\n", {"PTR003"}},
      },
      only("PTR003"));
}

}  // namespace
}  // namespace tovik::rules::normative_test

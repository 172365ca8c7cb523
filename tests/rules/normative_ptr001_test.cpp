// PTR001: pointer sentences whose links lead to a repository's home page or the workspace root.
#include "normative_fixture.hpp"

namespace tovik::rules::normative_test {
namespace {

// A hosted repository root is a host's bare owner/name path, matched with any letter case in the
// scheme and host, with or without a trailing slash, over http or https.
TEST(NormativePtr001, HostedRepositoryRoots) {
  // The reported range is the destination for inline links, autolinks and bare URLs, but the whole
  // usage for a reference link. Every root link in a pointer sentence counts, a link spanning two
  // pointer sentences counts once, and images never count. In the mixed case only "See a", "Refer
  // to d" and "See f" are pointer sentences; b and e sit in sentences without a marker and c is an
  // image.
  check_cases(
      {
          {"GitHub",
           "For the retry settings, see [the repository](⟦https://github.com/acme/widgets⟧).\n",
           {"PTR001"}},
          {"case and trailing slash", "See [it](⟦HTTPS://GitLab.com/acme/widgets/⟧).\n", {"PTR001"}},
          {"Codeberg over http", "Refer to [it](⟦http://codeberg.org/acme/widgets⟧).\n", {"PTR001"}},
          {"Bitbucket", "It is defined in [the repo](⟦https://bitbucket.org/acme/widgets⟧).\n", {"PTR001"}},
          {"autolink", "See <⟦https://github.com/acme/widgets⟧>.\n", {"PTR001"}},
          {"bare URL", "See ⟦https://github.com/acme/widgets⟧ for details.\n", {"PTR001"}},
          {"reference link covers the whole link",
           "See ⟦[the project][repo]⟧ for details.\n\n[repo]: https://github.com/acme/widgets\n",
           {"PTR001"}},
          {"marker in the link label", "[See the project](⟦https://github.com/acme/widgets⟧).\n", {"PTR001"}},
          {"every root link of the sentence",
           "See [a](⟦https://github.com/acme/a⟧) and [b](⟦https://github.com/acme/b⟧).\n",
           {"PTR001", "PTR001"}},
          {"link shared by two pointer sentences is reported once",
           "See [the project. See it](⟦https://github.com/acme/widgets⟧).\n",
           {"PTR001"}},
          {"each sentence only its own links, images never",
           "See [a](⟦https://github.com/acme/a⟧). Then [b](https://github.com/acme/b) was moved. "
           "![logo](https://github.com/acme/c) Refer to [d](⟦https://github.com/acme/d⟧).\n\n"
           "Our [e](https://github.com/acme/e) page. See [f](⟦https://github.com/acme/f⟧).\n",
           {"PTR001", "PTR001", "PTR001"}},
          {"Chinese", "详细配置参见[仓库](⟦https://github.com/acme/widgets⟧)。\n", {"PTR001"}},
          {"Japanese",
           "詳細は[リポジトリ](⟦https://github.com/acme/widgets⟧)を参照してください。\n",
           {"PTR001"}},
      },
      only("PTR001"));
}

// From /ws/docs/guide.md each reported destination resolves to /ws. For example, ./../docs/.. goes
// to docs, up to /ws, into docs and back up to /ws. Backslashes act as separators and %2E%2E
// decodes to "..". By contrast ./ stays in docs and ../.. leaves the workspace. Destinations that
// cannot be resolved (empty, malformed escape, template) are skipped rather than guessed.
TEST(NormativePtr001, LocalPathsToTheWorkspaceRoot) {
  check_cases(
      {
          {"parent", "See [the root](⟦..⟧).\n", {"PTR001"}},
          {"parent with slash", "See [the root](⟦../⟧).\n", {"PTR001"}},
          {"leading slash", "See [home](⟦/⟧).\n", {"PTR001"}},
          {"dot segments", "See [home](⟦./../docs/..⟧).\n", {"PTR001"}},
          {"backslashes", "See [home](⟦..\\\\⟧).\n", {"PTR001"}},
          {"percent-encoded", "See [home](⟦%2E%2E⟧).\n", {"PTR001"}},
          {"angle brackets", "See [home](<⟦..⟧>).\n", {"PTR001"}},
          {"own directory", "See [the docs](./).\n", {}},
          {"other directory", "See [the source](../src/).\n", {}},
          {"outside the workspace", "See [above](../..).\n", {}},
          {"empty destination", "See [this]().\n", {}},
          {"malformed escape", "See [home](%2).\n", {}},
          {"template", "See [home]($ROOT).\n", {}},
      },
      only("PTR001"));
  // Moved to /ws/README.md, "." is now the root itself and ".." lies outside the workspace, so
  // only the first is reported.
  RunSetup at_root = only("PTR001");
  at_root.path = "/ws/README.md";
  check_cases({{"dot from the root", "See [here](⟦.⟧).\n", {"PTR001"}},
               {"parent from the root", "See [up](..).\n", {}}},
              at_root);
}

// Each case breaks one condition. The marker must be a whole word, outside code, in the link's own
// sentence and in that sentence's language. The URL must be http or https on the exact host, with
// two path segments, no fragment, query or template, and a first segment that is not reserved in
// any letter case. Images and fenced code are never checked.
TEST(NormativePtr001, NearMisses) {
  check_cases(
      {
          {"no pointer marker", "The [repository](https://github.com/acme/widgets) holds it.\n", {}},
          {"marker inside a longer word", "As seen in [repo](https://github.com/acme/widgets).\n", {}},
          {"marker in a code span", "Run `see` on [repo](https://github.com/acme/widgets).\n", {}},
          {"marker in another sentence",
           "See below. It lives in [repo](https://github.com/acme/widgets).\n",
           {}},
          {"one segment", "See [the org](https://github.com/acme).\n", {}},
          {"three segments", "See [issues](https://github.com/acme/widgets/issues).\n", {}},
          {"reserved first segment", "See [actions](https://github.com/features/actions).\n", {}},
          {"reserved in upper case", "See [it](https://gitlab.com/Explore/projects).\n", {}},
          {"GitLab dash", "See [it](https://gitlab.com/-/snippets).\n", {}},
          {"sub-domain", "See [it](https://www.github.com/acme/widgets).\n", {}},
          {"other host", "See [it](https://example.com/acme/widgets).\n", {}},
          {"other scheme", "See [it](ftp://github.com/acme/widgets).\n", {}},
          {"fragment", "See [it](https://github.com/acme/widgets#readme).\n", {}},
          {"query", "See [it](https://github.com/acme/widgets?tab=readme).\n", {}},
          {"template", "See [it](https://github.com/{owner}/widgets).\n", {}},
          {"protocol-relative", "See [it](//github.com/acme/widgets).\n", {}},
          {"mailto", "See [mail](mailto:team@example.com).\n", {}},
          {"image", "See ![logo](https://github.com/acme/widgets).\n", {}},
          {"fenced code", "```\nsee https://github.com/acme/widgets\n```\n", {}},
          {"English marker in a Chinese sentence",
           "仓库地址 see [这里](https://github.com/acme/widgets)。\n",
           {}},
      },
      only("PTR001"));
}

// A phrase added under one language key applies only to sentences of that language, and the
// capital C shows the configured marker matches regardless of case.
TEST(NormativePtr001, ConfiguredMarkers) {
  RunSetup setup = only("PTR001");
  setup.lint.lexicon["ja"].extend_pointer_markers = {"check out"};
  check_cases({{"other language's marker", "Check out [it](https://github.com/acme/widgets).\n", {}}}, setup);
  setup.lint.lexicon["en"].extend_pointer_markers = {"check out"};
  check_cases({{"own language's marker", "Check out [it](⟦https://github.com/acme/widgets⟧).\n", {"PTR001"}}},
              setup);
}

// A link that names its repository, tool or group is a mention when the sentence's pointer leads to
// another link; beside each, the nearest link that the pointer does lead to.
TEST(NormativePtr001, NamedRepositoriesThatThePointerDoesNotLeadTo) {
  // A named link is left alone only when the pointer reaches another link, such as a heading or
  // documentation link, and in "won't see" the marker is no pointer at all. When the pointer leads
  // straight to the named repository or tool, when the root link is unnamed, or when an autolink
  // shows its destination, the root is still reported.
  check_cases(
      {
          {"group named, pointer leads to a heading",
           "The [project group](https://github.com/rust-lang/wg-async) would like to specify this later "
           "(see [unresolved questions](#unresolved-questions)).\n",
           {}},
          {"repository named, pointer leads to the documentation",
           "See the [documentation](https://docs.astral.sh/uv/) or "
           "[repository](https://github.com/astral-sh/uv).\n",
           {}},
          {"tool named, the marker is no pointer",
           "Put it before [redux-devtools](https://github.com/reduxjs/redux-devtools) because otherwise the "
           "DevTools won't see the raw actions.\n",
           {}},
          {"the pointer leads to the named repository",
           "See the [kubernetes/release](⟦https://github.com/kubernetes/release⟧) repository for details.\n",
           {"PTR001"}},
          {"the pointer leads to the named tool",
           "See [Vite DevTools](⟦https://github.com/vitejs/devtools⟧) for more details.\n",
           {"PTR001"}},
          {"unnamed root beside the pointer's target",
           "See [the docs](https://docs.example.com/) and [the code](⟦https://github.com/acme/widgets⟧).\n",
           {"PTR001"}},
          {"autolink shows its destination",
           "The group (see [the charter](#charter)) lives at <⟦https://github.com/acme/widgets⟧>.\n",
           {"PTR001"}},
      },
      only("PTR001"));
}

}  // namespace
}  // namespace tovik::rules::normative_test

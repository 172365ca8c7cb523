// STL001: current-state markers with values that change, and the sentences that escape them.
#include "normative_fixture.hpp"

namespace tovik::rules::normative_test {
namespace {

// Each sentence gets at most one finding, on its first free value. Values glued to letters, such
// as x86 or abc1.2.3, and enumerators such as (1) are passed over, and the next value counts.
TEST(NormativeStl001, FiresOnTheFirstFreeValue) {
  // Markers are found in the rendered text, so emphasis inside the word, a character reference and
  // quotation marks do not hide them. The reported span still maps back to the source bytes, as
  // the &#56; case shows.
  check_cases(
      {
          {"count in prose", "The worker pool currently has ⟦8⟧ replicas.\n", {"STL001"}},
          {"image tag in a code span", "The latest image is `⟦ghcr.io/acme/worker:7f3c2e1⟧`.\n", {"STL001"}},
          {"version in a code span", "Currently we ship `⟦v1.2.3⟧` to everyone.\n", {"STL001"}},
          {"pre-release version", "At present the API is ⟦2.0.0-rc.1⟧ everywhere.\n", {"STL001"}},
          {"attached values are skipped", "The latest x86 build abc1.2.3 runs ⟦4⟧ workers.\n", {"STL001"}},
          {"marker in a link label", "[Currently](status.md) ⟦3⟧ nodes serve traffic.\n", {"STL001"}},
          {"marker split by emphasis", "The pool cur*rent*ly has ⟦8⟧ replicas.\n", {"STL001"}},
          {"marker written with a character reference",
           "The pool &#99;urrently has ⟦8⟧ replicas.\n",
           {"STL001"}},
          {"quotation marks do not hide the marker", "The \"latest\" tag points to ⟦1.2⟧ now.\n", {"STL001"}},
          {"character reference maps to its source",
           "The pool currently has ⟦&#56;⟧ replicas.\n",
           {"STL001"}},
          {"enumerators are no counts", "Currently (1) the pool has ⟦3⟧ nodes.\n", {"STL001"}},
          {"one finding per sentence", "Currently ⟦3⟧ nodes run 1.4 and 2.0.\n", {"STL001"}},
          {"each sentence on its own",
           "Currently ⟦3⟧ nodes run. The latest is ⟦1.4⟧.\n",
           {"STL001", "STL001"}},
          {"heading", "# Latest release: ⟦2.1⟧\n", {"STL001"}},
          {"table cell", "| a |\n|---|\n| currently ⟦7⟧ |\n", {"STL001"}},
          {"Chinese", "目前版本是 `⟦v1.2.3⟧`。\n", {"STL001"}},
          {"Chinese marker inside a word", "最新版为 ⟦3.1⟧。\n", {"STL001"}},
          {"Japanese", "現在のバージョンは ⟦2.4⟧ です。\n", {"STL001"}},
      },
      only("STL001"));
}

// A constraint or range marker anywhere in the sentence cancels the finding, even after the value,
// inside a code span or written as ≥. A marker only in code, a destination, a URL or a longer word
// does not count. Sentences without a free value, and code or HTML blocks, stay quiet.
TEST(NormativeStl001, NearMisses) {
  // "At the latest" followed by a time reads as a deadline, not a marker. A sentence whose numbers
  // are all enumerators has no free value, and an English marker in a Chinese sentence is not
  // read.
  check_cases(
      {
          {"constraint marker", "The service currently requires 2 GB of memory.\n", {}},
          {"constraint after the value", "Currently supports 1.2.3 or later.\n", {}},
          {"constraint in a code span", "Currently `requires 3` nodes.\n", {}},
          {"range marker", "The client currently supports 1.2+.\n", {}},
          {"range marker in a code span", "Currently `>=1.4` is needed.\n", {}},
          {"unicode range marker", "The latest client needs ≥ 3 cores.\n", {}},
          {"marker only in a code span", "Run `currently` with 3 workers.\n", {}},
          {"marker only in a link destination", "[Guide](currently.md) has 3 steps.\n", {}},
          {"marker only in a bare URL", "Open `https://example.com/latest` for 3 steps.\n", {}},
          {"marker inside a longer word", "The latestness of 3 replicas is unknown.\n", {}},
          {"deadline", "At the latest, end 3 minutes before the next session.\n", {}},
          {"only enumerators", "There are currently four classes: (1) Alpha, (2) Beta.\n", {}},
          {"no value", "The configuration is currently stored in the database.\n", {}},
          {"only attached values", "The latest x86 build is abc1.2.3.\n", {}},
          {"fenced code", "```\ncurrently 8 replicas\n```\n", {}},
          {"indented code", "    currently 8 replicas\n", {}},
          {"HTML block", "<div>\ncurrently 8 replicas\n</div>\n", {}},
          {"Chinese constraint", "目前版本 `v1.2.3` 以上。\n", {}},
          {"Japanese constraint", "現在は 2.4 以降が必要です。\n", {}},
          {"English marker in a Chinese sentence", "这个服务 currently 有 3 个节点。\n", {}},
      },
      only("STL001"));
}

// Stale and constraint markers both come from the lexicon of the sentence's language. The zh stale
// marker leaves the English sentence quiet, while the en constraint "or above" cancels the count
// in the second case.
TEST(NormativeStl001, ConfiguredMarkersOfTheSentenceLanguageOnly) {
  RunSetup setup = only("STL001");
  setup.lint.lexicon["zh"].extend_stale_markers = {"as of today"};
  setup.lint.lexicon["en"].extend_constraint_markers = {"or above"};
  check_cases({{"other language's marker", "As of today the cluster has 12 nodes.\n", {}},
               {"configured constraint", "Currently 12 nodes or above.\n", {}}},
              setup);
  // This en entry has surrounding spaces, and the expected finding shows it still matches at the
  // very start of the sentence.
  setup.lint.lexicon["en"].extend_stale_markers = {" as of today "};
  check_cases({{"own language's marker", "As of today the cluster has ⟦12⟧ nodes.\n", {"STL001"}}}, setup);
}

// STL003 reports the same bytes; the engine keeps the more specific one, the runner reports both.
TEST(NormativeStl001, SharedRangeWithStl003IsLeftToTheEngine) {
  // With every rule enabled, the eight hex digits after "latest commit" yield both codes, STL001
  // first. The nested brackets give each code the same range.
  check_cases({{"commit", "The latest commit ⟦⟦a1b2c3d4⟧⟧ is deployed.\n", {"STL001", "STL003"}}});
}

// Each number that names something stands beside the nearest sentence whose number is a state.
TEST(NormativeStl001, NumbersThatNameSomething) {
  // Each pair sets a label against a state. A number after RFC, #, pull request, Tier, option,
  // Section or Step names something, as do Rust 2021, 16-bit, UTF-8, N-2 and a year beside a
  // month. The same kind of digits used as a count or a version fire.
  check_cases(
      {
          {"RFC number", "This behaviour is currently specified by RFC 1242.\n", {}},
          {"count of the same size", "This behaviour currently affects ⟦1242⟧ crates.\n", {"STL001"}},
          {"issue reference", "The fix is currently blocked on #12235.\n", {}},
          {"cross-repository reference", "The fix is currently blocked on cargo#12235.\n", {}},
          {"pull request label", "Currently pull request 881 holds the change.\n", {}},
          {"open pull requests", "There are currently ⟦12⟧ open pull requests.\n", {"STL001"}},
          {"number-unit form", "The lexer currently works on 16-bit code units.\n", {}},
          {"number of units", "The lexer currently reads ⟦16⟧ code units at a time.\n", {"STL001"}},
          {"name form", "The files are currently UTF-8 and the limit is N-2.\n", {}},
          {"tier label", "The target is currently Tier 1.\n", {}},
          {"maintainer count", "The target currently has ⟦1⟧ maintainer.\n", {"STL001"}},
          {"edition", "The crate currently uses Rust 2021.\n", {}},
          {"compiler version", "The crate currently builds with Rust ⟦1.70⟧.\n", {"STL001"}},
          {"option label", "Currently I lean towards option 2.\n", {}},
          {"number of options", "Currently we keep ⟦2⟧ options open.\n", {"STL001"}},
          {"section label", "The format is currently described in Section 6.3.\n", {}},
          {"step label", "Step 3 currently fails on macOS.\n", {}},
          {"month and year", "This stopgap is currently (as of early May 2017) in place.\n", {}},
          {"month of year", "In January of 2019 the patch was currently no longer applied.\n", {}},
          {"count that looks like a year", "The cache currently holds ⟦2019⟧ entries.\n", {"STL001"}},
      },
      only("STL001"));
}

// Some markers describe the moment a program runs, not the age of the page. "Currently" before a
// participle, "latest" beside a count of entries, and the Chinese and Japanese words for the
// current directory stay quiet. The same words stating a version fire.
TEST(NormativeStl001, MarkersOfRunTime) {
  check_cases(
      {
          {"the currently logged-in user",
           "The command prints the currently logged-in user and 3 groups.\n",
           {}},
          {"currently as the state", "Currently ⟦3⟧ users are logged in.\n", {"STL001"}},
          {"count of the latest entries", "The log view shows the 5 latest entries.\n", {}},
          {"latest entries counted after", "The log view shows the latest 5 entries.\n", {}},
          {"latest release", "The latest release is ⟦2.4.1⟧.\n", {"STL001"}},
          {"Chinese current directory", "在当前目录中启动服务器，端口 8080。\n", {}},
          {"Chinese current version", "当前版本是 ⟦3.2⟧。\n", {"STL001"}},
          {"Japanese current directory", "現在のディレクトリで 8080 番ポートを開きます。\n", {}},
          {"Japanese current version", "現在のバージョンは ⟦2.4⟧ です。\n", {"STL001"}},
      },
      only("STL001"));
}

// A value given after e.g., a version followed by a compatibility phrase (even across a line
// break), a range in words and a floating :latest tag are not current state. Each paired sentence
// that states a plain value fires.
TEST(NormativeStl001, ExamplesBoundsAndChannels) {
  check_cases(
      {
          {"value given as an example",
           "uv upgrades to the latest patch release, e.g., 3.13.4 to 3.13.5.\n",
           {}},
          {"value stated", "uv currently bundles Python ⟦3.13.4⟧.\n", {"STL001"}},
          {"compatibility bound across a line break",
           "APIs compatible with version\n0.10.1 make sure you get the latest patch release.\n",
           {}},
          {"latest patch named", "The latest patch release is ⟦0.10.3⟧.\n", {"STL001"}},
          {"range in words", "Efforts are currently oriented towards the 1.6 and later releases.\n", {}},
          {"release without a bound", "Efforts currently target the ⟦1.6⟧ releases.\n", {"STL001"}},
          {"floating image tag", "Just use the latest image `staging-k8s.gcr.io/kubemark:latest`.\n", {}},
          {"pinned image tag",
           "Just use the latest image `⟦staging-k8s.gcr.io/kubemark:v1.2⟧`.\n",
           {"STL001"}},
      },
      only("STL001"));
}

}  // namespace
}  // namespace tovik::rules::normative_test

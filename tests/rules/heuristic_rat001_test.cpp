// RAT001: decision paragraphs before the main flow, counted by paragraphs and characters, and the
// pages whose main flow cannot be found.
#include <gtest/gtest.h>

#include "heuristic_support.hpp"

namespace tovik::rules {
namespace {

using namespace heuristic_testing;

// A one-sentence paragraph of exactly `length` characters that opens with `opening`.
std::string paragraph(const std::string& opening, std::size_t length) {
  // The opening must be shorter than length for the result to be exactly length characters; a
  // longer opening is returned with only a period added.
  std::string text = opening;
  while (text.size() + 1 < length) text += text.size() % 8 == 0 ? ' ' : 'x';
  return text + ".";
}

struct Case {
  const char* name;
  std::string body;
  std::vector<std::string> rows;
  bool incomplete = false;
};

// Decision paragraphs before the flow are flagged when at least two of them total 160 characters
// or more: 80+80 is flagged, 80+79 is not, and one 300-character paragraph alone is not enough.
// With a80 at row 3 and b80 at row 5, the steps are at row 7. A bash fence counts as the flow. A
// text fence or an empty fence neither counts nor hides the flow. A python fence with code, or a
// component tag, before the flow leaves RAT001 incomplete.
TEST(Rat001, Pages) {
  const std::string a80 = paragraph("We chose Redis for caching", 80);
  const std::string b80 = paragraph("We decided against Memcached", 80);
  const std::string b79 = paragraph("We decided against Memcached", 79);
  const std::string steps = "1. Install the chart.\n2. Check the pods.\n";
  const Case cases[] = {
      // Rows: the heading is line 1, the first paragraph line 3.
      {"two paragraphs of 160 characters",
       a80 + "\n\n" + b80 + "\n\n" + steps,
       {"RAT001 3 -> 7 The main flow starts here."}},
      {"159 characters", a80 + "\n\n" + b79 + "\n\n" + steps, {}},
      {"one long paragraph", paragraph("We chose Redis for caching", 300) + "\n\n" + steps, {}},
      {"a plain paragraph between them",
       a80 + "\n\nRedis is a store.\n\n" + b80 + "\n\n" + steps,
       {"RAT001 3 -> 9 The main flow starts here."}},
      {"only one before the flow", a80 + "\n\n" + steps + "\n" + b80, {}},
      {"a quoted one does not count", a80 + "\n\n> " + b80 + "\n\n" + steps, {}},
      {"list items count",
       "- " + a80 + "\n- " + b80 + "\n\n" + steps,
       {"RAT001 3 -> 6 The main flow starts here."}},
      {"phrase in a code span does not count",
       a80 + "\n\n`we decided` " + b80.substr(11) + "\n\n" + steps,
       {}},
      {"phrase in quotes does not count", a80 + "\n\n\"We decided\" " + b80.substr(11) + "\n\n" + steps, {}},
      {"runnable block is the flow",
       a80 + "\n\n" + b80 + "\n\n```bash\nmake\n```\n",
       {"RAT001 3 -> 7 The main flow starts here."}},
      {"text code block does not hide the flow",
       a80 + "\n\n```text\nlog\n```\n\n" + b80 + "\n\n" + steps,
       {"RAT001 3 -> 11 The main flow starts here."}},
      // No main flow.
      {"no instruction", a80 + "\n\n" + b80, {}, true},
      {"instruction only in troubleshooting",
       a80 + "\n\n" + b80 + "\n\n## Troubleshooting\n\nRun the fix.",
       {},
       true},
      {"component tag before the flow", a80 + "\n\n" + b80 + "\n\n<Tabs>\n\n" + steps, {}, true},
      {"unclassified code before the flow",
       a80 + "\n\n```python\nprint(1)\n```\n\n" + b80 + "\n\n" + steps,
       {},
       true},
      {"blank code block does not hide the flow",
       a80 + "\n\n```python\n\n```\n\n" + b80 + "\n\n" + steps,
       {"RAT001 3 -> 11 The main flow starts here."}},
  };
  for (const Case& c : cases) {
    Checked r = check("# Cache\n\n" + c.body + "\n", "RAT001");
    EXPECT_EQ(r.rows(), c.rows) << c.name;
    EXPECT_EQ(r.incomplete("RAT001"), c.incomplete) << c.name;
  }
}

// The related location points at the flow: the first paragraph is at row 3, the second at 5 and
// "Run `make`." at 7. "doc.md" is the file name under which check files the page.
TEST(Rat001, RangeAndTexts) {
  const std::string first = paragraph("We chose Redis for caching", 100);
  Checked r = check(
      "# Cache\n\n" + first + "\n\n" + paragraph("We decided against Memcached", 100) + "\n\nRun `make`.\n",
      "RAT001");
  ASSERT_EQ(r.out.diagnostics.size(), 1u);
  EXPECT_EQ(r.found(), Found{"RAT001 " + first});
  EXPECT_EQ(r.out.diagnostics[0].message,
            "Design-choice arguments precede the first procedure or runnable example.");
  EXPECT_EQ(r.out.diagnostics[0].suggestion,
            "Move the extended rationale to an ADR and link to it after the main steps.");
  ASSERT_EQ(r.out.diagnostics[0].related.size(), 1u);
  EXPECT_EQ(r.out.diagnostics[0].related[0].filename, "doc.md");
  EXPECT_EQ(r.out.diagnostics[0].related[0].location.row, 7u);
}

TEST(Rat001, KindsAndLanguages) {
  const std::string text = "# Cache\n\n" + paragraph("We chose Redis for caching", 100) + "\n\n" +
                           paragraph("We decided against Memcached", 100) + "\n\nRun `make`.\n";
  // The reference kind is flagged, while runbook, adr and readme pages report nothing and leave
  // RAT001 decided.
  EXPECT_EQ(check(text, "RAT001", config::DocumentKind::reference).rows().size(), 1u);
  for (auto kind : {config::DocumentKind::runbook, config::DocumentKind::adr, config::DocumentKind::readme}) {
    Checked r = check(text, "RAT001", kind);
    EXPECT_TRUE(r.rows().empty()) << config::kind_name(kind);
    EXPECT_FALSE(r.incomplete("RAT001")) << config::kind_name(kind);
  }
  // The structure rules skip a page whose language is not selected, and leave nothing undecided.
  Checked other =
      check("# Cache\n\nNo steps here.\n", "RAT001", config::DocumentKind::howto, "languages = [\"zh\"]\n");
  // An English page with languages set to ["zh"] is skipped by the structure rules, so it is not
  // left incomplete even though it has no steps.
  EXPECT_FALSE(other.incomplete("RAT001"));
  // Chinese decision phrases.
  const std::string zh =
      "# 缓存\n\n" +
      std::string("我们选择 Redis 作为缓存，因为团队已经在运行 Redis 集群并且熟悉它的监控方式，") +
      "这样可以减少新的运维负担，也能复用现有的告警规则和容量规划经验。\n\n" +
      "我们决定不使用进程内缓存，因为每个工作进程都会持有一份热点数据的副本，" +
      "内存占用会随进程数量线性增长，而且缓存失效也更难协调，在高峰期还会放大垃圾回收的停顿时间，影响接口的尾"
      "部延迟。\n\n1. 安装 chart。\n";
  // Two long Chinese decision paragraphs at rows 3 and 5 are flagged against the step at row 7.
  EXPECT_EQ(check(zh, "RAT001").rows(),
            (std::vector<std::string>{"RAT001 3 -> 7 The main flow starts here."}));
}

}  // namespace
}  // namespace tovik::rules

// The indexed candidate search against a plain all-pairs comparison: on random token sets and on
// random small workspaces, both must give exactly the same matches and findings.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <random>

#include "config/kind_resolution.hpp"
#include "md/convert.hpp"
#include "rules/cross_file/duplication.hpp"
#include "rules/cross_file/match_graph.hpp"

namespace tovik::rules {
namespace {

using cross_file::MatchGraph;
using cross_file::SetUnit;

// Every pair of units, compared by their full token sets.
MatchGraph all_pairs(const std::vector<SetUnit>& units, bool plan_pairs_only) {
  // Reference matcher: one target list per unit, edge i to j when unit i's own thresholds accept
  // the pair.
  MatchGraph graph(units.size());
  for (std::uint32_t i = 0; i < units.size(); ++i) {
    for (std::uint32_t j = i + 1; j < units.size(); ++j) {
      const SetUnit& a = units[i];
      const SetUnit& b = units[j];
      // Units of one document, or of different partitions, are never compared.
      if (a.document == b.document || a.partition != b.partition) continue;
      // With plan pairs only, at least one side must be a plan.
      if (plan_pairs_only && !a.plan && !b.plan) continue;
      // Copies are sorted because tokens may arrive shuffled and set_intersection needs sorted
      // input.
      std::vector<std::uint32_t> left = a.tokens, right = b.tokens, common;
      std::sort(left.begin(), left.end());
      std::sort(right.begin(), right.end());
      std::set_intersection(left.begin(), left.end(), right.begin(), right.end(), std::back_inserter(common));
      std::uint64_t shared = common.size();
      // Each unit's tokens are distinct here, so the sum minus the shared count is the union:
      // {1,2,3} and {2,3,4} give shared 2 and combined 4.
      std::uint64_t combined = a.tokens.size() + b.tokens.size() - shared;
      // Each side is judged by its own thresholds, so an edge may exist in one direction only.
      if (cross_file::matches_from(a, shared, combined)) graph[i].push_back(j);
      if (cross_file::matches_from(b, shared, combined)) graph[j].push_back(i);
    }
  }
  // Target lists are sorted so the graph compares equal to the indexed one regardless of discovery
  // order.
  for (auto& targets : graph) std::sort(targets.begin(), targets.end());
  return graph;
}

TEST(MatchSets, SameGraphAsAllPairsOnRandomSets) {
  // A fixed seed keeps every round reproducible.
  std::mt19937 random(12);
  const std::vector<double> jaccards = {0.0, 0.3, 0.5, 0.8, 0.9, 1.0};
  std::size_t edges = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<SetUnit> units(2 + random() % 40);
    std::uint32_t vocabulary = 3 + random() % 30;
    // Tokens of the shared core enter a unit 90 in 100 times and the rest 10 in 100, so many units
    // overlap strongly.
    std::vector<std::uint32_t> base;  // a shared core makes near-duplicates common
    for (std::uint32_t t = 0; t < vocabulary; ++t) {
      if (random() % 2) base.push_back(t);
    }
    for (auto& unit : units) {
      unit.document = random() % 6;
      unit.partition = random() % 2;
      unit.plan = random() % 3 == 0;
      unit.min_shared = 1 + random() % 5;
      unit.min_jaccard = jaccards[random() % jaccards.size()];
      for (std::uint32_t t = 0; t < vocabulary; ++t) {
        bool in_base = std::binary_search(base.begin(), base.end(), t);
        if (random() % 100 < (in_base ? 90u : 10u)) unit.tokens.push_back(t);
      }
      // A unit never has an empty token set.
      if (unit.tokens.empty()) unit.tokens.push_back(random() % vocabulary);
      // Units come with their tokens in any order.
      if (round % 2 == 1) std::shuffle(unit.tokens.begin(), unit.tokens.end(), random);
    }
    bool plans = round % 3 == 0;
    MatchGraph expected = all_pairs(units, plans);
    ASSERT_EQ(cross_file::match_sets(units, plans), expected) << "round " << round;
    for (const auto& targets : expected) edges += targets.size();
  }
  // Guards against rounds that only ever produce empty graphs.
  EXPECT_GT(edges, 1000u);  // the rounds exercise matching pairs, not only empty graphs
}

// A random document built from a small vocabulary of described keys and repeated sentences.
std::string random_document(std::mt19937& random) {
  // The empty kind writes no frontmatter, so some documents have no declared kind.
  static const std::vector<std::string> kinds = {"reference", "howto",   "plan", "readme",
                                                 "adr",       "runbook", ""};
  static const std::vector<std::string> keys = {"timeout", "retries", "backoff", "endpoint", "token",
                                                "port",    "host",    "user",    "mode",     "level"};
  static const std::vector<std::string> sentences = {
      "The scheduler retries a failed job three times and then moves it to the dead letter queue.",
      "An operator can inspect the payload of a dead job and requeue it by hand from the console.",
      "Every worker reports its heartbeat to the coordinator once a minute while it holds a lease.",
      "Leases expire when the heartbeat stops, and another worker picks the job up after that.",
  };
  std::string out;
  const std::string& kind = kinds[random() % kinds.size()];
  if (!kind.empty()) {
    out += "---\nkind: " + kind + "\n";
    if (random() % 5 == 0) out += "canonical: true\n";
    out += "---\n\n";
  }
  int blocks = 1 + random() % 4;
  for (int b = 0; b < blocks; ++b) {
    // Each block is a described-key list, a key table or two prose sentences; each key is kept
    // with chance two in three, so lists and tables overlap partly across documents.
    switch (random() % 3) {
      case 0:
        for (const auto& key : keys) {
          if (random() % 3) out += "- `" + key + "`: sets the " + key + ".\n";
        }
        break;
      case 1:
        out += "| Key | Meaning |\n|---|---|\n";
        for (const auto& key : keys) {
          if (random() % 3) out += "| `" + key + "` | the " + key + " |\n";
        }
        break;
      default:
        for (int s = 0; s < 2; ++s) {
          std::string sentence = sentences[random() % sentences.size()];
          // Inserting " quickly " after the first word makes near-duplicate sentences rather than
          // only exact ones.
          if (random() % 3 == 0) sentence.replace(sentence.find(' '), 1, " quickly ");
          out += sentence + " ";
        }
        out += "\n";
    }
    out += "\n";
  }
  return out;
}

TEST(MatchSets, SameFindingsAsAllPairsOnRandomWorkspaces) {
  std::mt19937 random(7);
  const std::vector<std::string_view> enabled = {"DUP001", "DUP002", "DUP003", "OWN001", "OWN002"};
  std::size_t total = 0;
  for (int round = 0; round < 60; ++round) {
    std::vector<std::unique_ptr<md::Document>> docs;
    std::vector<std::unique_ptr<config::KindResolution>> kinds;
    std::vector<std::unique_ptr<config::Config>> configs;
    // A deque keeps earlier strings in place as more are added, so the paths the files view stay
    // valid.
    std::deque<std::string> paths;  // the files' paths, which the input views
    RunInput input;
    // Every tenth workspace holds 40 documents.
    int count = round % 10 == 9 ? 40 : 2 + static_cast<int>(random() % 8);
    for (int i = 0; i < count; ++i) {
      auto doc = md::parse_document(random_document(random));
      ASSERT_TRUE(doc.ok());
      docs.push_back(std::make_unique<md::Document>(std::move(*doc)));
      std::optional<config::DocumentKind> configured;
      // About one document in eight is configured as generated.
      if (random() % 8 == 0) configured = config::DocumentKind::generated;
      kinds.push_back(std::make_unique<config::KindResolution>(
          config::resolve_kind(docs.back()->frontmatter.get(), configured)));
      configs.push_back(std::make_unique<config::Config>());
      auto& dup = configs.back()->settings.lint.dup;
      if (random() % 3 == 0) {
        dup.min_identifiers = 3;
        dup.min_jaccard = 0.6;
        dup.min_paragraph_similarity = 0.7;
      }
      RunFile file;
      file.path = paths.emplace_back("/w/doc" + std::to_string(i) + ".md");
      file.display_path = paths.emplace_back("doc" + std::to_string(i) + ".md");
      file.selected = true;
      file.document = docs.back().get();
      file.kind = kinds.back().get();
      file.config = configs.back().get();
      if (random() % 4 == 0) file.domain = "web";
      // Only documents whose kind resolves to something other than generated get the codes
      // enabled; the rest can still be matched against.
      if (file.kind->effective() && file.kind->effective() != config::DocumentKind::generated) {
        file.enabled = enabled;
      }
      input.files.push_back(std::move(file));
    }
    CrossFileOutput indexed;
    CrossFileOutput reference;
    cross_file::check_duplication(input, indexed);
    // The same check with all_pairs as the matcher gives the reference diagnostics.
    cross_file::check_duplication(input, reference, all_pairs);
    ASSERT_EQ(indexed.diagnostics, reference.diagnostics) << "round " << round;
    CrossFileOutput kept;
    // Running from precomputed summaries must give the same diagnostics as the indexed run.
    cross_file::check_duplication(input, cross_file::duplication_summaries(input), kept);
    ASSERT_EQ(kept.diagnostics, indexed.diagnostics) << "round " << round;
    total += indexed.diagnostics.size();
  }
  EXPECT_GT(total, 50u);
}

}  // namespace
}  // namespace tovik::rules

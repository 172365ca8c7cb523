// Runs the SARIF Multitool's validator over our logs when it is installed under
// build/sarif-validator (scripts/sarif/validate.sh installs it on first use).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "diagnostics/outputs/json.hpp"
#include "diagnostics/outputs/sarif.hpp"
#include "output_fixture.hpp"

namespace tovik::diagnostics {
namespace {

namespace fs = std::filesystem;

const fs::path source_dir = TOVIK_SOURCE_DIR;
const fs::path validator =
    source_dir / "build/sarif-validator/node_modules/@microsoft/sarif-multitool-linux/Sarif.Multitool";

// Logs built here: the sample report, the same with statistics in place of the run's
// properties (as `--statistics` prints it), an absolute artifact path, and an empty report.
std::vector<std::pair<std::string, nlohmann::json>> logs() {
  std::vector<std::pair<std::string, nlohmann::json>> out;
  out.emplace_back("sample", sarif_log(testing::sample_report()));

  nlohmann::json statistics = sarif_log(testing::sample_report());
  statistics["runs"][0]["properties"] = {
      {"statistics",
       {{"rules", {{"CFG900", 1}, {"KND002", 1}, {"LNK001", 2}}},
        {"suppressions", nlohmann::json::array({{{"codes", {"KND001"}}, {"reason", "Copied."}}})}}}};
  out.emplace_back("statistics", statistics);

  Diagnostic outside = make_diagnostic("LNK001", "m", "/srv/docs/a b.md", "text", {0, 4}, "s");
  out.emplace_back("absolute", sarif_log({outside}));
  out.emplace_back("empty", sarif_log({}));
  return out;
}

TEST(SarifValidator, OurLogsHaveNoErrors) {
  if (!fs::exists(validator)) {
    GTEST_SKIP() << "the SARIF validator is not installed at " << validator
                 << "; run scripts/sarif/validate.sh FILE once to install it";
  }
  char pattern[] = "/tmp/tovik-sarif-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  std::string command = "'" + (source_dir / "scripts/sarif/validate.sh").string() + "'";
  for (const auto& [name, log] : logs()) {
    const fs::path file = dir / (name + ".sarif");
    std::ofstream(file) << *print_json_document(log);
    command += " '" + file.string() + "'";
  }
  // The logs the CLI scenarios expect from the real program, with and without statistics.
  for (const char* scenario : {"output-sarif", "output-sarif-statistics"})
    command += " '" + (source_dir / "tests/cli/scenarios" / scenario / "stdout").string() + "'";
  command += " > '" + (dir / "findings.txt").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream report(dir / "findings.txt");
  const std::string findings((std::istreambuf_iterator<char>(report)), std::istreambuf_iterator<char>());
  EXPECT_EQ(status, 0) << findings;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tovik::diagnostics

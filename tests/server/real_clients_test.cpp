// Real language clients against the tovik binary of this build: Neovim's built-in client and the
// protocol packages of the VS Code language client. Skipped, with the reason, when a client is
// not installed.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

// The tovik binary next to the test suites' directory (build/x/tests/server_tests, build/x/tovik).
std::string tovik_binary() {
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  return (self.parent_path().parent_path() / "tovik").string();
}

struct Outcome {
  int status = -1;
  std::string output;
};

Outcome run_client(const std::string& client) {
  std::string command = std::string(TOVIK_SOURCE_DIR) + "/tests/server/clients/run.sh " + client + " " +
                        tovik_binary() + " 2>&1";
  Outcome outcome;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return outcome;
  std::array<char, 4096> chunk{};
  while (std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
    outcome.output.append(chunk.data(), n);
  int status = ::pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

void check_client(const std::string& client) {
  if (!std::filesystem::exists(tovik_binary()))
    GTEST_SKIP() << "the tovik binary is not built: " << tovik_binary();
  Outcome outcome = run_client(client);
  if (outcome.status == 77) GTEST_SKIP() << outcome.output;
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("OK"), std::string::npos) << outcome.output;
}

TEST(RealClients, NeovimBuiltInClient) {
  check_client("neovim");
}

TEST(RealClients, VsCodeLanguageClientProtocol) {
  check_client("vscode");
}

}  // namespace

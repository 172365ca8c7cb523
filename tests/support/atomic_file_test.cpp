// Publishing files made piece by piece: the header lands in the room left for it, and a fill that
// gives up or fails leaves neither the target nor a temporary file.
#include "support/atomic_file.hpp"

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.hpp"

namespace tovik::files {
namespace {

namespace fs = std::filesystem;

std::string fresh_directory() {
  std::string path = ::testing::TempDir() + "tovik_atomic_XXXXXX";
  EXPECT_NE(::mkdtemp(path.data()), nullptr);
  return path;
}

std::size_t entries_in(const std::string& directory) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(directory)) ++count;
  return count;
}

TEST(WriteAtomicallyInPieces, WritesTheHeaderBeforeThePiecesAndReplacesTheTarget) {
  std::string dir = fresh_directory();
  ASSERT_FALSE(write_atomically(dir, "entry", {"old content"}));
  std::string large(300'000, 'z');  // several writes, and a file larger than any one piece
  auto error = write_atomically_in_pieces(dir, "entry", 4, [&](const Append& append) -> std::optional<std::string> {
    EXPECT_TRUE(append("abc"));
    EXPECT_TRUE(append(large));
    return std::string("HEAD");
  });
  EXPECT_FALSE(error) << *error;
  auto read = read_file(dir + "/entry");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, "HEADabc" + large);
  EXPECT_EQ(entries_in(dir), 1u);
  fs::remove_all(dir);
}

TEST(WriteAtomicallyInPieces, AFillThatGivesUpOrAHeaderOfTheWrongSizePublishesNothing) {
  std::string dir = fresh_directory();
  ASSERT_FALSE(write_atomically(dir, "entry", {"kept"}));
  const std::vector<std::function<std::optional<std::string>(const Append&)>> fills = {
      [](const Append& append) -> std::optional<std::string> {
        append("partial");
        return std::nullopt;
      },
      [](const Append& append) -> std::optional<std::string> {
        append("body");
        return std::string("too long a header");
      },
  };
  for (const auto& fill : fills) {
    EXPECT_TRUE(write_atomically_in_pieces(dir, "entry", 4, fill));
    auto read = read_file(dir + "/entry");
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(*read, "kept");
    EXPECT_EQ(entries_in(dir), 1u);  // no temporary file left behind
  }
  fs::remove_all(dir);
}

TEST(WriteAtomicallyInPieces, AMissingDirectoryIsTheSystemsError) {
  auto error = write_atomically_in_pieces(::testing::TempDir() + "tovik_atomic_missing/none", "entry", 0,
                                          [](const Append&) -> std::optional<std::string> { return ""; });
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("No such file"), std::string::npos) << *error;
}

}  // namespace
}  // namespace tovik::files

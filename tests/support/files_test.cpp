// Reading whole files: every byte whatever the size, files that report no size, and the system's
// message for a file that cannot be opened.
#include "support/files.hpp"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace tovik::files {
namespace {

std::string write_temp(const std::string& content) {
  std::string path = ::testing::TempDir() + "tovik_files_test_XXXXXX";
  int fd = ::mkstemp(path.data());
  EXPECT_GE(fd, 0);
  ::close(fd);
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

TEST(ReadFile, ReadsEveryByte) {
  std::string large(200'000, 'x');  // several reads of the 64 KiB buffer
  for (std::size_t i = 0; i < large.size(); i += 997) large[i] = static_cast<char>('a' + i % 26);
  for (const std::string& content : {std::string(), std::string("# Title\n\0tail", 13), large}) {
    std::string path = write_temp(content);
    auto read = read_file(path);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(*read, content) << content.size();
    ::unlink(path.c_str());
  }
}

TEST(ReadFile, ReadsFilesThatReportNoSize) {
  // Files under /proc report a size of 0 but have content.
  auto read = read_file("/proc/self/status");
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_NE(read->find("Name:"), std::string::npos);
}

TEST(ReadFile, MissingFileGivesTheSystemMessage) {
  auto read = read_file(::testing::TempDir() + "tovik_files_test_missing/none.md");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), "No such file or directory");
}

}  // namespace
}  // namespace tovik::files

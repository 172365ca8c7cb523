// The parse cache as a pass uses it: what is written on a miss, what a hit reads, sharing within
// a pass, damaged and hostile entry files, concurrent stores, and the disabled cache.
#include "cache/parse_cache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../config/scratch.hpp"
#include "cache/codec.hpp"
#include "cache/directory.hpp"
#include "documents.hpp"
#include "md/convert.hpp"

namespace tovik::cache {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;

const std::string kText = "# Title\n\nSome `code_name` and a [link](x.md).\n\n## Part\n\nMore text.\n";

md::Document parsed(const std::string& text) {
  return std::move(*md::parse_document(text));
}

std::string entry_path(const std::string& dir, const std::string& text) {
  return dir + "/" + entry_file_name(entry_key(text));
}

std::string entry_of(const md::Document& doc) {
  std::string payload = *encode_document(doc);
  return entry_header(payload) + payload;
}

// Names in the directory, sorted.
std::vector<std::string> listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

DocumentPtr get(ParseCache& cache, const std::string& text) {
  auto doc = cache.get_or_parse(text);
  EXPECT_TRUE(doc.ok());
  return *doc;
}

TEST(ParseCache, FirstStoreCreatesTheDirectoryAndLaterPassesReadIt) {
  ScratchDir ws;
  const std::string dir = cache_directory(ws.path());
  EXPECT_EQ(dir, ws / ".tovik_cache");
  {
    ParseCache cache(dir, true);
    EXPECT_FALSE(fs::exists(dir));  // construction touches nothing
    EXPECT_EQ(*get(cache, kText), parsed(kText));
    EXPECT_EQ(*get(cache, "other\n"), parsed("other\n"));
  }
  const std::vector<std::string> expected = [&] {
    std::vector<std::string> names = {".gitignore", ".pruned", "CACHEDIR.TAG",
                                      entry_file_name(entry_key(kText)),
                                      entry_file_name(entry_key("other\n"))};
    std::sort(names.begin(), names.end());
    return names;
  }();
  EXPECT_EQ(listing(dir), expected);
  EXPECT_TRUE(read_entry(read_bytes(entry_path(dir, kText)), kText).has_value());

  // A pass where every document is found writes nothing and runs no initialisation or pruning.
  fs::remove(fs::path(dir) / ".gitignore");
  fs::remove(fs::path(dir) / ".pruned");
  struct stat before, after;
  ASSERT_EQ(::stat(entry_path(dir, kText).c_str(), &before), 0);
  {
    ParseCache cache(dir, true);
    EXPECT_EQ(*get(cache, kText), parsed(kText));
    EXPECT_EQ(*get(cache, "other\n"), parsed("other\n"));
  }
  ASSERT_EQ(::stat(entry_path(dir, kText).c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_EQ(listing(dir).size(), expected.size() - 2);
}

TEST(ParseCache, AHitReturnsTheStoredDocument) {
  // A stored document that differs from what parsing gives (but is sound for the text) shows that
  // the entry, not the parser, answered.
  ScratchDir ws;
  const std::string dir = cache_directory(ws.path());
  md::Document stored = parsed(kText);
  stored.language = md::Language::zh;
  ws.write(".tovik_cache/" + entry_file_name(entry_key(kText)), entry_of(stored));
  ParseCache cache(dir, true);
  EXPECT_EQ(get(cache, kText)->language, md::Language::zh);
  EXPECT_FALSE(fs::exists(fs::path(dir) / ".gitignore"));
}

TEST(ParseCache, FaultyEntriesAreParsedAgainAndReplaced) {
  const md::Document doc = parsed(kText);
  const std::string good = entry_of(doc);
  md::Document cyclic = doc;
  cyclic.sections[1].parent = 2;
  cyclic.sections[2].parent = 1;
  std::string hostile_length = good.substr(0, 38) + std::string(32, '\0') + "\xFC\xFF\xFF\xFF\xFF";
  auto digest = sha256::digest(hostile_length.substr(70));
  hostile_length.replace(38, 32, std::string(digest.begin(), digest.end()));

  std::vector<std::pair<std::string, std::string>> cases = {
      {"empty file", ""},
      {"truncated below the header", good.substr(0, 69)},
      {"truncated payload", good.substr(0, good.size() - 1)},
      {"foreign tag", "tovik-parse-cache-4" + good.substr(19)},
      {"section cycle", entry_of(cyclic)},
      {"another text", entry_of(parsed("# Title\n"))},
      {"length prefix claiming 4 GB", hostile_length},
  };
  // Each single-byte change, one position at a time.
  for (std::size_t i = 0; i < good.size(); ++i) {
    std::string damaged = good;
    damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    cases.push_back({"byte " + std::to_string(i), damaged});
  }
  for (const auto& [name, content] : cases) {
    ScratchDir ws;
    const std::string dir = cache_directory(ws.path());
    ws.write(".tovik_cache/" + entry_file_name(entry_key(kText)), content);
    ParseCache cache(dir, true);
    EXPECT_EQ(*get(cache, kText), doc) << name;
    EXPECT_EQ(read_bytes(entry_path(dir, kText)), good) << name;
  }
}

TEST(ParseCache, NonRegularEntryFilesAreMisses) {
  // A FIFO under an entry's name must not block the reader; the store replaces it.
  ScratchDir ws;
  const std::string dir = cache_directory(ws.path());
  ws.mkdir(".tovik_cache");
  ASSERT_EQ(::mkfifo(entry_path(dir, kText).c_str(), 0644), 0);
  ParseCache cache(dir, true);
  EXPECT_EQ(*get(cache, kText), parsed(kText));
  EXPECT_TRUE(fs::is_regular_file(entry_path(dir, kText)));

  // A sparse file of two terabytes is not read into memory.
  ASSERT_EQ(::truncate(entry_path(dir, kText).c_str(), 0), 0);
  ASSERT_EQ(::truncate(entry_path(dir, kText).c_str(), 2LL << 40), 0);
  ParseCache huge(dir, true);
  EXPECT_EQ(*get(huge, kText), parsed(kText));
  EXPECT_EQ(read_bytes(entry_path(dir, kText)), entry_of(parsed(kText)));

  // A directory under an entry's name cannot be replaced: nothing is stored, the result stands.
  ws.mkdir(".tovik_cache/" + entry_file_name(entry_key("dir\n")));
  ParseCache again(dir, true);
  EXPECT_EQ(*get(again, "dir\n"), parsed("dir\n"));
  auto names = listing(dir);
  EXPECT_EQ(
      std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.starts_with(".tmp"); }),
      0);
}

TEST(ParseCache, SharesOneDocumentPerTextWithinAPass) {
  ScratchDir ws;
  const std::string dir = cache_directory(ws.path());
  ParseCache cache(dir, true);
  DocumentPtr first = get(cache, kText);
  fs::remove(entry_path(dir, kText));  // the second lookup must not need the disk
  DocumentPtr second = get(cache, kText);
  EXPECT_EQ(first.get(), second.get());
  EXPECT_NE(get(cache, kText + " ").get(), first.get());

  // Only weak references are kept: once no holder is left, the text is looked up again.
  std::weak_ptr<const md::Document> watch = first;
  first.reset();
  second.reset();
  EXPECT_TRUE(watch.expired());
  DocumentPtr third = get(cache, kText);
  EXPECT_EQ(*third, parsed(kText));

  // A new pass shares nothing with the previous one.
  ParseCache next(dir, true);
  EXPECT_NE(get(next, kText).get(), third.get());
}

TEST(ParseCache, DisabledCacheTouchesNothing) {
  ScratchDir ws;
  const std::string dir = cache_directory(ws.path());
  ParseCache cache(dir, false);
  DocumentPtr a = get(cache, kText);
  DocumentPtr b = get(cache, kText);
  EXPECT_EQ(*a, parsed(kText));
  EXPECT_NE(a.get(), b.get());  // nothing is remembered either
  EXPECT_FALSE(fs::exists(dir));

  // Nor does it read an entry that exists, or add anything beside it.
  md::Document stored = parsed(kText);
  stored.language = md::Language::ja;
  ws.write(".tovik_cache/" + entry_file_name(entry_key(kText)), entry_of(stored));
  EXPECT_EQ(*get(cache, kText), parsed(kText));
  EXPECT_EQ(*get(cache, "new text\n"), parsed("new text\n"));
  EXPECT_EQ(listing(dir), std::vector<std::string>{entry_file_name(entry_key(kText))});
}

TEST(ParseCache, UnwritableDirectoryOnlyMeansNothingIsStored) {
  ScratchDir ws;
  ws.write("blocker", "a file where a directory would be");
  ParseCache under_file(ws / "blocker/.tovik_cache", true);
  EXPECT_EQ(*get(under_file, kText), parsed(kText));
  EXPECT_EQ(*get(under_file, kText + "\n"), parsed(kText + "\n"));
}

TEST(ParseCache, ReadOnlyDirectoryOnlyMeansNothingIsStored) {
  ScratchDir ws;
  ws.mkdir("ro/.tovik_cache");
  const std::string dir = ws / "ro/.tovik_cache";
  ::chmod(ws.path().c_str(), 0755);
  ::chmod((ws / "ro").c_str(), 0755);
  ::chmod(dir.c_str(), 0555);
  auto attempt = [&] {
    ParseCache cache(dir, true);
    auto doc = cache.get_or_parse(kText);
    return doc.ok() && **doc == parsed(kText);
  };
  if (::geteuid() != 0) {
    EXPECT_TRUE(attempt());
  } else {
    // Permission bits do not bind the superuser: try as an unprivileged user in a child.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
      ::_exit(attempt() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  EXPECT_TRUE(listing(dir).empty());
  ::chmod(dir.c_str(), 0755);
}

TEST(ParseCache, ConcurrentStoresOfOneKey) {
  ScratchDir ws;
  const std::string dir = cache_directory(ws.path());
  const md::Document expected = parsed(kText);
  for (int round = 0; round < 5; ++round) {
    fs::remove_all(dir);
    ParseCache shared(dir, true);
    std::vector<std::thread> threads;
    std::vector<DocumentPtr> results(8);
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        // Half the threads share one pass, the others each act as a separate process.
        if (t % 2 == 0) {
          results[t] = *shared.get_or_parse(kText);
        } else {
          ParseCache own(dir, true);
          results[t] = *own.get_or_parse(kText);
        }
      });
    }
    for (auto& t : threads) t.join();
    for (const auto& r : results) EXPECT_EQ(*r, expected);
    // Within the shared pass every thread holds the same document, whichever parsed first.
    for (int t = 2; t < 8; t += 2) EXPECT_EQ(results[t].get(), results[0].get());
    std::vector<std::string> names = listing(dir);
    EXPECT_EQ(
        std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.ends_with(".cache"); }),
        1);
    EXPECT_EQ(
        std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.starts_with(".tmp"); }),
        0);
    EXPECT_EQ(read_bytes(entry_path(dir, kText)), entry_of(expected));
  }
}

}  // namespace
}  // namespace tovik::cache

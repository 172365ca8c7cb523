/*
 * Checks SHA-256 results against known digests, both one-shot through digest and streamed through
 * a Hasher fed in uneven pieces. It then checks that hashers and one-shot digests used at the same
 * time, in one thread or several, do not disturb each other's results. Every raw result goes
 * through to_hex before it is compared with the expected hex strings.
 */
#include "support/sha256.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace tovik {
namespace {

TEST(Sha256, KnownDigests) {
  struct Case {
    std::string text;
    std::string hex;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sha256::to_hex(sha256::digest(c.text)), c.hex) << c.text.size() << " bytes";
    // Streamed in uneven pieces, empty ones included, the digest is the same.
    sha256::Hasher hasher;
    // Pieces grow 1, 4, 13, 40 bytes; for "abc" they are "a" then "bc", and for "" a single empty
    // piece. The at <= size bound keeps substr from throwing while still letting an empty piece
    // through.
    for (std::size_t at = 0, step = 1; at <= c.text.size(); at += step, step = step * 3 + 1)
      hasher.update(std::string_view(c.text).substr(at, step));
    hasher.update("");
    EXPECT_EQ(sha256::to_hex(hasher.finish()), c.hex) << c.text.size() << " bytes, streamed";
  }
}

// Hashers alive at the same time, and one-shot digests taken between their pieces, keep their
// states apart: a context reused for the next digest must never be one still in use.
TEST(Sha256, InterleavedDigestsStayApart) {
  const std::string abc_hex = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  const std::string empty_hex = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
  // Three rounds repeat the same interleaving, so state left over from one round would show up in
  // the next.
  for (int round = 0; round < 3; ++round) {
    sha256::Hasher outer;
    outer.update("a");
    {
      sha256::Hasher inner;
      inner.update("ab");
      // A one-shot digest taken while inner still holds "ab" must leave inner's partial state
      // untouched.
      EXPECT_EQ(sha256::to_hex(sha256::digest("")), empty_hex);
      inner.update("c");
      EXPECT_EQ(sha256::to_hex(inner.finish()), abc_hex);
    }
    outer.update("b");
    EXPECT_EQ(sha256::to_hex(sha256::digest("abc")), abc_hex);
    outer.update("c");
    EXPECT_EQ(sha256::to_hex(outer.finish()), abc_hex);
  }
}

// Four threads each take two hundred one-shot digests of the same text and compare them with one
// taken beforehand.
TEST(Sha256, ThreadsHashAtOnce) {
  const std::string text(4096, 'x');
  const std::string expected = sha256::to_hex(sha256::digest(text));
  std::vector<std::string> seen(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < seen.size(); ++t) {
    // Each thread writes only its own slot of seen, so no lock is needed; a mismatch is stored and
    // ends that thread early.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        std::string hex = sha256::to_hex(sha256::digest(text));
        if (hex != expected) {
          seen[t] = hex;
          return;
        }
      }
      seen[t] = expected;
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& hex : seen) EXPECT_EQ(hex, expected);
}

}  // namespace
}  // namespace tovik

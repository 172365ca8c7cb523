// Entry keys, names and layout, and the checks that turn every damaged, foreign or inconsistent
// entry file into a miss.
#include "cache/entry.hpp"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "cache/codec.hpp"
#include "md/convert.hpp"
#include "support/sha256.hpp"

namespace tovik::cache {
namespace {

// One text holding frontmatter, two headings, a code span, a titled link, an HTML comment, a task
// item and a two-byte character, so most record kinds appear in its document.
const std::string kText =
    "---\nkind: howto\n---\n# Guide\n\nRun `make_all` now. See [docs](a.md \"T\") and <!-- c -->.\n\n"
    "## Steps\n\n- [x] done\n- café\n";

md::Document parsed(const std::string& text) {
  auto doc = md::parse_document(text);
  EXPECT_TRUE(doc.ok());
  return std::move(*doc);
}

// A whole entry file as read_entry expects it: the header for the payload, then the payload.
std::string entry_of(const md::Document& doc) {
  auto payload = encode_document(doc);
  EXPECT_TRUE(payload.ok());
  return entry_header(*payload) + *payload;
}

// The pinned digests fix the key, so any change to what is hashed shows here as a different name.
TEST(Entry, KeyCoversTagVersionAndText) {
  // SHA-256 of "tovik-parse-cache-5-quarnel-varint-le\0" "0.4.0\0" followed by the text.
  EXPECT_EQ(entry_file_name(entry_key("# Title\n")),
            "8db0613b96d5c1695875898dd437c6ac9381b14682c16ae721d5b2461b10fbdb.cache");
  EXPECT_EQ(sha256::to_hex(entry_key("")),
            "79fb79265da5c56ffe1bc63a63478e306a80d1c5bf47a260098b49c44a689f60");
  // Byte-order mark and line endings are part of the text.
  EXPECT_NE(entry_key("a\n"), entry_key("a\r\n"));
  EXPECT_NE(entry_key("a\n"), entry_key("\xEF\xBB\xBF"
                                        "a\n"));
}

// 70 bytes: the 38-byte tag line with its newline, then the 32 raw bytes of the payload's SHA-256.
TEST(Entry, LayoutIsTagLineDigestPayload) {
  const std::string payload = "payload bytes";
  std::string header = entry_header(payload);
  ASSERT_EQ(header.size(), 70u);
  EXPECT_EQ(header.substr(0, 38), "tovik-parse-cache-5-quarnel-varint-le\n");
  auto digest = sha256::digest(payload);
  EXPECT_EQ(header.substr(38), std::string(digest.begin(), digest.end()));
}

TEST(Entry, ASoundEntryIsAHit) {
  md::Document doc = parsed(kText);
  auto hit = read_entry(entry_of(doc), kText);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(*hit, doc);
}

// Each byte is xored with every value from 1 to 255, so every other value of that byte is tried;
// then every proper prefix, the empty one included, and one extra trailing byte.
TEST(Entry, EverySingleByteCorruptionAndTruncationIsAMiss) {
  const std::string entry = entry_of(parsed(kText));
  for (std::size_t i = 0; i < entry.size(); ++i) {
    std::string damaged = entry;
    for (int delta = 1; delta < 256; ++delta) {
      damaged[i] = static_cast<char>(static_cast<unsigned char>(entry[i]) ^ delta);
      ASSERT_FALSE(read_entry(damaged, kText).has_value()) << "byte " << i << " xor " << delta;
    }
  }
  for (std::size_t n = 0; n < entry.size(); ++n) {
    ASSERT_FALSE(read_entry(entry.substr(0, n), kText).has_value()) << "truncated to " << n;
  }
  EXPECT_FALSE(read_entry(entry + '\0', kText).has_value());
}

// Entries whose digest is right but whose content is not this text's document.
TEST(Entry, ForeignAndInconsistentEntriesAreMisses) {
  const md::Document doc = parsed(kText);
  // The damages below index sections 1 and 2 and blocks 0 and 1, so these sizes must hold first.
  ASSERT_GE(doc.sections.size(), 3u);
  ASSERT_GE(doc.blocks.size(), 2u);
  const std::size_t length = doc.source.size();

  struct Case {
    const char* name;
    std::function<void(md::Document&)> damage;
  };
  const std::vector<Case> cases = {
      {"section tree with a cycle",
       [](md::Document& d) {
         d.sections[1].parent = 2;
         d.sections[2].parent = 1;
         d.sections[1].children = {2};
         d.sections[2].children = {1};
       }},
      {"section listing itself", [](md::Document& d) { d.sections[2].children.push_back(2); }},
      {"block listed by two sections",
       [](md::Document& d) { d.sections[0].blocks.push_back(d.sections[1].blocks[0]); }},
      {"block span past the text", [&](md::Document& d) { d.blocks[1].span.end = length + 1; }},
      {"span inside a character", [&](md::Document& d) { d.blocks.back().span.end = length - 2; }},
      {"root not spanning the text", [&](md::Document& d) { d.sections[0].span.end = length - 1; }},
      {"sentence of no block", [](md::Document& d) { d.sentences[0].block = 1000; }},
      {"link span past the text",
       [&](md::Document& d) {
         // Starts exactly at the end of the text and runs four bytes past it.
         d.links[0].destination_span = {length, length + 4};
       }},
      {"identifier in the wrong section", [](md::Document& d) { d.identifiers[0].section += 1; }},
  };
  for (const auto& c : cases) {
    md::Document damaged = doc;
    c.damage(damaged);
    EXPECT_FALSE(read_entry(entry_of(damaged), kText).has_value()) << c.name;
  }

  // Another text's entry, and this entry read for another text.
  EXPECT_FALSE(read_entry(entry_of(parsed("# Other\n")), kText).has_value());
  // The same sound entry read for a text one byte longer: the entry belongs only to the text it
  // was made from.
  EXPECT_FALSE(read_entry(entry_of(doc), kText + "\n").has_value());

  // Another format version, with a digest that matches its payload.
  std::string foreign = entry_of(doc);
  // Byte 18 is the digit 5 in the tag line; the digest covers only the payload, so it still
  // matches after the change.
  foreign[18] = '4';
  EXPECT_FALSE(read_entry(foreign, kText).has_value());
  EXPECT_FALSE(read_entry("", kText).has_value());
}

}  // namespace
}  // namespace tovik::cache

// Writes the cache payload of each Markdown file given on the command line into a directory, as
// the starting corpus of cache_fuzz: cache_fuzz_seeds OUT_DIR FILE...
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "cache/codec.hpp"
#include "md/convert.hpp"
#include "support/utf8.hpp"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: cache_fuzz_seeds OUT_DIR FILE...\n");
    return 2;
  }
  int written = 0;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    std::string text = buf.str();
    if (!tovik::utf8::is_valid(text)) continue;
    auto doc = tovik::md::parse_document(text);
    if (!doc.ok()) continue;
    auto payload = tovik::cache::encode_document(*doc);
    if (!payload.ok()) continue;
    std::ofstream out(std::string(argv[1]) + "/seed-" + std::to_string(i - 1), std::ios::binary);
    out << *payload;
    ++written;
  }
  std::printf("%d seeds\n", written);
  return 0;
}

// libFuzzer target for cache entries: any bytes, as a payload or as a whole entry file, are
// either rejected or decode to a document that re-encodes to the same bytes; a hit is always a
// consistent document of the text it was read for. Crashes, hangs and large allocations are
// findings.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cache/codec.hpp"
#include "cache/entry.hpp"
#include "md/consistency.hpp"

using namespace tovik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view payload(reinterpret_cast<const char*>(data), size);
  auto doc = cache::decode_document(payload);
  if (doc.ok()) {
    auto again = cache::encode_document(*doc);
    if (!again.ok() || *again != payload) {
      std::fprintf(stderr, "decoded payload does not re-encode to the same bytes\n");
      std::abort();
    }
    (void)md::check_consistency(*doc);
  }

  // The payload framed as a sound entry, read for the text it holds (or for the raw bytes).
  const std::string text = doc.ok() ? doc->source : std::string(payload);
  const std::string entry = cache::entry_header(payload) + std::string(payload);
  if (auto hit = cache::read_entry(entry, text)) {
    if (!doc.ok() || *hit != *doc || hit->source != text || md::check_consistency(*hit)) {
      std::fprintf(stderr, "a hit that is not the consistent document of its text\n");
      std::abort();
    }
  }
  // The bytes as a whole entry file.
  (void)cache::read_entry(payload, text);
  return 0;
}

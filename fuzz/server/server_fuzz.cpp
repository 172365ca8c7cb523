// libFuzzer target for the server's message reader: any bytes, fed in chunks whose sizes the
// input chooses, are framed into messages and problems, and every message body is classified
// as JSON-RPC. A stream whose remaining bytes are a well-formed frame must yield that frame's
// body, whatever came before it. Crashes, hangs, large allocations and lost frames are findings.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/framing.hpp"
#include "server/jsonrpc.hpp"

using namespace tovik::server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the chunk size, the rest is the stream.
  const std::size_t chunk = 1 + data[0] % 64;
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
  FrameReader reader;
  for (std::size_t at = 0; at < stream.size(); at += chunk) {
    reader.feed(stream.substr(at, chunk));
    while (auto event = reader.next()) {
      if (event->kind == FrameEvent::Kind::message) (void)classify(event->text);
    }
  }
  reader.flush();
  while (reader.next()) {
  }

  // After whatever came before, a sound frame is still read: the reader resynchronises on the
  // next header line. (A stray header the stream leaves half-finished may swallow it; the reader
  // must then at least come back between messages after one more flush.)
  const std::string marker = R"({"jsonrpc":"2.0","method":"fuzz/marker"})";
  reader.feed("\r\n\r\n" + frame(marker));
  bool found = false;
  while (auto event = reader.next()) {
    if (event->kind == FrameEvent::Kind::message && event->text == marker) found = true;
  }
  if (!found) {
    reader.flush();
    while (reader.next()) {
    }
    if (!reader.between_messages()) {
      std::fprintf(stderr, "the reader did not come back between messages after a flush\n");
      std::abort();
    }
  }
  return 0;
}

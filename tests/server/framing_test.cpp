/*
 * Tests for FrameReader and find_header. Bytes are fed to a reader, events are drained with next()
 * and written as short strings, and the strings are compared with the expected list. The cases
 * cover well-formed frames, header variants, recovery after broken input (a problem event, then
 * the next good frame), byte-at-a-time feeding and flush() giving up a pending message. They also
 * show that reading goes on normally after problems and flushes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/framing.hpp"

namespace tovik::server {
namespace {

// Events as "M:body" for messages and "P" for problems, which is what recovery is judged by.
std::vector<std::string> events_of(FrameReader& reader) {
  std::vector<std::string> out;
  // next() returns an empty value once no complete event is left.
  while (auto event = reader.next())
    out.push_back(event->kind == FrameEvent::Kind::message ? "M:" + event->text : "P");
  return out;
}

// A fresh reader is fed once; with flush, the events that flush() produces are appended after the
// first drain.
std::vector<std::string> read_all(const std::string& bytes, bool flush = false) {
  FrameReader reader;
  reader.feed(bytes);
  auto out = events_of(reader);
  if (flush) {
    reader.flush();
    auto more = events_of(reader);
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

using Events = std::vector<std::string>;

TEST(FrameReader, ReadsFramesAndRecoversFromBrokenOnes) {
  const std::string good = frame(R"({"a":1})");
  struct Case {
    const char* name;
    std::string bytes;
    Events expected;
  };
  // Example: with Content-Length 60 the body is cut where good's header starts, so a problem comes
  // first, then the seven bytes before that header still come out as a message, then good itself.
  const std::vector<Case> cases = {
      {"one frame", good, {R"(M:{"a":1})"}},
      {"two frames at once", good + good, {R"(M:{"a":1})", R"(M:{"a":1})"}},
      {"other headers and any letter case",
       "content-type: application/vscode-jsonrpc; charset=utf-8\r\ncontent-length: 2\r\n\r\n{}",
       {"M:{}"}},
      {"bare line feeds", "Content-Length: 2\n\n{}", {"M:{}"}},
      {"blank lines between frames", "\r\n\r\n" + good, {R"(M:{"a":1})"}},
      {"length too short: the rest is skipped up to the next header",
       "Content-Length: 4\r\n\r\n"
       R"({"a":1})" +
           good,
       {R"(M:{"a")", "P", R"(M:{"a":1})"}},
      {"length too long: the body ends where the next header starts",
       "Content-Length: 60\r\n\r\n"
       R"({"a":1})" +
           good,
       {"P", R"(M:{"a":1})", R"(M:{"a":1})"}},
      {"a header without its body", "Content-Length: 30\r\n\r\n" + good, {"P", R"(M:{"a":1})"}},
      {"no Content-Length", "Content-Type: x\r\n\r\n" + good, {"P", R"(M:{"a":1})"}},
      {"a length that is not a number", "Content-Length: ten\r\n\r\n" + good, {"P", R"(M:{"a":1})"}},
      {"stray text before a frame", "garbage\r\n" + good, {"P", R"(M:{"a":1})"}},
      {"stray text on the header's line", "}}Content-Length: 2\r\n\r\n{}", {"P", "M:{}"}},
      {"a message over the limit is skipped up to the next header",
       "Content-Length: " + std::to_string(kMaxMessageBytes + 1) + "\r\n\r\n" + std::string(1000, 'x') + good,
       {"P", R"(M:{"a":1})"}},
  };
  // The case name is added to the failure message.
  for (const auto& c : cases) EXPECT_EQ(read_all(c.bytes), c.expected) << c.name;
}

TEST(FrameReader, ByteByByteGivesTheSameMessages) {
  // The body contains header-like text inside a JSON string, which must not start a new frame when
  // it arrives byte by byte.
  const std::string bytes = frame(R"({"text":"Content-Length: 5 is prose"})") + frame("{}");
  FrameReader reader;
  Events out;
  for (char c : bytes) {
    reader.feed(std::string_view(&c, 1));
    auto more = events_of(reader);
    out.insert(out.end(), more.begin(), more.end());
  }
  EXPECT_EQ(out, (Events{R"(M:{"text":"Content-Length: 5 is prose"})", "M:{}"}));
  // After the last complete frame the reader is between messages again.
  EXPECT_TRUE(reader.between_messages());
}

TEST(FrameReader, FlushGivesUpAStalledMessage) {
  struct Case {
    const char* name;
    std::string bytes;
    Events expected;
  };
  const std::vector<Case> cases = {
      {"idle", "", {}},
      {"half a header", "Content-Len", {"P"}},
      {"a header without a body", "Content-Length: 10\r\n\r\n", {"P"}},
      {"a body shorter than announced", "Content-Length: 10\r\n\r\n{}", {"P", "M:{}"}},
      {"an oversized body", "Content-Length: 999999999999\r\n\r\nxx", {"P", "P"}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_all(c.bytes, true), c.expected) << c.name;

  // Reading goes on normally after a flush.
  FrameReader reader;
  reader.feed("Content-Length: 10\r\n\r\n{");
  EXPECT_FALSE(reader.between_messages());
  reader.flush();
  // Drains the events made by flush() before new bytes arrive.
  events_of(reader);
  reader.feed(frame("{}"));
  EXPECT_EQ(events_of(reader), (Events{"M:{}"}));
}

TEST(FrameReader, LongLinesWithoutLineEndsAreNotBuffered) {
  FrameReader reader;
  reader.feed(std::string(100000, 'x'));
  // The long line gives a problem at once without a line end.
  EXPECT_EQ(events_of(reader), (Events{"P"}));
  reader.feed("\r\n" + frame("{}"));
  // The line end and the frame then give another problem before the message.
  EXPECT_EQ(events_of(reader), (Events{"P", "M:{}"}));
}

TEST(FindHeader, NeedsDigitsAndALineEnd) {
  // The result is the header's offset: 3, after "xx ". Backslash escapes inside a JSON string are
  // not line ends.
  EXPECT_EQ(find_header("xx Content-Length: 12\r\n"), 3u);
  EXPECT_EQ(find_header("CONTENT-LENGTH:7\n"), 0u);
  EXPECT_FALSE(find_header("Content-Length: 12"));
  EXPECT_FALSE(find_header(R"({"t":"Content-Length: 12\r\n"})"));
  EXPECT_FALSE(find_header("Content-Length: x\r\n"));
}

}  // namespace
}  // namespace tovik::server

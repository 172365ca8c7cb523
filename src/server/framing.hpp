// Message framing of the language server's byte stream: "Content-Length" headers, a blank line,
// then the body. The reader is a pure state machine fed with bytes, so it can be tested and fuzzed
// without a stream; it recovers from wrong lengths, stray bytes and oversized messages instead of
// giving up on the stream.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace tovik::server {

// Bodies larger than this are skipped, never buffered.
inline constexpr std::size_t kMaxMessageBytes = std::size_t{64} << 20;

struct FrameEvent {
  enum class Kind { message, problem };
  Kind kind = Kind::message;
  std::string text;  // the body of a message, or a sentence describing a problem
};

class FrameReader {
 public:
  // Appends bytes of the stream; complete events become available through `next`.
  void feed(std::string_view bytes);
  // The next event the buffered bytes make up, or nothing until more bytes arrive.
  std::optional<FrameEvent> next();
  // The stream stalled or ended inside a message: what was read of it is given up (the part of a
  // body is still offered as a message, since the length may have been the only fault).
  void flush();
  // True when no message is partly read: a stall here is just an idle client.
  bool between_messages() const;

 private:
  enum class State { header, body, skip };
  void read_headers();
  void read_body();
  void skip_body();
  void finish_body(std::string body, bool complete);
  void problem(std::string text);

  State state_ = State::header;
  std::string buffer_;
  std::size_t scanned_ = 0;  // bytes of `buffer_` already searched for a header (skip state)
  bool header_seen_ = false;
  std::optional<std::size_t> length_;
  bool bad_length_ = false;
  std::size_t remaining_ = 0;  // bytes of an oversized body still to skip
  std::deque<FrameEvent> events_;
};

// The frame of one outgoing body.
std::string frame(std::string_view body);

// Where a "Content-Length" header line (name, digits, then a line end) starts in `bytes`, if
// anywhere. A JSON body cannot hold one, since JSON strings escape line ends.
std::optional<std::size_t> find_header(std::string_view bytes);

}  // namespace tovik::server

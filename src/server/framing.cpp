// The frame reader's states: headers, a body of the announced length, or an oversized body being
// skipped.
#include "server/framing.hpp"

#include <algorithm>
#include <cctype>

namespace tovik::server {

namespace {

// Longer lines without a line end are not headers: they are dropped instead of buffered.
constexpr std::size_t kMaxHeaderLine = 8192;
// Bytes kept at the end of a scanned buffer, so a header split between two reads is still found.
constexpr std::size_t kHeaderTail = 64;
// Kept lowercase; ifind and iequals compare case-insensitively.
constexpr std::string_view kLengthName = "content-length";

char lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// A plain case-insensitive search from `from`. It costs text size times needle size, which is
// acceptable for short needles.
std::size_t ifind(std::string_view text, std::string_view needle, std::size_t from = 0) {
  if (needle.size() > text.size()) return std::string_view::npos;
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    if (iequals(text.substr(i, needle.size()), needle)) return i;
  }
  return std::string_view::npos;
}

// Only letters, digits, '-' and '_' count as a header name. An empty name fails, so a line
// starting with ':' is stray.
bool is_token(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
  });
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

// For example, 1 gives "1 byte" and 3 gives "3 bytes".
std::string bytes(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

}  // namespace

// Each match needs a colon straight after the name, optional blanks, at least one digit, optional
// blanks, then CR or LF. Otherwise the search resumes one byte past the match. For example,
// "Content-Length: 12\r\n" matches at 'C'. "Content-Length: 12" at the very end of the bytes does
// not match, because its line end has not arrived yet.
std::optional<std::size_t> find_header(std::string_view text) {
  for (std::size_t at = ifind(text, kLengthName); at != std::string_view::npos;
       at = ifind(text, kLengthName, at + 1)) {
    std::size_t i = at + kLengthName.size();
    if (i >= text.size() || text[i] != ':') continue;
    ++i;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t digits = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == digits) continue;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && (text[i] == '\r' || text[i] == '\n')) return at;
  }
  return std::nullopt;
}

std::string frame(std::string_view body) {
  std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  out += body;
  return out;
}

void FrameReader::feed(std::string_view more) {
  buffer_.append(more);
}

// The handler for the current state runs until an event is queued. A pass that changes neither the
// state nor the buffer size means more bytes are needed. The state is compared as well because a
// handler may switch state without consuming anything.
std::optional<FrameEvent> FrameReader::next() {
  while (events_.empty()) {
    std::size_t before = buffer_.size();
    State state = state_;
    switch (state_) {
      case State::header:
        read_headers();
        break;
      case State::body:
        read_body();
        break;
      case State::skip:
        skip_body();
        break;
    }
    if (events_.empty() && state == state_ && before == buffer_.size()) return std::nullopt;
  }
  FrameEvent event = std::move(events_.front());
  events_.pop_front();
  return event;
}

bool FrameReader::between_messages() const {
  // A partly read header, or any non-whitespace byte in the buffer, means a message has begun.
  return state_ == State::header && !header_seen_ && blank(buffer_);
}

void FrameReader::problem(std::string text) {
  events_.push_back({FrameEvent::Kind::problem, std::move(text)});
}

// The loop runs one line at a time and stops at the first queued problem or state change. That way
// next hands out events in stream order.
void FrameReader::read_headers() {
  while (state_ == State::header && events_.empty()) {
    std::size_t end = buffer_.find('\n');
    if (end == std::string::npos) {
      // A line with no line end and over 8192 bytes is cut down to its last 64 bytes, so a header
      // starting in them can still be completed by the next read. For example, 9000 buffered bytes
      // drop 8936. Any partly read header is forgotten.
      if (buffer_.size() > kMaxHeaderLine) {
        std::size_t dropped = buffer_.size() - kHeaderTail;
        buffer_.erase(0, dropped);
        header_seen_ = false;
        length_.reset();
        bad_length_ = false;
        problem("Skipped " + bytes(dropped) + " that are not a message header.");
      }
      return;
    }
    std::string line = buffer_.substr(0, end);
    buffer_.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();

    if (line.empty()) {
      // Blank lines before any header line are ignored.
      if (!header_seen_) continue;  // blank lines between messages
      header_seen_ = false;
      // A missing or malformed length ends the header with no body consumed. The body's bytes then
      // come through as stray lines on later passes.
      if (!length_ || bad_length_) {
        length_.reset();
        bad_length_ = false;
        problem("A message header has no valid Content-Length; the message was skipped.");
        return;
      }
      std::size_t length = *length_;
      length_.reset();
      // Lengths over 64 MiB switch to skipping, so the body is never buffered.
      if (length > kMaxMessageBytes) {
        problem("A message of " + bytes(length) + " is over the 64 MiB limit; it was skipped.");
        state_ = State::skip;
        remaining_ = length;
        return;
      }
      state_ = State::body;
      remaining_ = length;
      // The header search in read_body starts afresh for each body.
      scanned_ = 0;
      return;
    }

    std::string_view header = line;
    std::size_t colon = header.find(':');
    // A line counts as stray when it has no colon or its name is not a token.
    if (colon == std::string_view::npos || !is_token(header.substr(0, colon))) {
      // Stray bytes, such as the rest of a body whose length was given too short; a header may
      // still start inside the line.
      std::size_t at = ifind(header, "content-length:");
      // Without an embedded header, the line and its '\n' are counted as skipped. Otherwise only
      // the bytes before "content-length:" are counted, and parsing continues from there.
      std::size_t skipped = at == std::string_view::npos ? line.size() + 1 : at;
      header_seen_ = false;
      length_.reset();
      bad_length_ = false;
      problem("Skipped " + bytes(skipped) + " that are not a message header.");
      if (at == std::string_view::npos) return;
      header = header.substr(at);
      colon = header.find(':');
    }
    header_seen_ = true;
    // Any header line, even an unknown one, marks the header as begun.
    if (!iequals(header.substr(0, colon), kLengthName)) continue;  // Content-Type and others
    std::string_view value = trim(header.substr(colon + 1));
    // At most 18 digits keeps stoull within range and the value below 10^18. Values over 64 MiB
    // are still routed to skipping above.
    bool digits = !value.empty() && value.size() <= 18 &&
                  std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits) {
      bad_length_ = true;
      continue;
    }
    // A later Content-Length in the same header overrides an earlier one.
    length_ = static_cast<std::size_t>(std::stoull(std::string(value)));
  }
}

// The search covers only the announced length. It resumes 64 bytes before the previous scan end so
// a header split between feeds is found: if 100 bytes were scanned, it restarts at 36.
void FrameReader::read_body() {
  // A header inside the announced body means the length was too long: the body ends there.
  std::size_t limit = std::min(buffer_.size(), remaining_);
  std::size_t from = scanned_ > kHeaderTail ? scanned_ - kHeaderTail : 0;
  if (auto at = find_header(std::string_view(buffer_).substr(0, limit).substr(std::min(from, limit)))) {
    // `at` is relative to `from`, so adding `from` gives the offset in the buffer.
    std::size_t end = from + *at;
    std::string body = buffer_.substr(0, end);
    buffer_.erase(0, end);
    // The body is cut at the header and delivered as incomplete.
    finish_body(std::move(body), false);
    return;
  }
  scanned_ = limit;
  // The body's full length has not arrived yet; the scanned mark lets the next call search only
  // from near the old end.
  if (buffer_.size() < remaining_) return;
  std::string body = buffer_.substr(0, remaining_);
  buffer_.erase(0, remaining_);
  finish_body(std::move(body), true);
}

// Every path returns to header reading. A truncated body that is only whitespace is dropped with a
// problem. Any other truncated body follows its problem as a message event.
void FrameReader::finish_body(std::string body, bool complete) {
  state_ = State::header;
  std::size_t announced = remaining_;
  remaining_ = 0;
  scanned_ = 0;
  if (!complete) {
    if (blank(body)) {
      problem("A message header arrived without its body.");
      return;
    }
    problem("A message ended after " + bytes(body.size()) + " of its announced " + bytes(announced) + ".");
  }
  events_.push_back({FrameEvent::Kind::message, std::move(body)});
}

// A header inside the remaining length ends the skip early, and the bytes before it are discarded.
// Otherwise, once the whole length has arrived, it is dropped. Until then, everything but the last
// 64 bytes is dropped and counted off: with 1000 buffered bytes, 936 go and remaining_ falls by
// 936.
void FrameReader::skip_body() {
  std::size_t limit = std::min(buffer_.size(), remaining_);
  if (auto at = find_header(std::string_view(buffer_).substr(0, limit))) {
    buffer_.erase(0, *at);
    remaining_ = 0;
    state_ = State::header;
    return;
  }
  if (buffer_.size() >= remaining_) {
    buffer_.erase(0, remaining_);
    remaining_ = 0;
    state_ = State::header;
    return;
  }
  if (buffer_.size() > kHeaderTail) {
    std::size_t dropped = buffer_.size() - kHeaderTail;
    buffer_.erase(0, dropped);
    remaining_ -= dropped;
  }
}

// What was read is given up according to the state, and the reader always ends ready for a new
// header.
void FrameReader::flush() {
  switch (state_) {
    case State::header:
      if (header_seen_ || !blank(buffer_))
        problem("The stream stopped inside a message header; the header was dropped.");
      buffer_.clear();
      header_seen_ = false;
      length_.reset();
      bad_length_ = false;
      break;
    case State::body: {
      // A moved-from string is valid but unspecified, so it is cleared before further use.
      std::string body = std::move(buffer_);
      buffer_.clear();
      finish_body(std::move(body), false);
      break;
    }
    case State::skip:
      buffer_.clear();
      remaining_ = 0;
      state_ = State::header;
      problem("The stream stopped inside an oversized message; reading goes on with the next header.");
      break;
  }
}

}  // namespace tovik::server

// The server's byte streams: a reader thread that frames and parses incoming messages into an
// inbox, and whole-frame writes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "server/jsonrpc.hpp"

namespace tovik::server {

struct InboxItem {
  enum class Kind { message, problem, end };
  Kind kind = Kind::message;
  Incoming message;  // message
  std::string text;  // problem: what was wrong with the stream
};

// Messages waiting for the main loop, in arrival order.
class Inbox {
 public:
  void push(InboxItem item);
  // The next item, waiting at most until `deadline` (forever without one).
  std::optional<InboxItem> pop(std::optional<std::chrono::steady_clock::time_point> deadline);
  // Whether a change notification for `uri` is waiting: a pass for an older text is then moot.
  bool change_waiting(const std::string& uri) const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<InboxItem> items_;
};

// Reads `fd` on its own thread until the stream ends or `stop` is called. A message that stays
// incomplete for `stall` is given up, so a wrong length never blocks the server.
class StreamReader {
 public:
  StreamReader(int fd, Inbox& inbox, std::chrono::milliseconds stall);
  ~StreamReader();
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;
  void stop();

 private:
  void loop();
  int fd_;
  Inbox& inbox_;
  std::chrono::milliseconds stall_;
  int wake_[2] = {-1, -1};
  std::thread thread_;
};

// Writes one framed body; false when the stream is gone.
bool write_frame(int fd, std::string_view body);

}  // namespace tovik::server

// The reader thread and frame writes over file descriptors.
#include "server/transport.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "server/framing.hpp"

namespace tovik::server {

void Inbox::push(InboxItem item) {
  {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
  }
  // The notify comes after the lock is released, so the woken pop can take the mutex at once.
  ready_.notify_one();
}

std::optional<InboxItem> Inbox::pop(std::optional<std::chrono::steady_clock::time_point> deadline) {
  std::unique_lock lock(mutex_);
  auto has_item = [this] { return !items_.empty(); };
  if (deadline) {
    // With a predicate, wait_until returns false only when the deadline passes with the queue
    // still empty; that case gives nothing instead of an item.
    if (!ready_.wait_until(lock, *deadline, has_item)) return std::nullopt;
  } else {
    ready_.wait(lock, has_item);
  }
  InboxItem item = std::move(items_.front());
  items_.pop_front();
  return item;
}

bool Inbox::change_waiting(const std::string& uri) const {
  std::lock_guard lock(mutex_);
  for (const auto& item : items_) {
    // Only queued messages for "textDocument/didChange" count; problem and end items, and other
    // methods, are skipped.
    if (item.kind != InboxItem::Kind::message || item.message.method != "textDocument/didChange") continue;
    const Json& params = item.message.params;
    if (params.is_object() && params.contains("textDocument") && params["textDocument"].is_object()) {
      auto it = params["textDocument"].find("uri");
      // The URI must be a JSON string equal to `uri`; a missing or malformed "textDocument" is
      // simply not a match.
      if (it != params["textDocument"].end() && it->is_string() && *it == uri) return true;
    }
  }
  return false;
}

StreamReader::StreamReader(int fd, Inbox& inbox, std::chrono::milliseconds stall)
    : fd_(fd), inbox_(inbox), stall_(stall) {
  // If no pipe can be made, both ends stay -1: stop() then writes nothing and the loop polls only
  // `fd_`, so it ends only with the stream.
  if (::pipe(wake_) != 0) wake_[0] = wake_[1] = -1;
  // The thread starts last because loop() reads `wake_`.
  thread_ = std::thread([this] { loop(); });
}

StreamReader::~StreamReader() {
  // stop() must come before join(), or join() would wait until the input stream ends.
  stop();
  if (thread_.joinable()) thread_.join();
  if (wake_[0] >= 0) ::close(wake_[0]);
  if (wake_[1] >= 0) ::close(wake_[1]);
}

void StreamReader::stop() {
  if (wake_[1] >= 0) {
    char byte = 0;
    // One byte is enough because the loop stops as soon as the wake end becomes readable; EINTR
    // retries.
    while (::write(wake_[1], &byte, 1) < 0 && errno == EINTR) {
    }
  }
}

void StreamReader::loop() {
  FrameReader reader;
  auto deliver = [&] {
    // One chunk may hold several whole frames or only part of one, so every event the reader
    // yields is pushed before polling again.
    while (auto event = reader.next()) {
      InboxItem item;
      if (event->kind == FrameEvent::Kind::problem) {
        item.kind = InboxItem::Kind::problem;
        item.text = std::move(event->text);
      } else {
        item.message = classify(event->text);
      }
      inbox_.push(std::move(item));
    }
  };
  std::string chunk(65536, '\0');
  while (true) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    // Between messages the poll waits forever; inside a partly read message it waits `stall`
    // milliseconds (2000 by default).
    int timeout = reader.between_messages() ? -1 : static_cast<int>(stall_.count());
    int ready = ::poll(fds, wake_[0] >= 0 ? 2 : 1, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // A timeout means a message stayed incomplete for `stall`: the reader is flushed, what it
    // yields is delivered and reading goes on.
    if (ready == 0) {
      reader.flush();
      deliver();
      continue;
    }
    // The wake pipe is checked before the input, so stop() wins even when input is waiting too.
    if (wake_[0] >= 0 && (fds[1].revents & POLLIN)) break;
    // Hangup and error also lead to read(), which then returns 0 or fails and ends the loop.
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = ::read(fd_, chunk.data(), chunk.size());
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      // End of stream or a hard read error: whatever the reader still holds is flushed and
      // delivered before the loop ends.
      if (n <= 0) {
        reader.flush();
        deliver();
        break;
      }
      reader.feed(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
      deliver();
    }
  }
  // Pushed however the loop ends, so a pop without a deadline always wakes.
  inbox_.push({InboxItem::Kind::end, {}, {}});
}

bool write_frame(int fd, std::string_view body) {
  std::string bytes = frame(body);
  std::string_view rest = bytes;
  // Short writes resume with the unwritten rest; any error but EINTR gives false.
  while (!rest.empty()) {
    ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace tovik::server

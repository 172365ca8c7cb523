// A scripted protocol client for the server tests: the server runs on a thread of the test over
// two pipes; the client writes frames (or raw bytes) and reads what the server sends back.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "server/framing.hpp"
#include "server/jsonrpc.hpp"
#include "server/server.hpp"
#include "server/uri.hpp"

namespace tovik::server::testing {

// A workspace in a fresh temporary directory, removed at the end of the test.
class TempWorkspace {
 public:
  TempWorkspace() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tovik_server_XXXXXX").string();
    // mkdtemp fills in the XXXXXX of the writable buffer in place and creates the directory.
    root_ = ::mkdtemp(pattern.data());
    std::filesystem::create_directory(root_ + "/.git");
  }
  // Removes the root and everything written under it.
  ~TempWorkspace() { std::filesystem::remove_all(root_); }
  const std::string& root() const { return root_; }
  std::string path(const std::string& relative) const { return root_ + "/" + relative; }
  std::string uri(const std::string& relative) const { return path_to_uri(path(relative)); }
  void write(const std::string& relative, const std::string& text) const {
    // Parent directories are created first, so nested relative paths can be written.
    std::filesystem::create_directories(std::filesystem::path(path(relative)).parent_path());
    // Binary mode writes the text byte for byte.
    std::ofstream(path(relative), std::ios::binary) << text;
  }
  void remove(const std::string& relative) const { std::filesystem::remove(path(relative)); }

 private:
  std::string root_;
};

// Two pipes connect the client and the server. The client writes to_server_[1] and the server
// reads to_server_[0]; the server writes from_server_[1] and the client reads from_server_[0].
class Client {
 public:
  explicit Client(ServerOptions options = quick()) {
    if (::pipe(to_server_) != 0 || ::pipe(from_server_) != 0) std::abort();
    // The thread captures this, so the Client must outlive it; finish() joins it.
    thread_ = std::thread([this, options] {
      Server server(to_server_[0], from_server_[1], options);
      exit_code_ = server.run();
      ::close(from_server_[1]);
      from_server_[1] = -1;
    });
  }
  ~Client() {
    // finish() joins the thread before the read ends it used are closed.
    finish();
    ::close(to_server_[0]);
    ::close(from_server_[0]);
  }

  static ServerOptions quick() {
    // Zero debounce and a 200 ms stall; every other field keeps its ServerOptions default.
    ServerOptions options;
    options.debounce = std::chrono::milliseconds(0);
    options.stall = std::chrono::milliseconds(200);
    return options;
  }

  void send_raw(const std::string& bytes) {
    std::string_view rest = bytes;
    // write may take fewer bytes than asked, so the loop resends the rest. It stops silently on an
    // error or a zero-byte write.
    while (!rest.empty()) {
      ssize_t n = ::write(to_server_[1], rest.data(), rest.size());
      if (n <= 0) return;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // frame() wraps the serialized JSON in a Content-Length header.
  void send(const Json& message) { send_raw(frame(dump(message))); }
  void request(int id, const std::string& method, Json params = Json::object()) {
    send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}});
  }
  void notify(const std::string& method, Json params = Json::object()) {
    send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
  }

  // The first message not returned before that satisfies `wanted`, reading for at most `timeout`; messages
  // read on the way are kept in `seen`. A null value when none came.
  Json wait_for(const std::function<bool(const Json&)>& wanted,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(10000)) {
    // Earlier messages that have not yet been returned are checked first, in arrival order.
    for (std::size_t i = 0; i < seen.size(); ++i) {
      if (!consumed_[i] && wanted(seen[i])) {
        consumed_[i] = true;
        return seen[i];
      }
    }
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      // All complete frames already buffered are drained first; problem events are skipped.
      while (auto event = reader_.next()) {
        if (event->kind != FrameEvent::Kind::message) continue;
        // Each parsed message is kept, even an unwanted one, so a later wait can still claim it.
        seen.push_back(Json::parse(event->text));
        consumed_.push_back(false);
        if (wanted(seen.back())) {
          consumed_.back() = true;
          return seen.back();
        }
      }
      // The remaining time is recomputed each round, so the whole wait never exceeds timeout.
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return nullptr;
      pollfd fd{from_server_[0], POLLIN, 0};
      // A poll timeout or error ends the wait with null.
      if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return nullptr;
      char chunk[65536];
      ssize_t n = ::read(from_server_[0], chunk, sizeof chunk);
      if (n <= 0) return nullptr;
      reader_.feed(std::string_view(chunk, static_cast<std::size_t>(n)));
    }
  }

  Json response(int id) {
    return wait_for(
        [id](const Json& m) { return m.contains("id") && m["id"] == id && !m.contains("method"); });
  }
  Json call(int id, const std::string& method, Json params = Json::object()) {
    request(id, method, std::move(params));
    return response(id);
  }
  Json diagnostics(const std::string& uri) {
    return wait_for([&uri](const Json& m) {
      return m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri;
    });
  }
  Json log_containing(const std::string& text,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
    return wait_for(
        [&text](const Json& m) {
          return m.value("method", "") == "window/logMessage" &&
                 m["params"]["message"].get<std::string>().find(text) != std::string::npos;
        },
        timeout);
  }
  // Every message of `method` seen so far (after a pause to let the server finish).
  std::vector<Json> all(const std::string& method) {
    // The predicate never matches, so this only reads everything that arrives within 300 ms into
    // seen.
    wait_for([](const Json&) { return false; }, std::chrono::milliseconds(300));
    std::vector<Json> out;
    // Messages already returned by earlier waits are included too.
    for (const auto& m : seen) {
      if (m.value("method", "") == method) out.push_back(m);
    }
    return out;
  }

  void initialize(const std::string& root, Json options = Json::object()) {
    Json params = {{"processId", nullptr},
                   {"rootUri", path_to_uri(root)},
                   {"capabilities", Json::object()},
                   {"initializationOptions", std::move(options)}};
    Json reply = call(1000, "initialize", std::move(params));
    // On failure ASSERT_TRUE returns from initialize, so "initialized" is never sent.
    ASSERT_TRUE(reply.contains("result")) << reply.dump();
    notify("initialized");
  }
  void open(const std::string& uri, const std::string& text, int version = 1) {
    notify(
        "textDocument/didOpen",
        {{"textDocument", {{"uri", uri}, {"languageId", "markdown"}, {"version", version}, {"text", text}}}});
  }
  void change(const std::string& uri, int version, const std::string& text) {
    // Full-document sync: contentChanges holds one entry with the whole new text.
    notify("textDocument/didChange",
           {{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", {{{"text", text}}}}});
  }

  // Closes the client's end of the input and waits for the server; its exit code.
  int finish() {
    // Setting -1 makes a second call, such as the one from the destructor, skip the close.
    if (to_server_[1] >= 0) {
      ::close(to_server_[1]);
      to_server_[1] = -1;
    }
    if (thread_.joinable()) thread_.join();
    // exit_code_ is written by the server thread and is read here only after the join.
    return exit_code_;
  }

  // Every message read so far, in arrival order.
  std::vector<Json> seen;

 private:
  int to_server_[2] = {-1, -1};
  int from_server_[2] = {-1, -1};
  std::thread thread_;
  int exit_code_ = -1;
  FrameReader reader_;
  std::vector<bool> consumed_;  // per message of `seen`: already returned by a wait
};

// The codes of a publishDiagnostics message, in order.
inline std::vector<std::string> codes_of(const Json& publish) {
  std::vector<std::string> codes;
  // A diagnostic without a code adds an empty string.
  for (const auto& d : publish["params"]["diagnostics"]) codes.push_back(d.value("code", ""));
  return codes;
}

}  // namespace tovik::server::testing

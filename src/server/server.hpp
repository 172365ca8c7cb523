// The language server: lifecycle, the open documents, debounced rule passes that publish
// findings, code actions and hover, over one input and one output stream.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "commands/parse_inputs.hpp"
#include "config/policy.hpp"
#include "server/document_store.hpp"
#include "server/project.hpp"
#include "server/transport.hpp"

namespace tovik::server {

struct ServerOptions {
  // How long after the last edit a pass waits; "debounceMs" in the initialization options
  // overrides it.
  std::chrono::milliseconds debounce{10};
  // How long a partly read message may wait for the rest of its bytes.
  std::chrono::milliseconds stall{2000};
  config::SelectionArgs selection;
};

class Server {
 public:
  Server(int input, int output, ServerOptions options = {});
  // Serves until "exit" or the end of the input; the process's exit code: 0 after "shutdown",
  // otherwise 1.
  int run();

 private:
  using Clock = std::chrono::steady_clock;

  // What the last pass found in one open document.
  struct Published {
    std::int64_t version = 0;  // the buffer version the findings were computed for
    std::vector<diagnostics::Diagnostic> findings;
    commands::DocumentPtr document;
    std::string sent;  // the diagnostics as last published, to skip unchanged ones
    bool valid = false;
  };

  void handle(InboxItem item);
  void handle_request(const Incoming& message);
  void handle_notification(const Incoming& message);
  Json initialize(const Json& params);
  void did_open(const Json& params);
  void did_change(const Json& params);
  void did_close(const Json& params);
  void did_save(const Json& params);
  Json code_action(const Json& params);
  Json hover(const Json& params);

  void schedule(const std::string& uri);
  void schedule_reload();
  std::optional<Clock::time_point> deadline() const;
  // Runs the pending reload and passes.
  void run_pending();
  void reload();
  void check_open_documents(const std::set<std::string>& changed);
  Project* project_for(const std::string& path);
  void publish(const OpenDocument& open, Published& state, const Project& project,
               std::vector<diagnostics::Diagnostic> findings, bool force);
  void publish_empty(const std::string& uri, std::optional<std::int64_t> version);
  void show_configuration_error(const std::string& error);
  void clear_configuration_error();

  void send(const std::string& body);
  void log(int type, const std::string& message);
  std::optional<std::string> document_uri(const Json& params, std::string& problem) const;

  int output_;
  ServerOptions options_;
  Inbox inbox_;
  std::unique_ptr<StreamReader> reader_;
  bool output_closed_ = false;

  bool initialized_ = false;
  bool shutdown_ = false;
  std::optional<int> exit_code_;
  bool watch_registration_ = false;
  std::int64_t next_request_id_ = 1;

  std::vector<std::unique_ptr<Project>> projects_;
  DocumentStore documents_;
  std::map<std::string, Published> published_;  // by URI
  std::set<std::string> unchecked_logged_;      // URIs whose "not checked" note went out
  std::set<std::string> pending_;               // URIs whose text changed since the last pass
  bool reload_pending_ = false;
  std::optional<Clock::time_point> due_;
  std::optional<std::string> configuration_error_;
  std::optional<std::string> configuration_error_uri_;
};

}  // namespace tovik::server

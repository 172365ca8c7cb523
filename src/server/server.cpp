// The server's main loop: messages are handled in arrival order on one thread; a pass runs when
// no message is waiting and the debounce time since the last edit has passed, so a burst of
// edits costs one pass, and findings computed for a text that a waiting edit already replaced
// are dropped instead of published.
#include "server/server.hpp"

#include <algorithm>

#include "catalogue/catalogue.hpp"
#include "config/kind_suggest.hpp"
#include "paths/paths.hpp"
#include "server/code_actions.hpp"
#include "server/configuration_error.hpp"
#include "server/findings.hpp"
#include "server/hover.hpp"
#include "server/uri.hpp"
#include "workspace/walk.hpp"

namespace tovik::server {

namespace {

namespace message_type {
constexpr int error = 1;
constexpr int warning = 2;
constexpr int info = 3;
}  // namespace message_type

// Files whose change alters what the workspace holds beyond one document's text.
bool is_workspace_file(std::string_view path) {
  // When the path has no '/', rfind gives npos and npos + 1 wraps to 0, so the whole string is the
  // name; for "/w/docs/.gitignore" the name is ".gitignore".
  std::string_view name = path.substr(path.rfind('/') + 1);
  return name == "tovik.toml" || name == ".tovik.toml" || name == "pyproject.toml" || name == ".gitignore";
}

// Returns a pointer into `object` that lives as long as `object` does. A non-object yields nullptr
// instead of throwing, so callers can chain lookups through parts the client left out.
const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// An absent member and a member of another type both give nullopt. Neither throws, so malformed
// optional fields are treated as missing.
std::optional<std::string> string_member(const Json& object, const char* key) {
  const Json* value = member(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// Only JSON integers count, signed or unsigned. A number written with a fraction, such as 3.5,
// gives nullopt.
std::optional<std::int64_t> integer_member(const Json& object, const char* key) {
  const Json* value = member(object, key);
  if (!value || !value->is_number_integer()) return std::nullopt;
  return value->get<std::int64_t>();
}

}  // namespace

// The reader is made in the body, after `options_` is initialised, because it reads the moved-in
// `options_.stall`. It feeds `inbox_` from `input`.
Server::Server(int input, int output, ServerOptions options) : output_(output), options_(std::move(options)) {
  reader_ = std::make_unique<StreamReader>(input, inbox_, options_.stall);
}

// The loop ends only when some handler or a failed write sets `exit_code_`. A pop that yields no
// item is taken as the pending pass being due.
int Server::run() {
  while (!exit_code_) {
    auto item = inbox_.pop(due_);
    if (item) {
      handle(std::move(*item));
    } else {
      run_pending();
    }
  }
  // The reader is stopped and destroyed before returning, so nothing keeps pushing into `inbox_`
  // after the loop is gone.
  reader_->stop();
  reader_.reset();
  return *exit_code_;
}

// ---- Messages ----

void Server::handle(InboxItem item) {
  switch (item.kind) {
    case InboxItem::Kind::end:
      // The input stream ended. Exiting counts as clean only if a shutdown request came first.
      exit_code_ = shutdown_ ? 0 : 1;
      return;
    case InboxItem::Kind::problem:
      log(message_type::error, item.text);
      return;
    case InboxItem::Kind::message:
      break;
  }
  const Incoming& message = item.message;
  switch (message.kind) {
    case Incoming::Kind::unparsable:
      // No id could be read from unparsable input, so the error goes out with a null id.
      send(error_body(nullptr, error_code::parse_error, message.problem));
      return;
    case Incoming::Kind::invalid:
      send(error_body(message.id, error_code::invalid_request, message.problem));
      return;
    case Incoming::Kind::response:
      return;  // answers to our registration requests need no action
    case Incoming::Kind::request:
      try {
        // Any exception a request handler throws becomes an invalid_params error for that id. A
        // notification has no reply, so its failure is only logged.
        handle_request(message);
      } catch (const std::exception& e) {
        send(error_body(message.id, error_code::invalid_params,
                        "Invalid parameters for " + message.method + ": " + e.what()));
      }
      return;
    case Incoming::Kind::notification:
      try {
        handle_notification(message);
      } catch (const std::exception& e) {
        log(message_type::error, "Invalid parameters for " + message.method + ": " + e.what());
      }
      return;
  }
}

void Server::handle_request(const Incoming& message) {
  const std::string& method = message.method;
  // The order of these checks matters. Before initialize, everything but initialize is refused;
  // after shutdown, every request is refused, including a late initialize.
  if (!initialized_ && method != "initialize") {
    send(error_body(message.id, error_code::server_not_initialized,
                    "The server is not initialized; send initialize first."));
    return;
  }
  if (shutdown_) {
    send(error_body(message.id, error_code::invalid_request,
                    "The server is shut down; only exit is accepted."));
    return;
  }
  if (method == "initialize") {
    if (initialized_) {
      send(error_body(message.id, error_code::invalid_request, "initialize was already received."));
      return;
    }
    // `initialized_` is set only after `initialize` returns. If parsing throws, the client gets
    // invalid_params and may send initialize again.
    Json result = initialize(message.params);
    initialized_ = true;
    send(response_body(message.id, std::move(result)));
  } else if (method == "shutdown") {
    // From here on requests are refused and notifications other than exit are dropped.
    shutdown_ = true;
    send(response_body(message.id, nullptr));
  } else if (method == "textDocument/codeAction") {
    send(response_body(message.id, code_action(message.params)));
  } else if (method == "textDocument/hover") {
    send(response_body(message.id, hover(message.params)));
  } else {
    send(error_body(message.id, error_code::method_not_found, "Unknown method: " + method + "."));
  }
}

void Server::handle_notification(const Incoming& message) {
  const std::string& method = message.method;
  // Exit is checked before the initialized and shutdown guard, so it is honoured at any time. The
  // exit code is 0 only after shutdown.
  if (method == "exit") {
    exit_code_ = shutdown_ ? 0 : 1;
    return;
  }
  if (!initialized_ || shutdown_) return;  // dropped, as the protocol asks
  if (method == "initialized") {
    // Registration is sent only when the client declared dynamic registration for watched files.
    // The globs cover Markdown files and the same workspace files that `is_workspace_file` names.
    // The client's answer is ignored in `handle`.
    if (watch_registration_) {
      Json watchers = Json::array();
      for (const char* glob : {"**/*.md", "**/*.markdown", "**/tovik.toml", "**/.tovik.toml",
                               "**/pyproject.toml", "**/.gitignore"})
        watchers.push_back({{"globPattern", glob}});
      Json registration = {{"id", "tovik-watched-files"},
                           {"method", "workspace/didChangeWatchedFiles"},
                           {"registerOptions", {{"watchers", watchers}}}};
      send(request_body(next_request_id_++, "client/registerCapability",
                        {{"registrations", Json::array({registration})}}));
    }
  } else if (method == "textDocument/didOpen") {
    did_open(message.params);
  } else if (method == "textDocument/didChange") {
    did_change(message.params);
  } else if (method == "textDocument/didClose") {
    did_close(message.params);
  } else if (method == "textDocument/didSave") {
    did_save(message.params);
  } else if (method == "workspace/didChangeWatchedFiles" || method == "workspace/didChangeConfiguration") {
    // A watched-file or configuration change is not inspected. It triggers a full, debounced
    // reload of every project.
    schedule_reload();
  } else if (!method.starts_with("$/")) {
    log(message_type::info, "Ignored the notification " + method + ", which this server does not handle.");
  }
}

Json Server::initialize(const Json& params) {
  if (const Json* capabilities = member(params, "capabilities")) {
    const Json* workspace = member(*capabilities, "workspace");
    const Json* watched = workspace ? member(*workspace, "didChangeWatchedFiles") : nullptr;
    const Json* dynamic = watched ? member(*watched, "dynamicRegistration") : nullptr;
    watch_registration_ = dynamic && dynamic->is_boolean() && dynamic->get<bool>();
  }
  if (const Json* init = member(params, "initializationOptions")) {
    // The debounce is capped at 10000 ms, so 25000 becomes 10 seconds. A negative or fractional
    // value fails `is_number_unsigned` and keeps the current setting.
    if (const Json* debounce = member(*init, "debounceMs"); debounce && debounce->is_number_unsigned())
      options_.debounce =
          std::chrono::milliseconds(std::min<std::uint64_t>(debounce->get<std::uint64_t>(), 10000));
    if (const Json* preview = member(*init, "preview"); preview && preview->is_boolean())
      options_.selection.preview = preview->get<bool>();
  }
  std::vector<std::string> folders;
  if (const Json* list = member(params, "workspaceFolders"); list && list->is_array()) {
    for (const auto& folder : *list) {
      if (auto uri = string_member(folder, "uri")) {
        if (auto path = uri_to_path(*uri)) folders.push_back(*path);
      }
    }
  }
  if (folders.empty()) {
    // rootPath is tried only when rootUri is absent. A rootUri that is not a file URI leaves no
    // folder at all.
    if (auto uri = string_member(params, "rootUri")) {
      if (auto path = uri_to_path(*uri)) folders.push_back(*path);
    } else if (auto path = string_member(params, "rootPath"); path && path->starts_with('/')) {
      folders.push_back(paths::normalize(*path));
    }
  }
  // Each folder gets its own Project carrying the selection, including any preview override read
  // above. None is loaded here: `reload_pending_` makes the next pass load them all.
  for (const auto& folder : folders)
    projects_.push_back(std::make_unique<Project>(folder, options_.selection));
  if (folders.empty())
    log(message_type::warning, "No workspace folder was given; documents will not be checked.");
  reload_pending_ = true;

  // A change kind of 2 is the protocol's incremental sync, which is why `did_change` applies
  // ranged edits. Folder change notifications are declined, so the project list is fixed after
  // initialize.
  Json capabilities = {
      {"positionEncoding", "utf-16"},
      {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
      {"codeActionProvider", {{"codeActionKinds", Json::array({"quickfix"})}}},
      {"hoverProvider", true},
      {"workspace", {{"workspaceFolders", {{"supported", true}, {"changeNotifications", false}}}}},
  };
  return {{"capabilities", capabilities},
          {"serverInfo", {{"name", "tovik"}, {"version", std::string(catalogue::program_version)}}}};
}

// On failure `problem` holds the reason, and the caller decides whether to log it or throw it.
std::optional<std::string> Server::document_uri(const Json& params, std::string& problem) const {
  const Json* document = member(params, "textDocument");
  auto uri = document ? string_member(*document, "uri") : std::nullopt;
  if (!uri) problem = "textDocument.uri is missing.";
  return uri;
}

void Server::did_open(const Json& params) {
  const Json* item = member(params, "textDocument");
  auto uri = item ? string_member(*item, "uri") : std::nullopt;
  auto text = item ? string_member(*item, "text") : std::nullopt;
  if (!uri || !text) {
    log(message_type::error, "textDocument/didOpen needs textDocument.uri and textDocument.text.");
    return;
  }
  OpenDocument document;
  document.uri = *uri;
  // The path stays empty for URIs that `uri_to_path` cannot map. Such a document is kept open but
  // reported as not checked in `check_open_documents`.
  document.path = uri_to_path(*uri);
  document.language_id = string_member(*item, "languageId").value_or("");
  document.version = integer_member(*item, "version").value_or(0);
  document.text = std::move(*text);
  documents_.open(std::move(document));
  // Reopening forgets the earlier "not checked" log and published state. The reason is logged
  // again, and the next publish starts from scratch.
  unchecked_logged_.erase(*uri);
  published_.erase(*uri);
  schedule(*uri);
}

void Server::did_change(const Json& params) {
  std::string problem;
  auto uri = document_uri(params, problem);
  if (!uri) {
    log(message_type::error, "textDocument/didChange: " + problem);
    return;
  }
  OpenDocument* document = documents_.find(*uri);
  if (!document) {
    log(message_type::error,
        "textDocument/didChange for " + *uri + ", which is not open; the change was ignored.");
    return;
  }
  const Json* changes = member(params, "contentChanges");
  // If contentChanges is absent, `read` is nullopt and the following line supplies the reason, so
  // the single log below covers both failures.
  auto read = changes ? read_changes(*changes, problem) : std::nullopt;
  if (!changes) problem = "contentChanges is missing.";
  if (!read) {
    log(message_type::error,
        "textDocument/didChange for " + *uri + ": " + problem + " The document is unchanged.");
    return;
  }
  std::vector<std::string> notes;
  apply_changes(document->text, *read, notes);
  for (const auto& note : notes) log(message_type::warning, *uri + ": " + note);
  // `params["textDocument"]` is known to exist here because `document_uri` found its uri. A
  // missing version keeps the old one.
  if (auto version = integer_member(params["textDocument"], "version")) document->version = *version;
  schedule(*uri);
}

void Server::did_close(const Json& params) {
  std::string problem;
  auto uri = document_uri(params, problem);
  if (!uri) {
    log(message_type::error, "textDocument/didClose: " + problem);
    return;
  }
  const OpenDocument* document = documents_.find(*uri);
  if (!document) return;
  std::optional<std::string> path = document->path;
  // The check runs before the erase below. Only a client still showing findings is sent an empty
  // list, and it carries no version because the document is closed.
  bool had_findings = published_.count(*uri) && published_[*uri].sent != "[]";
  documents_.close(*uri);
  published_.erase(*uri);
  unchecked_logged_.erase(*uri);
  pending_.erase(*uri);
  if (had_findings) publish_empty(*uri, std::nullopt);
  if (path) {
    if (Project* project = project_for(*path)) {
      // The project goes back to the disk text. The empty-URI schedule only sets the due time, so
      // the next pass rechecks the other open documents without forcing a republish.
      project->revert(*path);
      schedule("");  // the file on disk may differ from the buffer: other findings may change
    }
  }
}

void Server::did_save(const Json& params) {
  std::string problem;
  auto uri = document_uri(params, problem);
  if (!uri) {
    log(message_type::error, "textDocument/didSave: " + problem);
    return;
  }
  auto path = uri_to_path(*uri);
  if (!path) return;
  Project* project = project_for(*path);
  // A saved document that discovery did not know, or a configuration or ignore file, can change
  // which files the workspace holds.
  if (is_workspace_file(*path) || !project || !project->loaded() ||
      (workspace::is_markdown_path(*path) && !project->contains(*path)) ||
      !workspace::is_markdown_path(*path))
    schedule_reload();
}

// ---- Passes ----

void Server::schedule(const std::string& uri) {
  // Each call pushes the due time later. With a 200 ms debounce, edits at 0 and 150 ms give one
  // pass at 350 ms, provided the inbox is empty by then.
  if (!uri.empty()) pending_.insert(uri);
  due_ = Clock::now() + options_.debounce;
}

void Server::schedule_reload() {
  reload_pending_ = true;
  due_ = Clock::now() + options_.debounce;
}

// A path counts if it lies under a project's root or its folder. The longest root wins, so for
// folders /w and /w/sub a file /w/sub/a.md goes to /w/sub; on equal lengths the first project is
// kept.
Project* Server::project_for(const std::string& path) {
  Project* best = nullptr;
  for (auto& project : projects_) {
    if (!paths::within(path, project->root()) && !paths::within(path, project->folder())) continue;
    if (!best || project->root().size() > best->root().size()) best = project.get();
  }
  return best;
}

void Server::run_pending() {
  // `due_` is cleared so no further pass runs until something schedules one. A reload counts every
  // open document as changed and supersedes the pending set.
  due_.reset();
  std::set<std::string> changed;
  if (reload_pending_) {
    reload_pending_ = false;
    reload();
    for (const auto& [uri, document] : documents_.documents()) changed.insert(uri);
  } else {
    changed = std::move(pending_);
  }
  // The moved-from set is cleared so it is empty for certain.
  pending_.clear();
  check_open_documents(changed);
}

void Server::reload() {
  std::map<std::string, std::string> buffers;
  // Only documents with a file path give buffers. Every project receives the whole map.
  for (const auto& [uri, document] : documents_.documents()) {
    if (document.path) buffers[*document.path] = document.text;
  }
  std::optional<std::string> error;
  for (auto& project : projects_) {
    std::vector<std::string> notes;
    // Only the first project's error is shown, but every project's notes are logged.
    if (auto failed = project->load(buffers, notes); failed && !error) error = failed;
    for (const auto& note : notes) log(message_type::warning, note);
  }
  if (error) {
    show_configuration_error(*error);
  } else {
    clear_configuration_error();
  }
}

void Server::check_open_documents(const std::set<std::string>& changed) {
  std::map<Project*, std::vector<const OpenDocument*>> by_project;
  for (const auto& entry : documents_.documents()) {
    // Named references, not a structured binding: the lambda below captures them.
    const std::string& uri = entry.first;
    const OpenDocument& document = entry.second;
    // Trailing periods are stripped so the log ends with exactly one: "excluded." becomes "...:
    // excluded.". The log fires once per URI until the document is reopened. Any findings the
    // client still shows are cleared.
    auto not_checked = [&](std::string why) {
      while (!why.empty() && why.back() == '.') why.pop_back();
      if (unchecked_logged_.insert(uri).second)
        log(message_type::info, uri + " is not checked: " + why + ".");
      auto state = published_.find(uri);
      if (state != published_.end() && state->second.sent != "[]") publish_empty(uri, document.version);
      published_.erase(uri);
    };
    if (!document.path) {
      not_checked("it is not a file URI");
      continue;
    }
    Project* project = project_for(*document.path);
    if (!project) {
      not_checked("it is outside the workspace folders");
      continue;
    }
    // No "not checked" log is written here. The document's earlier findings are still cleared,
    // since the shown configuration error explains the silence.
    if (!project->loaded()) {
      // The configuration error stands for every document of the project.
      auto state = published_.find(uri);
      if (state != published_.end() && state->second.sent != "[]") publish_empty(uri, document.version);
      published_.erase(uri);
      continue;
    }
    // The project keeps buffer texts between passes, so text is pushed only for changed documents
    // or for files it does not hold yet. A refusal moves the document to "not checked" for this
    // pass.
    if (changed.count(uri) || !project->contains(*document.path)) {
      if (auto why = project->set_text(*document.path, document.text)) {
        not_checked(*why);
        continue;
      }
    }
    by_project[project].push_back(&document);
  }
  for (auto& [project, documents] : by_project) {
    std::vector<std::string> paths;
    for (const auto* document : documents) paths.push_back(*document->path);
    // One run per project selects all of its checked open documents together, so findings that
    // relate documents are computed in the same run.
    RunResult result = project->run(paths);
    for (const auto& line : result.incomplete) log(message_type::warning, line);
    for (const auto* document : documents) {
      if (inbox_.change_waiting(document->uri)) continue;  // a newer text is on its way
      auto found = result.files.find(*document->path);
      std::vector<diagnostics::Diagnostic> findings;
      // A path missing from the result publishes an empty list, which clears earlier findings on
      // the client.
      if (found != result.files.end()) findings = std::move(found->second.diagnostics);
      publish(*document, published_[document->uri], *project, std::move(findings),
              changed.count(document->uri) > 0);
    }
  }
}

void Server::publish(const OpenDocument& open, Published& state, const Project& project,
                     std::vector<diagnostics::Diagnostic> findings, bool force) {
  // The state is updated even when nothing is sent, so code actions and hover see these findings
  // and this document. The notification is skipped only when the JSON text is unchanged and not
  // forced.
  LineIndex lines(open.text);
  // A display path the project knows maps to its absolute path; any other is joined to the root
  // and normalised. An open buffer's own URI is preferred, so the client links to the buffer it
  // shows.
  RelatedLookup lookup = [&](const std::string& display_path) -> std::optional<RelatedFile> {
    std::string path =
        project.path_of(display_path).value_or(paths::normalize(project.root() + "/" + display_path));
    const OpenDocument* other = documents_.find_path(path);
    return RelatedFile{other ? other->uri : path_to_uri(path), project.source_of(display_path)};
  };
  Json list = Json::array();
  for (const auto& d : findings) list.push_back(diagnostic_json(d, lines, lookup));
  std::string sent = dump(list);
  state.version = open.version;
  state.findings = std::move(findings);
  state.document = project.document(*open.path);
  state.valid = true;
  if (!force && sent == state.sent) return;
  state.sent = sent;
  send(notification_body("textDocument/publishDiagnostics",
                         {{"uri", open.uri}, {"version", open.version}, {"diagnostics", std::move(list)}}));
}

void Server::publish_empty(const std::string& uri, std::optional<std::int64_t> version) {
  Json params = {{"uri", uri}, {"diagnostics", Json::array()}};
  // Callers omit the version for closed documents and for the configuration file.
  if (version) params["version"] = *version;
  send(notification_body("textDocument/publishDiagnostics", std::move(params)));
}

void Server::show_configuration_error(const std::string& error) {
  // The message box and log appear only when the error text changes, so repeated reloads failing
  // the same way do not pop up again.
  if (configuration_error_ != error) {
    send(notification_body("window/showMessage",
                           {{"type", message_type::error}, {"message", "tovik: " + error}}));
    log(message_type::error, error);
  }
  configuration_error_ = error;
  auto location = configuration_error_location(error);
  std::optional<std::string> uri;
  if (location) {
    const OpenDocument* open = documents_.find_path(location->path);
    uri = open ? open->uri : path_to_uri(location->path);
  }
  // A previous error shown on another file is cleared first, so at most one file carries the
  // configuration diagnostic.
  if (configuration_error_uri_ && configuration_error_uri_ != uri)
    publish_empty(*configuration_error_uri_, std::nullopt);
  configuration_error_uri_ = uri;
  if (!uri) return;
  // Start and end are the same point, so the diagnostic is a zero-width range at the reported line
  // and column.
  LspPosition at{location->line, location->column};
  Json diagnostic = {{"range", range_json({at, at})},
                     {"severity", message_type::error},
                     {"source", "tovik"},
                     {"message", error}};
  send(notification_body("textDocument/publishDiagnostics",
                         {{"uri", *uri}, {"diagnostics", Json::array({std::move(diagnostic)})}}));
}

void Server::clear_configuration_error() {
  // The diagnostic is removed from the file that showed it, and both fields are reset so the next
  // error is shown again.
  if (configuration_error_uri_) publish_empty(*configuration_error_uri_, std::nullopt);
  configuration_error_.reset();
  configuration_error_uri_.reset();
}

// ---- Requests on open documents ----

Json Server::code_action(const Json& params) {
  std::string problem;
  auto uri = document_uri(params, problem);
  auto range = read_range(params.value("range", Json()));
  // The thrown message reaches the client as invalid_params through `handle`.
  if (!uri || !range) throw std::invalid_argument(uri ? "range is missing or malformed" : problem);
  const OpenDocument* document = documents_.find(*uri);
  if (!document) return Json::array();
  if (const Json* context = member(params, "context")) {
    // A client that restricts kinds and does not list quickfix gets no actions.
    if (const Json* only = member(*context, "only"); only && only->is_array()) {
      bool wanted = std::any_of(only->begin(), only->end(),
                                [](const Json& kind) { return kind == "quickfix" || kind == ""; });
      if (!wanted) return Json::array();
    }
  }
  // A pending pass runs at once, ahead of the debounce, so the answer reflects the latest text.
  if (reload_pending_ || pending_.count(*uri)) run_pending();
  auto state = published_.find(*uri);
  // Edits are made for the text the findings came from; any other version gets none.
  if (state == published_.end() || !state->second.valid || state->second.version != document->version ||
      !state->second.document || state->second.document->source != document->text)
    return Json::array();
  LineIndex lines(document->text);
  auto to_json = [&](const diagnostics::Diagnostic& d) {
    // Related files get no lookup here, so related information is never resolved inside code
    // actions.
    return diagnostic_json(d, lines, [](const std::string&) { return std::optional<RelatedFile>(); });
  };
  // A document without a kind is offered the kind `tovik kinds` would suggest, from its place in
  // the workspace and its unsaved text.
  std::optional<config::SuggestedKind> suggestion;
  // The kind suggestion is computed only when some finding has code KND001. A path outside the
  // root falls back to the absolute path.
  bool undeclared = std::any_of(state->second.findings.begin(), state->second.findings.end(),
                                [](const diagnostics::Diagnostic& d) { return d.code == "KND001"; });
  if (undeclared && document->path) {
    if (Project* project = project_for(*document->path)) {
      std::string relative = paths::relative_to(*document->path, project->root()).value_or(*document->path);
      suggestion = config::suggest_kind(relative, *state->second.document);
    }
  }
  return code_actions(*document, *state->second.document, state->second.findings, *range, to_json,
                      suggestion);
}

Json Server::hover(const Json& params) {
  std::string problem;
  auto uri = document_uri(params, problem);
  auto position = read_position(params.value("position", Json()));
  if (!uri || !position) throw std::invalid_argument(uri ? "position is missing or malformed" : problem);
  const OpenDocument* document = documents_.find(*uri);
  if (!document) return nullptr;
  // As in code actions, a pending pass runs first. Hover checks only the version, not the
  // document's source.
  if (reload_pending_ || pending_.count(*uri)) run_pending();
  auto state = published_.find(*uri);
  if (state == published_.end() || !state->second.valid || state->second.version != document->version)
    return nullptr;
  LineIndex lines(document->text);
  std::string markdown;
  std::optional<LspRange> first;
  std::set<std::string> codes;
  for (const auto& d : state->second.findings) {
    LspRange range = finding_range(d, lines);
    // Both ends are inclusive, so a position right at a finding's end still matches.
    if (*position < range.start || range.end < *position) continue;
    // Each code appears once, even when several of its findings cover the position. Codes without
    // a summary are skipped and do not set the reported range.
    if (!codes.insert(d.code).second) continue;
    auto summary = rule_summary(d.code);
    if (!summary) continue;
    if (!first) first = range;
    if (!markdown.empty()) markdown += "\n---\n\n";
    markdown += hover_markdown(*summary);
  }
  if (!first) return nullptr;
  return {{"contents", {{"kind", "markdown"}, {"value", markdown}}}, {"range", range_json(*first)}};
}

// ---- Output ----

void Server::send(const std::string& body) {
  if (output_closed_) return;
  // After the first failed write every later send, logs included, is dropped. If no exit code is
  // set yet, it is set here, which ends the loop in `run`.
  if (!write_frame(output_, body)) {
    output_closed_ = true;
    if (!exit_code_) exit_code_ = shutdown_ ? 0 : 1;
  }
}

void Server::log(int type, const std::string& message) {
  // Logs go through `send`, so they stop with the output like any other message.
  send(notification_body("window/logMessage", {{"type", type}, {"message", message}}));
}

}  // namespace tovik::server

// The server driven by a scripted client: lifecycle, documents and findings, quick fixes, hover
// and bad input.
#include <gtest/gtest.h>

#include "client.hpp"
#include "server/document_store.hpp"

namespace tovik::server {
namespace {

using testing::Client;
using testing::codes_of;
using testing::TempWorkspace;

const std::string kHeader = "---\nkind: reference\n---\n\n# Guide\n\n";

// Returns a null Json when the reply has no "error" member. A test that expects an error then
// compares its code against nothing and fails, rather than matching.
Json error_of(const Json& reply) {
  return reply.contains("error") ? reply["error"] : Json();
}

// The text after applying the edits of a code action's workspace edit for `uri`.
std::string apply_action(const Json& action, const std::string& uri, std::string text, int version) {
  // The action must carry exactly one text document edit, and it must target this uri at the
  // version the test opened or changed it with. Edits for a stale version would fail here.
  const Json& changes = action["edit"]["documentChanges"];
  EXPECT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0]["textDocument"]["uri"], uri);
  EXPECT_EQ(changes[0]["textDocument"]["version"], version);
  // Edits of one action never overlap; applied from the last, earlier ranges stay valid.
  std::vector<Json> edits(changes[0]["edits"].begin(), changes[0]["edits"].end());
  // Reversing relies on the server listing edits in document order. The notes from clamping are
  // collected but not checked.
  std::reverse(edits.begin(), edits.end());
  std::vector<std::string> notes;
  // Each edit goes through apply_changes as its own one-change list, with read_range turning the
  // JSON range into the same range type the server's change handling uses.
  for (const auto& edit : edits) apply_changes(text, {{read_range(edit["range"]), edit["newText"]}}, notes);
  return text;
}

// Returns null when no action has exactly this title, which the callers test with is_null.
Json find_action(const Json& actions, const std::string& title) {
  for (const auto& action : actions) {
    if (action["title"] == title) return action;
  }
  return nullptr;
}

// ---- Lifecycle ----

TEST(ServerLifecycle, InitializeShutdownExit) {
  TempWorkspace ws;
  Client client;
  // A request before initialize gets -32002, the protocol's "server not initialized" code.
  EXPECT_EQ(error_of(client.call(1, "textDocument/hover", Json::object()))["code"], -32002);
  Json init =
      client.call(2, "initialize", {{"rootUri", path_to_uri(ws.root())}, {"capabilities", Json::object()}});
  const Json& caps = init["result"]["capabilities"];
  // Sync kind 2 means incremental changes, which the range-based didChange notifications in later
  // tests depend on.
  EXPECT_EQ(caps["textDocumentSync"]["change"], 2);
  EXPECT_EQ(caps["textDocumentSync"]["openClose"], true);
  EXPECT_EQ(caps["hoverProvider"], true);
  EXPECT_EQ(caps["codeActionProvider"]["codeActionKinds"], Json::array({"quickfix"}));
  EXPECT_EQ(init["result"]["serverInfo"]["name"], "tovik");
  // A second initialize is an invalid request (-32600), not a re-initialization.
  EXPECT_EQ(error_of(client.call(3, "initialize", Json::object()))["code"], -32600);
  client.notify("initialized");
  // The shutdown reply is compared whole: the echoed id and a null result, with no other members.
  EXPECT_EQ(client.call(4, "shutdown"), Json({{"jsonrpc", "2.0"}, {"id", 4}, {"result", nullptr}}));
  // After shutdown, every request but exit is rejected as invalid (-32600).
  EXPECT_EQ(error_of(client.call(5, "textDocument/hover", Json::object()))["code"], -32600);
  client.notify("exit");
  // Exit code 0 only after shutdown followed by exit. The next test covers the paths that end with
  // 1.
  EXPECT_EQ(client.finish(), 0);
}

TEST(ServerLifecycle, ExitCodeIsOneWithoutShutdown) {
  struct Case {
    const char* name;
    bool initialize;
    bool exit_message;  // otherwise the input just ends
  };
  // Each case gets a fresh workspace and server. The third case sends no exit at all and lets
  // finish end the input.
  for (const Case& c :
       {Case{"exit before initialize", false, true}, Case{"exit without shutdown", true, true},
        Case{"input ends without shutdown", true, false}}) {
    TempWorkspace ws;
    Client client;
    if (c.initialize) client.initialize(ws.root());
    if (c.exit_message) client.notify("exit");
    EXPECT_EQ(client.finish(), 1) << c.name;
  }
}

TEST(ServerLifecycle, RegistersFileWatchersWhenTheClientAllows) {
  TempWorkspace ws;
  Client client;
  // Dynamic registration for watched files is declared as allowed. Without it the server has no
  // reason to send the registration request waited for below.
  Json caps = {{"workspace", {{"didChangeWatchedFiles", {{"dynamicRegistration", true}}}}}};
  client.call(1, "initialize", {{"rootUri", path_to_uri(ws.root())}, {"capabilities", caps}});
  client.notify("initialized");
  Json registration =
      client.wait_for([](const Json& m) { return m.value("method", "") == "client/registerCapability"; });
  ASSERT_FALSE(registration.is_null());
  EXPECT_EQ(registration["params"]["registrations"][0]["method"], "workspace/didChangeWatchedFiles");
  // The registration is a server-to-client request, so the test answers it with the same id and a
  // null result before shutting down.
  client.send({{"jsonrpc", "2.0"}, {"id", registration["id"]}, {"result", nullptr}});
  EXPECT_EQ(client.call(2, "shutdown")["result"], nullptr);
}

// ---- Bad input ----

TEST(ServerBadInput, AnswersWithProtocolErrorsAndKeepsItsState) {
  TempWorkspace ws;
  Client client;
  client.initialize(ws.root());
  const std::string uri = ws.uri("a.md");
  client.open(uri, kHeader + "See [b](missing.md).\n");
  // A known finding is set up first, so that at the end the test can show that none of the bad
  // messages changed or dropped this document.
  ASSERT_EQ(codes_of(client.diagnostics(uri)), std::vector<std::string>{"LNK001"});

  struct Case {
    const char* name;
    std::string bytes;
    int code;
  };
  // The expected codes are the JSON-RPC ones: -32700 parse error, -32600 invalid request, -32601
  // method not found, -32602 invalid params. Invalid UTF-8 counts as a parse error, and a schema
  // fault in params counts as invalid params.
  const std::vector<Case> cases = {
      {"malformed JSON", frame(R"({"jsonrpc":"2.0","id":1,"method":)"), -32700},
      {"invalid UTF-8", frame("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"\xFF\"}"), -32700},
      {"not an object", frame("[1,2]"), -32600},
      {"no jsonrpc version", frame(R"({"id":1,"method":"shutdown"})"), -32600},
      {"method not a string", frame(R"({"jsonrpc":"2.0","id":1,"method":7})"), -32600},
      {"params not structured", frame(R"({"jsonrpc":"2.0","id":1,"method":"shutdown","params":3})"), -32600},
      {"unknown method", frame(R"({"jsonrpc":"2.0","id":1,"method":"textDocument/rename","params":{}})"),
       -32601},
      {"hover without a position",
       frame(
           R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{"textDocument":{"uri":"x"}}})"),
       -32602},
      {"code action with a wrong range",
       frame(
           R"({"jsonrpc":"2.0","id":1,"method":"textDocument/codeAction","params":{"textDocument":{"uri":"x"},"range":5}})"),
       -32602},
  };
  // Each bad message carries id 1. The loop waits for the next error reply before sending the next
  // case, so each reply is matched to its case.
  for (const auto& c : cases) {
    client.send_raw(c.bytes);
    Json reply = client.wait_for([](const Json& m) { return m.contains("error"); });
    EXPECT_EQ(error_of(reply)["code"], c.code) << c.name;
  }

  // Framing faults and malformed notifications are logged; nothing is answered, nothing lost.
  const std::vector<std::pair<const char*, std::string>> logged = {
      {"header without body", "Content-Length: 40\r\n\r\n"},
      {"no Content-Length", "Content-Type: x\r\n\r\n"},
      {"over the limit", "Content-Length: 67108865\r\n\r\n"},
      {"change of a closed document",
       frame(
           R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///nowhere.md","version":2},"contentChanges":[{"text":"x"}]}})")},
      {"change without changes",
       frame(R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":")" + uri +
             R"(","version":2}}})")},
      {"open without text",
       frame(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"x"}}})")},
      {"unknown notification", frame(R"({"jsonrpc":"2.0","method":"custom/thing","params":{}})")},
  };
  // These cases get no reply, only a window/logMessage. The oversize case announces 67108865
  // bytes, one more than 64 MiB, and sends no body.
  for (const auto& [name, bytes] : logged) {
    client.send_raw(bytes);
    Json log = client.wait_for([](const Json& m) { return m.value("method", "") == "window/logMessage"; });
    EXPECT_FALSE(log.is_null()) << name;
  }

  // The document is as it was: its finding is still there and fixable.
  Json actions = client.call(
      50, "textDocument/codeAction",
      {{"textDocument", {{"uri", uri}}},
       {"range", {{"start", {{"line", 6}, {"character", 0}}}, {"end", {{"line", 6}, {"character", 3}}}}},
       {"context", {{"diagnostics", Json::array()}}}});
  // An empty code action range over the link's line still finds LNK001, so the document text and
  // its findings survived every bad message above.
  EXPECT_FALSE(find_action(actions["result"], "Suppress LNK001 here").is_null()) << actions.dump();
  EXPECT_EQ(client.call(51, "shutdown")["result"], nullptr);
}

TEST(ServerBadInput, AChangePastTheEndIsClampedAndLogged) {
  TempWorkspace ws;
  Client client;
  client.initialize(ws.root());
  const std::string uri = ws.uri("a.md");
  client.open(uri, kHeader + "Text.\n");
  // The version 1 publication is consumed first, so the next diagnostics call reads the one for
  // version 2.
  client.diagnostics(uri);
  client.notify(
      "textDocument/didChange",
      {{"textDocument", {{"uri", uri}, {"version", 2}}},
       {"contentChanges",
        {{{"range", {{"start", {{"line", 6}, {"character", 40}}}, {"end", {{"line", 90}, {"character", 0}}}}},
          {"text", " See [x](gone.md)."}}}}});
  // The clamp is reported in a log message, not as an error reply, because didChange is a
  // notification.
  EXPECT_FALSE(client.log_containing("clamped").is_null());
  Json published = client.diagnostics(uri);
  EXPECT_EQ(published["params"]["version"], 2);
  ASSERT_EQ(codes_of(published), std::vector<std::string>{"LNK001"});
  // "Text." then the appended link on the same line: the link starts at character 10.
  EXPECT_EQ(published["params"]["diagnostics"][0]["range"]["start"], Json({{"line", 6}, {"character", 10}}));
}

TEST(ServerBadInput, AStalledMessageDoesNotBlockTheServer) {
  TempWorkspace ws;
  Client client;
  client.initialize(ws.root());
  // The header announces 500 bytes but only 17 follow. The shutdown below must still be answered,
  // so the server cannot treat the next message's bytes as the rest of this body.
  client.send_raw("Content-Length: 500\r\n\r\n{\"jsonrpc\":\"2.0\",");
  EXPECT_FALSE(client.log_containing("announced").is_null());
  EXPECT_EQ(client.call(2, "shutdown")["result"], nullptr);
}

// ---- Findings ----

TEST(ServerFindings, PublishesFindingsOfTheUnsavedTextWithUtf16Ranges) {
  TempWorkspace ws;
  // The file on disk is clean; only the open buffer holds the broken link, so the finding must
  // come from the unsaved text.
  ws.write("a.md", kHeader + "Nothing wrong on disk.\n");
  Client client;
  client.initialize(ws.root());
  const std::string uri = ws.uri("a.md");
  // The open uses version 3, so the published version must echo the client's number and not a
  // count of the server's own.
  client.open(uri, kHeader + "Emoji \xF0\x9F\x98\x80 [b](missing.md).\n", 3);
  Json published = client.diagnostics(uri);
  EXPECT_EQ(published["params"]["version"], 3);
  const Json& diagnostics = published["params"]["diagnostics"];
  ASSERT_EQ(diagnostics.size(), 1u) << published.dump();
  const Json& d = diagnostics[0];
  // Scalar columns would put the link at 8; the protocol counts the emoji as two units.
  EXPECT_EQ(d["range"],
            Json({{"start", {{"line", 6}, {"character", 9}}}, {"end", {{"line", 6}, {"character", 24}}}}));
  // Severity 2 is Warning in the protocol.
  EXPECT_EQ(d["severity"], 2);
  EXPECT_EQ(d["code"], "LNK001");
  EXPECT_EQ(d["source"], "tovik");
  EXPECT_NE(d["codeDescription"]["href"].get<std::string>().find("docs/rules/LNK001.md"), std::string::npos);
  std::string message = d["message"];
  EXPECT_NE(message.find("Local link target missing.md does not exist in the workspace."), std::string::npos);
  EXPECT_NE(message.find("\nSuggestion: "), std::string::npos);

  // An incremental edit that fixes the link clears the finding.
  client.notify(
      "textDocument/didChange",
      {{"textDocument", {{"uri", uri}, {"version", 4}}},
       {"contentChanges",
        {{{"range", {{"start", {{"line", 6}, {"character", 9}}}, {"end", {{"line", 6}, {"character", 24}}}}},
          {"text", "[a](a.md)"}}}}});
  // The replacement covers exactly the old link's range and points at a.md, which exists on disk,
  // so version 4 has no findings.
  Json cleared = client.diagnostics(uri);
  EXPECT_EQ(cleared["params"]["version"], 4);
  EXPECT_TRUE(cleared["params"]["diagnostics"].empty()) << cleared.dump();
}

TEST(ServerFindings, OpenBuffersTakePrecedenceForOtherDocumentsToo) {
  TempWorkspace ws;
  ws.write("a.md", kHeader + "See [b](b.md#setup).\n");
  ws.write("b.md", kHeader + "## Setup\n\nSteps.\n");
  Client client;
  // The workspace is initialized with preview set to true. Both cross-document tests that rely on
  // LNK002 and OWN002 use this option.
  client.initialize(ws.root(), {{"preview", true}});
  const std::string a = ws.uri("a.md");
  const std::string b = ws.uri("b.md");
  auto lnk002 = [](const Json& publish) {
    auto codes = codes_of(publish);
    return std::count(codes.begin(), codes.end(), "LNK002");
  };
  client.open(a, kHeader + "See [b](b.md#setup).\n");
  EXPECT_EQ(lnk002(client.diagnostics(a)), 0);
  // Renaming the heading in b's buffer breaks a's anchor: a is published again without an edit.
  client.open(b, kHeader + "## Setup\n\nSteps.\n");
  client.diagnostics(b);
  // Renaming the heading from Setup to Install removes the #setup anchor from b's buffer while the
  // disk copy still has it.
  client.change(b, 2, kHeader + "## Install\n\nSteps.\n");
  Json again = client.diagnostics(a);
  EXPECT_EQ(lnk002(again), 1) << again.dump();
  const Json& related = again["params"]["diagnostics"];
  // Closing b's buffer goes back to the file on disk, where the heading exists.
  client.notify("textDocument/didClose", {{"textDocument", {{"uri", b}}}});
  EXPECT_EQ(lnk002(client.diagnostics(a)), 0);
  (void)related;
}

TEST(ServerFindings, DuplicationFollowsEditsOfEitherCopy) {
  // Both paragraphs are long enough to count as duplicated content, and they differ from each
  // other, so swapping one for the other turns OWN002 off and on.
  const std::string shared =
      "Operators rotate the signing keys every ninety days, store the retired keys offline for one year, "
      "and record each rotation in the audit log with the operator's name.\n";
  const std::string other =
      "The scheduler assigns each queued job to the least loaded worker, retries a failed job twice, and "
      "then moves it to the dead letter queue for a person to inspect.\n";
  TempWorkspace ws;
  ws.write("a.md", kHeader + shared);
  ws.write("b.md", kHeader + shared);
  Client client;
  client.initialize(ws.root(), {{"preview", true}});
  const std::string a = ws.uri("a.md");
  const std::string b = ws.uri("b.md");
  auto own002 = [](const Json& publish) {
    auto codes = codes_of(publish);
    return std::count(codes.begin(), codes.end(), "OWN002");
  };
  client.open(a, kHeader + shared);
  EXPECT_EQ(own002(client.diagnostics(a)), 1);
  // The copy in a's buffer goes away, then comes back: each edit is compared with b on disk.
  client.change(a, 2, kHeader + other);
  EXPECT_EQ(own002(client.diagnostics(a)), 0);
  client.change(a, 3, kHeader + shared);
  EXPECT_EQ(own002(client.diagnostics(a)), 1);
  // Editing b's buffer to differ clears a's finding without an edit of a.
  client.open(b, kHeader + shared);
  EXPECT_EQ(own002(client.diagnostics(b)), 1);
  // Now a's buffer and b's buffer differ. Diagnostics are read for a, which got no edit, so a is
  // republished because of b's change.
  client.change(b, 2, kHeader + other);
  EXPECT_EQ(own002(client.diagnostics(a)), 0);
}

TEST(ServerFindings, WatchedFileChangesReloadTheWorkspace) {
  TempWorkspace ws;
  Client client;
  client.initialize(ws.root());
  const std::string a = ws.uri("a.md");
  client.open(a, kHeader + "See [c](c.md).\n");
  EXPECT_EQ(codes_of(client.diagnostics(a)), std::vector<std::string>{"LNK001"});
  // The file is written with the header only, which is enough to exist as a link target.
  ws.write("c.md", kHeader);
  // Change type 1 is Created and type 3 below is Deleted in the protocol. The server reloads from
  // disk on each notification.
  client.notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", ws.uri("c.md")}, {"type", 1}}}}});
  EXPECT_TRUE(client.diagnostics(a)["params"]["diagnostics"].empty());
  ws.remove("c.md");
  client.notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", ws.uri("c.md")}, {"type", 3}}}}});
  EXPECT_EQ(codes_of(client.diagnostics(a)), std::vector<std::string>{"LNK001"});
}

TEST(ServerFindings, ABurstOfEditsCostsOnePassForTheLastText) {
  TempWorkspace ws;
  ServerOptions options = Client::quick();
  // With a 100 ms debounce, every message in the burst arrives within the quiet period, so only
  // one check runs.
  options.debounce = std::chrono::milliseconds(100);
  Client client(options);
  client.initialize(ws.root());
  const std::string uri = ws.uri("a.md");
  std::string burst;
  Json open = {
      {"jsonrpc", "2.0"},
      {"method", "textDocument/didOpen"},
      {"params",
       {{"textDocument", {{"uri", uri}, {"languageId", "markdown"}, {"version", 1}, {"text", kHeader}}}}}};
  burst += frame(dump(open));
  // Odd versions add a broken link and even ones are clean. The last version, 30, is even, so the
  // single publication must have no findings.
  for (int version = 2; version <= 30; ++version) {
    std::string text = kHeader + (version % 2 ? "See [x](x.md).\n" : "Fine.\n");
    Json change = {
        {"jsonrpc", "2.0"},
        {"method", "textDocument/didChange"},
        {"params",
         {{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", {{{"text", text}}}}}}};
    burst += frame(dump(change));
  }
  // All 30 messages go out in one write, so they reach the server together.
  client.send_raw(burst);
  Json last = client.diagnostics(uri);
  EXPECT_EQ(last["params"]["version"], 30);
  EXPECT_TRUE(last["params"]["diagnostics"].empty());
  // The didOpen at version 1 gets no publication of its own either: the single one counts the
  // whole burst.
  EXPECT_EQ(client.all("textDocument/publishDiagnostics").size(), 1u);
}

TEST(ServerFindings, DocumentsThatAreNotCheckedGetOneLogAndNoDiagnostics) {
  TempWorkspace ws;
  // Files under drafts/ are excluded by the workspace configuration.
  ws.write("tovik.toml", "exclude = [\"drafts/**\"]\n");
  TempWorkspace elsewhere;
  Client client;
  client.initialize(ws.root());
  struct Case {
    const char* name;
    std::string uri;
    const char* why;
  };
  // Each case is a different reason a document is not checked, and each log must name that reason.
  const std::vector<Case> cases = {
      {"excluded by configuration", ws.uri("drafts/a.md"), "exclude"},
      {"outside the workspace", elsewhere.uri("a.md"), "outside the workspace"},
      {"not a file", "untitled:Untitled-1", "not a file URI"},
  };
  for (const auto& c : cases) {
    client.open(c.uri, "See [x](x.md).\n");
    EXPECT_FALSE(client.log_containing(c.why).is_null()) << c.name;
    // The change after the open must not produce a second "is not checked" log, which the count
    // below relies on.
    client.change(c.uri, 2, "See [y](y.md).\n");
  }
  // The messages are counted after the shutdown reply has arrived.
  EXPECT_EQ(client.call(5, "shutdown")["result"], nullptr);
  EXPECT_TRUE(client.all("textDocument/publishDiagnostics").empty());
  std::size_t notes = 0;
  for (const auto& log : client.all("window/logMessage")) {
    if (log["params"]["message"].get<std::string>().find("is not checked") != std::string::npos) ++notes;
  }
  EXPECT_EQ(notes, cases.size());
}

TEST(ServerFindings, NewUnsavedFilesAreCheckedFromTheirBuffer) {
  TempWorkspace ws;
  Client client;
  client.initialize(ws.root());
  // docs/new.md does not exist on disk, so its findings come from the buffer alone.
  const std::string uri = ws.uri("docs/new.md");
  client.open(uri, kHeader + "See [x](x.md).\n");
  EXPECT_EQ(codes_of(client.diagnostics(uri)), std::vector<std::string>{"LNK001"});
  client.change(uri, 2, kHeader + "Fine.\n");
  EXPECT_TRUE(client.diagnostics(uri)["params"]["diagnostics"].empty());
}

TEST(ServerFindings, AConfigurationErrorIsShownOnceAndPickedUpWhenFixed) {
  TempWorkspace ws;
  // preview = 3 is rejected, while preview = false below is accepted.
  ws.write("tovik.toml", "preview = 3\n");
  Client client;
  client.initialize(ws.root());
  const std::string a = ws.uri("a.md");
  const std::string config = ws.uri("tovik.toml");
  client.open(a, kHeader + "See [x](x.md).\n");
  Json shown = client.wait_for([](const Json& m) { return m.value("method", "") == "window/showMessage"; });
  ASSERT_FALSE(shown.is_null());
  // Message type 1 is Error.
  EXPECT_EQ(shown["params"]["type"], 1);
  Json on_config = client.diagnostics(config);
  ASSERT_EQ(on_config["params"]["diagnostics"].size(), 1u);
  // The configuration error is also published as a diagnostic on tovik.toml, with severity 1
  // (Error).
  EXPECT_EQ(on_config["params"]["diagnostics"][0]["severity"], 1);
  // Another reload with the same error shows nothing new.
  client.notify("workspace/didChangeWatchedFiles", {{"changes", Json::array()}});
  client.diagnostics(config);
  ws.write("tovik.toml", "preview = false\n");
  client.notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", config}, {"type", 2}}}}});
  EXPECT_TRUE(client.diagnostics(config)["params"]["diagnostics"].empty());
  // Once the configuration is fixed, a is checked again and still reports its broken link.
  EXPECT_EQ(codes_of(client.diagnostics(a)), std::vector<std::string>{"LNK001"});
  // Across the failed load, the repeat and the fix, exactly one showMessage was sent.
  EXPECT_EQ(client.all("window/showMessage").size(), 1u);
}

// ---- Code actions and hover ----

Json actions_at(Client& client, int id, const std::string& uri, int line) {
  // The range is empty, at column 0 of the line, and the context lists no diagnostics. The server
  // must find the findings on that line from its own state, not from the request.
  return client.call(
      id, "textDocument/codeAction",
      {{"textDocument", {{"uri", uri}}},
       {"range",
        {{"start", {{"line", line}, {"character", 0}}}, {"end", {{"line", line}, {"character", 0}}}}},
       {"context", {{"diagnostics", Json::array()}}}})["result"];
}

TEST(ServerCodeActions, EachQuickFixRemovesItsFinding) {
  struct Case {
    const char* name;
    std::string text;
    int line;  // where the finding is
    std::string title;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"safe fix of an unused suppression",
       kHeader + "<!-- tovik: allow LNK001, SUP001 -- the link is made later -->\nPlain text.\n", 6,
       "Remove unused suppression codes.", "SUP002"},
      {"suppression before a paragraph", kHeader + "Intro line\nsee [x](x.md).\n", 7, "Suppress LNK001 here",
       "LNK001"},
      {"suppression before a list holding the finding", kHeader + "- one\n- two [x](x.md)\n", 7,
       "Suppress LNK001 here", "LNK001"},
      {"suppression for the whole file from a block quote", kHeader + "> quoted [x](x.md)\n", 6,
       "Suppress LNK001 here", "LNK001"},
      {"kind declared in new frontmatter", "# Notes\n\nText.\n", 0, "Declare kind howto", "KND001"},
      {"kind declared in existing frontmatter", "---\nlang: en\n---\n# Guide\n", 0, "Declare kind reference",
       "KND001"},
  };
  // Each case gets its own workspace and server and opens at version 7, which apply_action checks
  // against the action's edit.
  for (const auto& c : cases) {
    TempWorkspace ws;
    Client client;
    client.initialize(ws.root());
    const std::string uri = ws.uri("a.md");
    client.open(uri, c.text, 7);
    auto codes = codes_of(client.diagnostics(uri));
    ASSERT_NE(std::find(codes.begin(), codes.end(), c.code), codes.end()) << c.name;
    Json action = find_action(actions_at(client, 1, uri, c.line), c.title);
    ASSERT_FALSE(action.is_null()) << c.name;
    EXPECT_EQ(action["kind"], "quickfix");
    std::string fixed = apply_action(action, uri, c.text, 7);
    // The fixed text is sent as a whole-text change at version 8. The check expects no findings at
    // all, not just the removal of the targeted code.
    client.change(uri, 8, fixed);
    Json after = client.diagnostics(uri);
    EXPECT_TRUE(after["params"]["diagnostics"].empty()) << c.name << "\n" << fixed << "\n" << after.dump();
  }
}

TEST(ServerCodeActions, DeclareKindOffersTheSuggestedKindFirst) {
  struct Case {
    const char* name;
    std::string relative;
    std::string text;
    std::string preferred;  // the title's start; empty when nothing is suggested
  };
  const std::vector<Case> cases = {
      {"steps and commands in a guides folder", "guides/install.md",
       "# Install the tool\n\n1. Run `tool fetch`.\n2. Run `tool build`.\n3. Run `tool install`.\n"
       "4. Check `tool --version`.\n",
       "Declare kind howto (suggested, "},
      {"a change log by its name", "packages/core/CHANGELOG.md",
       "# Changelog\n\n## 2.1.0 - 2026-11-02\n\n- Fixed the parser.\n\n## 2.0.0 - 2026-10-01\n\n- "
       "Removed the old flag.\n",
       "Declare kind changelog (suggested, "},
      {"no signal at all", "notes.md", "# Notes\n\nText.\n", ""},
  };
  // The file is written to disk as well as opened, so path-based signals such as a guides folder
  // or a CHANGELOG name are present.
  for (const auto& c : cases) {
    TempWorkspace ws;
    ws.write(c.relative, c.text);
    Client client;
    client.initialize(ws.root());
    const std::string uri = ws.uri(c.relative);
    client.open(uri, c.text, 1);
    auto codes = codes_of(client.diagnostics(uri));
    ASSERT_NE(std::find(codes.begin(), codes.end(), "KND001"), codes.end()) << c.name;
    Json actions = actions_at(client, 1, uri, 0);
    std::vector<std::string> declares;
    for (const auto& a : actions) {
      std::string title = a["title"];
      if (title.starts_with("Declare kind ")) declares.push_back(title);
    }
    // Every kind but generated (left to configuration), each offered once.
    ASSERT_EQ(declares.size(), 8u) << c.name << "\n" << actions.dump();
    // With no suggestion, no action at all may be marked preferred, and there is no order to
    // check.
    if (c.preferred.empty()) {
      for (const auto& a : actions) EXPECT_FALSE(a.contains("isPreferred")) << c.name;
      continue;
    }
    EXPECT_TRUE(declares.front().starts_with(c.preferred)) << c.name << ": " << declares.front();
    Json first = find_action(actions, declares.front());
    // The suggested kind must be both listed first and flagged isPreferred.
    EXPECT_EQ(first.value("isPreferred", false), true) << c.name;
    std::string fixed = apply_action(first, uri, c.text, 1);
    client.change(uri, 2, fixed);
    // Declaring the suggested kind leaves the file with no findings at all.
    EXPECT_TRUE(codes_of(client.diagnostics(uri)).empty()) << c.name << "\n" << fixed;
  }
}

TEST(ServerCodeActions, OnlyForFindingsInTheRangeAndTheCurrentVersion) {
  TempWorkspace ws;
  Client client;
  client.initialize(ws.root());
  const std::string uri = ws.uri("a.md");
  client.open(uri, kHeader + "See [x](x.md).\n\nFine.\n");
  client.diagnostics(uri);
  EXPECT_TRUE(actions_at(client, 1, uri, 8).empty());
  Json actions = actions_at(client, 2, uri, 6);
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0]["diagnostics"][0]["code"], "LNK001");
  // A request that arrives right after an edit is answered for the edited text and its version.
  client.change(uri, 5, kHeader + "Fine.\n\nSee [x](x.md).\n");
  Json moved = actions_at(client, 3, uri, 8);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0]["edit"]["documentChanges"][0]["textDocument"]["version"], 5);
  // Only kinds other than quick fixes asked for: none.
  Json refactor = client.call(
      4, "textDocument/codeAction",
      {{"textDocument", {{"uri", uri}}},
       {"range", {{"start", {{"line", 8}, {"character", 0}}}, {"end", {{"line", 8}, {"character", 0}}}}},
       {"context", {{"diagnostics", Json::array()}, {"only", {"refactor"}}}}})["result"];
  // With only refactor kinds requested, the quick fixes are filtered out entirely.
  EXPECT_TRUE(refactor.empty());
  // A closed document has no state left.
  client.notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
  // After didClose the same request returns an empty list, not an error.
  EXPECT_TRUE(actions_at(client, 5, uri, 8).empty());
}

TEST(ServerHover, DescribesTheRuleOfTheFindingUnderTheCursor) {
  TempWorkspace ws;
  Client client;
  client.initialize(ws.root());
  const std::string uri = ws.uri("a.md");
  client.open(uri, kHeader + "See [x](x.md).\n");
  client.diagnostics(uri);
  auto hover_at = [&](int id, int line, int character) {
    return client.call(id, "textDocument/hover",
                       {{"textDocument", {{"uri", uri}}},
                        {"position", {{"line", line}, {"character", character}}}})["result"];
  };
  // "See " is 4 units, so character 6 falls inside the link. The hover range starts at the link's
  // start, 4, not at the cursor.
  Json hover = hover_at(1, 6, 6);
  ASSERT_FALSE(hover.is_null());
  std::string text = hover["contents"]["value"];
  EXPECT_NE(text.find("LNK001: Missing local link target"), std::string::npos) << text;
  EXPECT_NE(text.find("Reports a local Markdown link"), std::string::npos) << text;
  EXPECT_NE(text.find("docs/rules/LNK001.md"), std::string::npos) << text;
  EXPECT_EQ(hover["range"]["start"], Json({{"line", 6}, {"character", 4}}));
  EXPECT_TRUE(hover_at(2, 6, 1).is_null());
  EXPECT_TRUE(hover_at(3, 40, 0).is_null());
}

}  // namespace
}  // namespace tovik::server

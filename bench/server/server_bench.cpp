// Benchmark driver for `tovik server`. It writes a workspace of DOCS interlinked documents, starts
// the given tovik binary as a language server, opens one document of about 10 KB and times each
// didChange until the publishDiagnostics of that version arrives (the edits alternately break and
// mend a link, so every pass publishes). Then it keeps editing and reads the server's resident
// memory after 100 and after EDITS edits.
//
//   tovik_server_bench TOVIK [--docs N] [--latency-edits N] [--edits N] [--preview] [--debounce MS]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "server/framing.hpp"
#include "server/jsonrpc.hpp"
#include "server/uri.hpp"

using namespace tovik::server;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
  std::string tovik;
  int docs = 1000;
  int latency_edits = 300;
  int edits = 10000;
  bool preview = false;
  int debounce = -1;  // the server's default
};

// Twenty words drawn by a small generator seeded with the document and the paragraph from a
// vocabulary of a few thousand made-up words, so that paragraphs read alike without repeating each
// other, and most words are rare, as in real documentation. (With near-identical paragraphs, or a
// vocabulary of a few dozen words, every paragraph would be a candidate duplicate of every other.)
std::string words(int doc, int i) {
  static const char* const syllables[] = {"ka", "ro",  "mi", "tes", "lun", "dor", "vi", "sel", "pra", "no",
                                          "gu", "fen", "ta", "bri", "os",  "kel", "ma", "zu",  "ri",  "an"};
  constexpr std::uint32_t count = sizeof(syllables) / sizeof(syllables[0]);
  std::uint32_t state =
      static_cast<std::uint32_t>(doc) * 2654435761u ^ static_cast<std::uint32_t>(i) * 40503u;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 12;
  };
  std::string out;
  for (int w = 0; w < 20; ++w) {
    if (w > 0) out += ' ';
    // One of 20^3 = 8 000 words: three syllables.
    std::uint32_t word = next() % (count * count * count);
    out += syllables[word % count];
    out += syllables[word / count % count];
    out += syllables[word / count / count];
  }
  return out;
}

std::string paragraph(int doc, int i) {
  return "Paragraph " + std::to_string(i) + " of document " + std::to_string(doc) + " explains how the " +
         words(doc, i) + ". See [the next guide](doc" + std::to_string((doc + i + 1) % 1000) +
         ".md#section-" + std::to_string(i % 4) + ") for details.\n\n";
}

// About `bytes` of Markdown with sections, paragraphs and links into other documents.
std::string document(int doc, std::size_t bytes) {
  std::string text = "---\nkind: reference\n---\n\n# Document " + std::to_string(doc) + "\n\n";
  for (int i = 0; text.size() < bytes; ++i) {
    if (i % 3 == 0) text += "## Section " + std::to_string(i / 3) + "\n\n";
    text += paragraph(doc, i);
  }
  return text;
}

class Server {
 public:
  explicit Server(const Options& options, const std::string& root) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) std::exit(2);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      if (::chdir(root.c_str()) != 0) std::_Exit(2);
      if (options.preview) {
        ::execl(options.tovik.c_str(), "tovik", "server", "--preview", nullptr);
      } else {
        ::execl(options.tovik.c_str(), "tovik", "server", nullptr);
      }
      std::_Exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~Server() {
    ::close(to_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  void send(const Json& message) {
    std::string bytes = frame(dump(message));
    std::string_view rest = bytes;
    while (!rest.empty()) {
      ssize_t n = ::write(to_, rest.data(), rest.size());
      if (n <= 0) std::exit(2);
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  Json next() {
    while (true) {
      while (auto event = reader_.next()) {
        if (event->kind == FrameEvent::Kind::message) return Json::parse(event->text);
      }
      char chunk[65536];
      ssize_t n = ::read(from_, chunk, sizeof chunk);
      if (n <= 0) {
        std::fprintf(stderr, "the server closed its output\n");
        std::exit(2);
      }
      reader_.feed(std::string_view(chunk, static_cast<std::size_t>(n)));
    }
  }
  // Reads until the diagnostics of `version` arrive; their count.
  std::size_t wait_published(std::int64_t version) {
    while (true) {
      Json m = next();
      if (m.value("method", "") == "textDocument/publishDiagnostics" &&
          m["params"].value("version", -1) == version)
        return m["params"]["diagnostics"].size();
    }
  }
  long rss_kib() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  FrameReader reader_;
};

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  std::size_t at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: tovik_server_bench TOVIK [--docs N] [--latency-edits N] [--edits N] [--preview] "
                 "[--debounce MS]\n");
    return 2;
  }
  options.tovik = std::filesystem::absolute(argv[1]).string();
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&] { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
    if (arg == "--docs")
      options.docs = value();
    else if (arg == "--latency-edits")
      options.latency_edits = value();
    else if (arg == "--edits")
      options.edits = value();
    else if (arg == "--preview")
      options.preview = true;
    else if (arg == "--debounce")
      options.debounce = value();
  }
  ::signal(SIGPIPE, SIG_IGN);

  std::string pattern = (std::filesystem::temp_directory_path() / "tovik_server_bench_XXXXXX").string();
  std::string root = ::mkdtemp(pattern.data());
  std::filesystem::create_directory(root + "/.git");
  for (int doc = 0; doc < options.docs; ++doc)
    std::ofstream(root + "/doc" + std::to_string(doc) + ".md") << document(doc, doc == 0 ? 10240 : 3000);
  const std::string path = root + "/doc0.md";
  const std::string uri = path_to_uri(path);
  std::string text = document(0, 10240);

  int status = 0;
  {
    Server server(options, root);
    Json init = {{"processId", nullptr}, {"rootUri", path_to_uri(root)}, {"capabilities", Json::object()}};
    init["initializationOptions"] = Json::object();
    if (options.debounce >= 0) init["initializationOptions"]["debounceMs"] = options.debounce;
    server.send({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", init}});
    server.send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", Json::object()}});
    auto start = Clock::now();
    server.send(
        {{"jsonrpc", "2.0"},
         {"method", "textDocument/didOpen"},
         {"params",
          {{"textDocument", {{"uri", uri}, {"languageId", "markdown"}, {"version", 1}, {"text", text}}}}}});
    server.wait_published(1);
    double load_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

    // Line 6 holds the first link: its target alternates between a document that exists and one
    // that does not.
    const std::string link = "doc1.md";
    std::size_t at = text.find(link);
    std::int64_t version = 1;
    auto edit = [&](std::vector<double>* times) {
      ++version;
      std::string replacement = version % 2 ? "doc1.md" : "dox1.md";
      // The position of the link target in protocol terms: ASCII text, so bytes are units.
      std::size_t line_start = text.rfind('\n', at) + 1;
      std::uint32_t line = static_cast<std::uint32_t>(std::count(text.begin(), text.begin() + at, '\n'));
      std::uint32_t character = static_cast<std::uint32_t>(at - line_start);
      Json range = {{"start", {{"line", line}, {"character", character}}},
                    {"end", {{"line", line}, {"character", character + link.size()}}}};
      auto sent = Clock::now();
      server.send({{"jsonrpc", "2.0"},
                   {"method", "textDocument/didChange"},
                   {"params",
                    {{"textDocument", {{"uri", uri}, {"version", version}}},
                     {"contentChanges", {{{"range", range}, {"text", replacement}}}}}}});
      server.wait_published(version);
      if (times) times->push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    };

    std::vector<double> times;
    for (int i = 0; i < options.latency_edits; ++i) edit(&times);
    std::printf("workspace: %d documents, edited document %zu bytes, preview %s\n", options.docs, text.size(),
                options.preview ? "on" : "off");
    std::printf("first diagnostics after open (workspace load): %.1f ms\n", load_ms);
    std::printf("didChange -> publishDiagnostics over %d edits: p50 %.2f ms, p95 %.2f ms, max %.2f ms\n",
                options.latency_edits, percentile(times, 0.5), percentile(times, 0.95),
                *std::max_element(times.begin(), times.end()));

    int done = options.latency_edits;
    for (; done < 100; ++done) edit(nullptr);
    long after_100 = server.rss_kib();
    for (; done < options.edits; ++done) edit(nullptr);
    long after_all = server.rss_kib();
    std::printf("resident memory: %ld KiB after 100 edits, %ld KiB after %d edits (%+ld KiB)\n", after_100,
                after_all, done, after_all - after_100);
    server.send({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "shutdown"}});
    server.send({{"jsonrpc", "2.0"}, {"method", "exit"}});
  }
  std::filesystem::remove_all(root);
  return status;
}

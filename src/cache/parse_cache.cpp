// Lookup order of the parse cache: memory table, entry file, then the parser, whose result is
// stored through a temporary file renamed into place.
#include "cache/parse_cache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "cache/codec.hpp"
#include "cache/directory.hpp"
#include "md/convert.hpp"
#include "support/atomic_file.hpp"
#include "support/sha256.hpp"

namespace tovik::cache {

namespace {

// Payloads of real documents are a few times the size of their text; an entry file far larger
// than that is not read at all, so a planted huge or sparse file costs neither memory nor time.
std::size_t largest_entry(std::size_t text_size) {
  return kEntryHeaderSize + 64 * text_size + (1 << 20);
}

// Entry files are read into one buffer per thread, which is kept for the next entry unless it had
// to grow past this size: reading an entry then touches no fresh memory.
constexpr std::size_t kKeptEntryBuffer = std::size_t{1} << 20;

struct EntryBuffer {
  std::unique_ptr<char[]> data;
  std::size_t capacity = 0;

  char* reserve(std::size_t size) {
    if (size > capacity) {
      data = std::make_unique_for_overwrite<char[]>(size);
      capacity = size;
    }
    return data.get();
  }
  void trim() {
    if (capacity > kKeptEntryBuffer) {
      data.reset();
      capacity = 0;
    }
  }
};

thread_local EntryBuffer entry_buffer;

// The whole of a regular file of at most `limit` bytes, read at the size it had when opened, in
// this thread's entry buffer (valid until the next call); nothing for anything else.
// Non-blocking so that a FIFO under an entry's name cannot stall.
std::optional<std::string_view> read_regular_file(const std::string& path, std::size_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string_view> content;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= limit) {
    const auto size = static_cast<std::size_t>(st.st_size);
    char* bytes = entry_buffer.reserve(size);
    std::size_t done = 0;
    while (done < size) {
      ssize_t n = ::read(fd, bytes + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    // A file that shrank while being read is simply shorter; its digest decides.
    content = std::string_view(bytes, done);
  }
  ::close(fd);
  return content;
}

// Match entries hold a list per unit and the edges; a graph larger than this is neither stored
// nor read (it is joined again).
std::size_t largest_matches(std::size_t units) {
  return kMatchesTagLine.size() + 64 + 8 * units + (std::size_t{64} << 20);
}

}  // namespace

std::string cache_directory(const std::string& root) {
  return (std::filesystem::path(root) / kCacheDirectoryName).string();
}

std::string release_source(DocumentPtr& doc) {
  std::string source;
  if (doc.use_count() == 1) {
    source = std::move(const_cast<md::Document&>(*doc).source);
  } else if (doc) {
    source = doc->source;
  }
  doc.reset();
  return source;
}

ParseCache::ParseCache(std::string directory, bool enabled, bool share)
    : directory_(std::move(directory)), enabled_(enabled), share_(share) {}

DocumentPtr ParseCache::remembered(const EntryKey& key) {
  if (!share_) return nullptr;
  std::lock_guard lock(memory_mutex_);
  auto it = memory_.find(key);
  return it == memory_.end() ? nullptr : it->second.lock();
}

DocumentPtr ParseCache::remember(const EntryKey& key, md::Document doc) {
  DocumentPtr shared = std::make_shared<md::Document>(std::move(doc));
  if (!share_) return shared;
  std::lock_guard lock(memory_mutex_);
  // Another thread may have found or parsed the same text meanwhile. Its document is equal to
  // this one; keeping it means every input with this text holds one and the same document.
  std::weak_ptr<const md::Document>& slot = memory_[key];
  if (DocumentPtr earlier = slot.lock()) return earlier;
  slot = shared;
  return shared;
}

bool ParseCache::prepare_directory() {
  std::error_code ec;
  std::filesystem::create_directories(directory_, ec);
  if (ec) return false;
  std::call_once(initialised_, [&] { initialise_directory(directory_, std::chrono::system_clock::now()); });
  return true;
}

void ParseCache::store_file(const std::string& file_name, std::initializer_list<std::string_view> pieces) {
  if (prepare_directory()) (void)files::write_atomically(directory_, file_name, pieces);
}

// The payload goes to the entry file as it is encoded, and its digest is written in front at the
// end: a large document's payload is never held whole next to the document.
void ParseCache::store(const std::string& file_name, const md::Document& doc) {
  if (!prepare_directory()) return;
  (void)files::write_atomically_in_pieces(
      directory_, file_name, kEntryHeaderSize, [&](const files::Append& append) -> std::optional<std::string> {
        sha256::Hasher hasher;
        bool encoded = encode_document_in_pieces(doc, [&](std::string_view piece) {
          hasher.update(piece);
          return append(piece);
        });
        if (!encoded) return std::nullopt;
        return entry_header(hasher.finish());
      });
}

std::optional<rules::FileRuleResult> ParseCache::find_findings(const FindingsKey& key,
                                                               std::string_view display_path,
                                                               std::size_t text_size,
                                                               const rules::CodeSet& enabled) {
  if (!enabled_) return std::nullopt;
  auto file = read_regular_file(directory_ + "/" + entry_file_name(key), largest_entry(text_size));
  if (!file) return std::nullopt;
  auto found = decode_findings(*file, key, display_path, text_size, enabled);
  entry_buffer.trim();
  return found;
}

void ParseCache::store_findings(const FindingsKey& key, std::string_view display_path,
                                const rules::FileRuleResult& result) {
  if (!enabled_) return;
  auto entry = encode_findings(key, display_path, result);
  if (!entry) return;
  store_file(entry_file_name(key), {*entry});
}

std::optional<rules::cross_file::MatchGraph> ParseCache::find_matches(
    const MatchesKey& key, const std::vector<rules::cross_file::SetUnit>& units) {
  if (!enabled_) return std::nullopt;
  auto file = read_regular_file(directory_ + "/" + entry_file_name(key), largest_matches(units.size()));
  if (!file) return std::nullopt;
  auto found = decode_matches(*file, key, units);
  entry_buffer.trim();
  return found;
}

void ParseCache::store_matches(const MatchesKey& key, const rules::cross_file::MatchGraph& graph) {
  if (!enabled_) return;
  std::string entry = encode_matches(key, graph);
  if (entry.size() > largest_matches(graph.size())) return;
  store_file(entry_file_name(key), {entry});
}

Result<DocumentPtr> ParseCache::get_or_parse(std::string text) {
  if (!enabled_ || text.size() < parse_below_) {
    auto doc = md::parse_document(std::move(text));
    if (!doc) return Error{doc.error()};
    return DocumentPtr(std::make_shared<md::Document>(std::move(*doc)));
  }

  const EntryKey key = entry_key(text);
  if (DocumentPtr doc = remembered(key)) return doc;

  const std::string file_name = entry_file_name(key);
  const std::string path = directory_ + "/" + file_name;
  if (auto file = read_regular_file(path, largest_entry(text.size()))) {
    auto doc = read_entry(*file, text);
    entry_buffer.trim();
    if (doc) return remember(key, std::move(*doc));
  }

  auto doc = md::parse_document(std::move(text));
  if (!doc) return Error{doc.error()};
  store(file_name, *doc);
  return remember(key, std::move(*doc));
}

}  // namespace tovik::cache

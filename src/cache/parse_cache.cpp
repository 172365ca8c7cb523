// Lookup order of the parse cache: memory table, entry file, then the parser, whose result is
// stored through a temporary file renamed into place.
#include "cache/parse_cache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "cache/codec.hpp"
#include "cache/directory.hpp"
#include "md/convert.hpp"
#include "support/atomic_file.hpp"

namespace tovik::cache {

namespace {

// Payloads of real documents are a few times the size of their text; an entry file far larger
// than that is not read at all, so a planted huge or sparse file costs neither memory nor time.
std::size_t largest_entry(std::string_view text) {
  return kEntryHeaderSize + 64 * text.size() + (1 << 20);
}

// The whole of a regular file of at most `limit` bytes, read at the size it had when opened;
// nothing for anything else. Non-blocking so that a FIFO under an entry's name cannot stall.
std::optional<std::string> read_regular_file(const std::string& path, std::size_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> content;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= limit) {
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    // A file that shrank while being read is simply shorter; its digest decides.
    bytes.resize(done);
    content = std::move(bytes);
  }
  ::close(fd);
  return content;
}

}  // namespace

std::string cache_directory(const std::string& root) {
  return (std::filesystem::path(root) / kCacheDirectoryName).string();
}

ParseCache::ParseCache(std::string directory, bool enabled)
    : directory_(std::move(directory)), enabled_(enabled) {}

DocumentPtr ParseCache::remembered(const EntryKey& key) {
  std::lock_guard lock(memory_mutex_);
  auto it = memory_.find(key);
  return it == memory_.end() ? nullptr : it->second.lock();
}

DocumentPtr ParseCache::remember(const EntryKey& key, md::Document doc) {
  auto shared = std::make_shared<const md::Document>(std::move(doc));
  std::lock_guard lock(memory_mutex_);
  // Another thread may have found or parsed the same text meanwhile. Its document is equal to
  // this one; keeping it means every input with this text holds one and the same document.
  std::weak_ptr<const md::Document>& slot = memory_[key];
  if (DocumentPtr earlier = slot.lock()) return earlier;
  slot = shared;
  return shared;
}

void ParseCache::store(const std::string& file_name, const md::Document& doc) {
  auto payload = encode_document(doc);
  if (!payload) return;
  std::error_code ec;
  std::filesystem::create_directories(directory_, ec);
  if (ec) return;
  std::call_once(initialised_, [&] { initialise_directory(directory_, std::chrono::system_clock::now()); });
  std::string header = entry_header(*payload);
  (void)files::write_atomically(directory_, file_name, {header, *payload});
}

Result<DocumentPtr> ParseCache::get_or_parse(std::string text) {
  if (!enabled_) {
    auto doc = md::parse_document(std::move(text));
    if (!doc) return Error{doc.error()};
    return DocumentPtr(std::make_shared<const md::Document>(std::move(*doc)));
  }

  const EntryKey key = entry_key(text);
  if (DocumentPtr doc = remembered(key)) return doc;

  const std::string file_name = entry_file_name(key);
  const std::string path = directory_ + "/" + file_name;
  if (auto file = read_regular_file(path, largest_entry(text))) {
    if (auto doc = read_entry(*file, text)) return remember(key, std::move(*doc));
  }

  auto doc = md::parse_document(std::move(text));
  if (!doc) return Error{doc.error()};
  store(file_name, *doc);
  return remember(key, std::move(*doc));
}

}  // namespace tovik::cache

// Lexical path operations.
#include "paths/paths.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "support/utf8.hpp"

namespace tovik::paths {

namespace {

// Splits on runs of '/', so empty components vanish: "/a//b/" gives {"a", "b"}. The leading slash
// is dropped too, so callers that care whether the path is absolute must track that themselves, as
// normalize does with is_absolute.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    std::size_t start = i;
    while (i < path.size() && path[i] != '/') ++i;
    if (i > start) out.push_back(path.substr(start, i - start));
  }
  return out;
}

// The parts of a path one at a time: "/" first for an absolute path, then each non-empty
// component. Comparisons walk two paths this way without building lists.
class PartCursor {
 public:
  // Any number of leading slashes yields a single "/" part, which next hands out once before the
  // first component.
  explicit PartCursor(std::string_view path) : path_(path), root_(!path.empty() && path[0] == '/') {}

  bool next(std::string_view& part) {
    if (root_) {
      root_ = false;
      part = "/";
      return true;
    }
    while (i_ < path_.size() && path_[i_] == '/') ++i_;
    // Only slashes are left, so a trailing "/" never produces an empty part.
    if (i_ >= path_.size()) return false;
    const std::size_t start = i_;
    while (i_ < path_.size() && path_[i_] != '/') ++i_;
    part = path_.substr(start, i_ - start);
    return true;
  }

 private:
  std::string_view path_;
  bool root_;
  std::size_t i_ = 0;
};

// Components of a normalised path, with the root (if any) as a leading "/" entry.
std::vector<std::string_view> parts(std::string_view path) {
  std::vector<std::string_view> out;
  PartCursor cursor(path);
  for (std::string_view part; cursor.next(part);) out.push_back(part);
  return out;
}

// Moves `p` past the parts of `dir` when they are the first parts of the path `p` walks.
bool skip_prefix(PartCursor& p, std::string_view dir) {
  // Comparison is lexical and part by part, so "/a/bc" is not within "/a/b". "." and ".." are
  // compared literally, never resolved. An empty `dir` has no parts and matches every path. An
  // absolute `dir` never matches a relative path, because "/" differs from its first part.
  PartCursor d(dir);
  for (std::string_view dp, pp; d.next(dp);) {
    if (!p.next(pp) || pp != dp) return false;
  }
  return true;
}

// A "/" entry restarts the output at the root, and every other part joins with a single '/'. This
// rebuilds a path from the lists that parts() returns.
std::string from_parts(const std::vector<std::string_view>& ps, std::size_t first) {
  std::string out;
  for (std::size_t i = first; i < ps.size(); ++i) {
    if (ps[i] == "/") {
      out = "/";
      continue;
    }
    if (!out.empty() && out.back() != '/') out.push_back('/');
    out.append(ps[i]);
  }
  return out;
}

// getcwd fails with ERANGE while the buffer is too small, so the buffer doubles until the path
// fits. Any other failure stores strerror's text in `error` and returns an empty string, so
// callers must test `error`, not the result.
std::string current_dir_or_error(std::string& error) {
  std::vector<char> buf(4096);
  while (true) {
    if (getcwd(buf.data(), buf.size())) return std::string(buf.data());
    if (errno != ERANGE) {
      error = std::strerror(errno);
      return {};
    }
    buf.resize(buf.size() * 2);
  }
}

}  // namespace

bool is_absolute(std::string_view path) { return !path.empty() && path[0] == '/'; }

// Example: "a/../../b" gives "a", then "" once "a" is cancelled, then ".." because nothing is left
// to cancel, then "../b". "/a/.." shrinks to the root "/" (slash == 0), and "/.." stays "/". An
// empty or all-"." path gives "".
std::string normalize(std::string_view path) {
  std::string out;
  if (is_absolute(path)) out = "/";
  for (auto c : components(path)) {
    if (c == ".") continue;
    if (c == "..") {
      if (out == "/") continue;
      std::size_t slash = out.rfind('/');
      std::string_view last = slash == std::string::npos ? std::string_view(out)
                                                         : std::string_view(out).substr(slash + 1);
      if (out.empty() || last == "..") {
        if (!out.empty()) out.push_back('/');
        out.append("..");
      } else if (slash == std::string::npos) {
        out.clear();
      } else {
        out.resize(slash == 0 ? 1 : slash);
      }
      continue;
    }
    if (!out.empty() && out.back() != '/') out.push_back('/');
    out.append(c);
  }
  return out;
}

// An absolute `path` replaces `base`, and an empty `path` returns `base` unchanged. Nothing is
// normalised here.
std::string join(std::string_view base, std::string_view path) {
  if (is_absolute(path)) return std::string(path);
  std::string out(base);
  if (path.empty()) return out;
  if (!out.empty() && out.back() != '/') out.push_back('/');
  out.append(path);
  return out;
}

// An empty path is an error rather than the current directory.
Result<std::string> absolute(std::string_view path) {
  if (path.empty()) return Error{"cannot make an empty path absolute"};
  if (is_absolute(path)) return normalize(path);
  std::string error;
  std::string cwd = current_dir_or_error(error);
  if (!error.empty()) return Error{error};
  return normalize(join(cwd, path));
}

std::string absolute_from(std::string_view base, std::string_view path) {
  return normalize(join(base, path));
}

bool within(std::string_view path, std::string_view dir) {
  PartCursor p(path);
  return skip_prefix(p, dir);
}

// `path` equal to `dir` gives "". The rest is rejoined with single slashes, so "/a/b//c" against
// "/a" gives "b/c".
std::optional<std::string> relative_to(std::string_view path, std::string_view dir) {
  PartCursor p(path);
  if (!skip_prefix(p, dir)) return std::nullopt;
  std::string out;
  out.reserve(path.size());
  for (std::string_view part; p.next(part);) {
    if (!out.empty()) out.push_back('/');
    out.append(part);
  }
  return out;
}

// Besides passing the text through utf8::to_valid, backslashes become '/', so the display form
// uses forward slashes only.
static std::string as_display_text(std::string_view path) {
  std::string out = utf8::to_valid(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

// A path outside `root` is shown as given, not as a relative path.
std::string display_path(std::string_view root, std::string_view path) {
  auto rel = relative_to(path, root);
  return as_display_text(rel ? std::string_view(*rel) : path);
}

// `base_dir` itself is not normalised, so it must already be in the form normalize produces.
// Example: base "/w" and path "../x" give "/x", which is not within "/w", so the result is
// nullopt.
std::optional<std::string> config_path_of(std::string_view base_dir, std::string_view path) {
  std::string full = normalize(join(base_dir, path));
  auto rel = relative_to(full, base_dir);
  if (!rel) return std::nullopt;
  return as_display_text(*rel);
}

// Parts are compared rather than whole strings, so "a//b" equals "a/b" and a prefix sorts first.
// This can differ from byte order: "a/b" < "a-c" here, because "a" < "a-c", though '/' > '-' as
// bytes.
int path_cmp(std::string_view a, std::string_view b) {
  PartCursor pa(a), pb(b);
  while (true) {
    std::string_view x, y;
    const bool more_a = pa.next(x), more_b = pb.next(y);
    if (!more_a || !more_b) return more_a == more_b ? 0 : (more_a ? 1 : -1);
    int c = x.compare(y);
    if (c != 0) return c < 0 ? -1 : 1;
  }
}

// Examples: "" gives "", "/" gives "/", "/a" gives "/", "a" gives "", and "a/b/" gives "a",
// because trailing slashes are ignored.
std::string parent(std::string_view path) {
  auto ps = parts(path);
  if (ps.empty() || (ps.size() == 1 && ps[0] == "/")) return std::string(ps.empty() ? "" : "/");
  ps.pop_back();
  return from_parts(ps, 0);
}

// Examples: "/" and "" give "", and "a/b/" gives "b".
std::string file_name(std::string_view path) {
  auto ps = parts(path);
  if (ps.empty() || ps.back() == "/") return {};
  return std::string(ps.back());
}

}  // namespace tovik::paths

// The text of a fragment. Nearly every fragment's text is a stretch of its document's source byte
// for byte; such a text only views those bytes, and only decoded or joined text is stored apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tovik::md {

class FragmentText;

// Texts other than FragmentText that read as a string_view (strings, views, literals).
template <typename T>
concept OtherText = std::is_convertible_v<const T&, std::string_view> &&
    !std::is_same_v<std::remove_cvref_t<T>, FragmentText>;

class FragmentText {
 public:
  FragmentText() = default;
  FragmentText(std::string_view text) { own(text); }
  FragmentText(const std::string& text) { own(text); }
  FragmentText(const char* text) { own(text); }

  // A text that views `bytes` instead of copying them. The bytes must outlive the text: the
  // document keeps such views pointing into its own source (see Document).
  static FragmentText view_of(std::string_view bytes) {
    FragmentText text;
    if (bytes.empty()) return text;
    text.data_ = bytes.data();
    text.size_ = static_cast<std::uint32_t>(bytes.size());
    return text;
  }

  FragmentText(const FragmentText& other) {
    if (other.owned_) {
      own(other.view());
    } else {
      data_ = other.data_;
      size_ = other.size_;
    }
  }
  FragmentText(FragmentText&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        owned_(std::exchange(other.owned_, false)) {}
  FragmentText& operator=(const FragmentText& other) {
    if (this != &other) *this = FragmentText(other);
    return *this;
  }
  FragmentText& operator=(FragmentText&& other) noexcept {
    if (this != &other) {
      release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      owned_ = std::exchange(other.owned_, false);
    }
    return *this;
  }
  ~FragmentText() { release(); }

  // True when the text views bytes it does not own.
  bool is_view() const { return !owned_ && size_ > 0; }
  // Moves a view from the bytes starting at `from` to the same bytes starting at `to`; used when
  // the source a document's views point into has moved. Owned texts and other views stay.
  void rebase(const char* from, std::size_t size, const char* to) {
    if (owned_ || data_ == nullptr) return;
    auto at = reinterpret_cast<std::uintptr_t>(data_), lo = reinterpret_cast<std::uintptr_t>(from);
    if (at >= lo && at + size_ <= lo + size) data_ = to + (at - lo);
  }

  // The bytes [pos, pos + count) as a text of the same storage: a view of a view, else a copy.
  FragmentText slice(std::size_t pos, std::size_t count) const {
    std::string_view bytes = view().substr(pos, count);
    return owned_ ? FragmentText(bytes) : view_of(bytes);
  }

  std::string_view view() const { return {data_ == nullptr ? "" : data_, size_}; }
  operator std::string_view() const { return view(); }
  operator std::string() const { return std::string(view()); }
  std::string str() const { return std::string(view()); }

  const char* data() const { return view().data(); }
  std::size_t size() const { return size_; }
  std::size_t length() const { return size_; }
  bool empty() const { return size_ == 0; }
  const char* begin() const { return data(); }
  const char* end() const { return data() + size_; }
  char operator[](std::size_t i) const { return data_[i]; }
  char front() const { return data_[0]; }
  char back() const { return data_[size_ - 1]; }
  std::string_view substr(std::size_t pos, std::size_t count = std::string_view::npos) const {
    return view().substr(pos, count);
  }
  template <typename... A>
  std::size_t find(A&&... a) const {
    return view().find(std::forward<A>(a)...);
  }
  bool starts_with(std::string_view prefix) const { return view().starts_with(prefix); }
  bool ends_with(std::string_view suffix) const { return view().ends_with(suffix); }
  bool starts_with(char c) const { return view().starts_with(c); }
  bool ends_with(char c) const { return view().ends_with(c); }

  friend bool operator==(const FragmentText& a, const FragmentText& b) { return a.view() == b.view(); }
  // Any other text compares without being turned into a FragmentText first.
  template <OtherText T>
  friend bool operator==(const FragmentText& a, const T& b) {
    return a.view() == std::string_view(b);
  }
  friend std::ostream& operator<<(std::ostream& out, const FragmentText& text) { return out << text.view(); }

 private:
  void own(std::string_view text) {
    if (text.empty()) return;
    char* copy = new char[text.size()];
    std::memcpy(copy, text.data(), text.size());
    data_ = copy;
    size_ = static_cast<std::uint32_t>(text.size());
    owned_ = true;
  }
  void release() {
    if (owned_) delete[] data_;
    data_ = nullptr;
    size_ = 0;
    owned_ = false;
  }

  const char* data_ = nullptr;
  std::uint32_t size_ = 0;
  bool owned_ = false;
};

}  // namespace tovik::md

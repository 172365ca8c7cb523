// A small list of plain values for the records of a Document: up to `N` elements sit inside the
// record itself, longer lists take one heap block of exactly the size they grew to.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <type_traits>
#include <vector>

namespace tovik::md {

template <typename T, std::size_t N>
class CompactList {
  // Elements are moved with memcpy and never destroyed, which these traits allow.
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  static_assert(N >= 1);

 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using pointer = T*;
  using const_pointer = const T*;
  using iterator = T*;
  using const_iterator = const T*;

  CompactList() = default;
  CompactList(std::initializer_list<T> items) { assign(items.begin(), items.end()); }
  template <typename It, typename = typename std::iterator_traits<It>::iterator_category>
  CompactList(It first, It last) {
    assign(first, last);
  }
  CompactList(const CompactList& other) { assign(other.begin(), other.end()); }
  CompactList(CompactList&& other) noexcept { take(other); }
  CompactList& operator=(const CompactList& other) {
    if (this != &other) {
      clear();
      assign(other.begin(), other.end());
    }
    return *this;
  }
  CompactList& operator=(CompactList&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  CompactList& operator=(std::initializer_list<T> items) {
    clear();
    assign(items.begin(), items.end());
    return *this;
  }
  ~CompactList() { release(); }

  // Which union member is live is decided by capacity alone.
  T* data() { return on_heap() ? heap_ : inline_data(); }
  const T* data() const { return on_heap() ? heap_ : inline_data(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t capacity() const { return capacity_; }

  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }
  const T* cbegin() const { return begin(); }
  const T* cend() const { return end(); }

  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  T& front() { return data()[0]; }
  const T& front() const { return data()[0]; }
  T& back() { return data()[size_ - 1]; }
  const T& back() const { return data()[size_ - 1]; }

  void push_back(const T& value) {
    // Copied first because grow frees the old block, and value may point into it.
    T copy = value;  // `value` may live in this list
    // Doubles from the inline capacity. With N = 2, the third push_back moves to a heap block of
    // 4.
    if (size_ == capacity_) grow(static_cast<std::size_t>(capacity_) * 2);
    new (data() + size_) T(copy);
    ++size_;
  }
  T& emplace_back() {
    push_back(T{});
    return back();
  }
  void reserve(std::size_t n) {
    if (n > capacity_) grow(n);
  }
  // Keeps the capacity and any heap block for reuse.
  void clear() { size_ = 0; }
  // Gives back unused heap room; a list that fits the record moves back into it.
  void shrink_to_fit() {
    // Nothing to do for inline storage or a heap block that is already full.
    if (!on_heap() || size_ == capacity_) return;
    T* old = heap_;
    if (size_ <= N) {
      // inline_ overlaps heap_ in the union, so the pointer was saved in old before this copy
      // overwrites it.
      std::memcpy(static_cast<void*>(inline_), old, size_ * sizeof(T));
      capacity_ = N;
    } else {
      heap_ = static_cast<T*>(::operator new(size_ * sizeof(T)));
      std::memcpy(static_cast<void*>(heap_), old, size_ * sizeof(T));
      capacity_ = size_;
    }
    ::operator delete(old);
  }

  friend bool operator==(const CompactList& a, const CompactList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const CompactList& a, const std::vector<T>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  bool on_heap() const { return capacity_ > N; }
  T* inline_data() { return std::launder(reinterpret_cast<T*>(inline_)); }
  const T* inline_data() const { return std::launder(reinterpret_cast<const T*>(inline_)); }

  template <typename It>
  void assign(It first, It last) {
    for (; first != last; ++first) push_back(*first);
    // Trims the doubled capacity. With N = 2, copying three items grows to 4 and then shrinks to a
    // block of 3.
    shrink_to_fit();
  }
  void grow(std::size_t n) {
    // Sizes within the inline room need no block, so reserve(n) with n <= N does nothing.
    if (n <= N) return;
    T* fresh = static_cast<T*>(::operator new(n * sizeof(T)));
    std::memcpy(static_cast<void*>(fresh), data(), size_ * sizeof(T));
    if (on_heap()) ::operator delete(heap_);
    heap_ = fresh;
    capacity_ = static_cast<std::uint32_t>(n);
  }
  void release() {
    if (on_heap()) ::operator delete(heap_);
    size_ = 0;
    capacity_ = N;
  }
  void take(CompactList& other) {
    // The whole object is copied bytewise, taking over either the inline elements or the heap
    // pointer. other is then set to empty inline storage, so its destructor frees nothing.
    std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(CompactList));
    other.size_ = 0;
    other.capacity_ = N;
  }

  union {
    // inline_ and heap_ share storage; capacity_ > N tells which one holds the elements.
    alignas(T) unsigned char inline_[N * sizeof(T)];
    T* heap_;
  };
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = N;
};

}  // namespace tovik::md

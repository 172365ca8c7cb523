// SHA-256 digests, in one go or streamed piece by piece; the only place that includes OpenSSL's
// digest interface.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tovik::sha256 {

using Digest = std::array<std::uint8_t, 32>;

// Feeds pieces of one message through the digest without joining them first.
class Hasher {
 public:
  Hasher();
  ~Hasher();
  Hasher(const Hasher&) = delete;
  Hasher& operator=(const Hasher&) = delete;

  void update(std::string_view bytes);
  // The digest of everything fed so far; the hasher is spent afterwards.
  Digest finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

Digest digest(std::string_view bytes);

// 64 lowercase hexadecimal digits, two per byte in digest order.
std::string to_hex(const Digest& digest);

}  // namespace tovik::sha256
